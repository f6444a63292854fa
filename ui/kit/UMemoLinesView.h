// The lines of a run shown in a form's multi-line text box.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "UProgressView.h"

class TMemoLinesView : public TLinesView {
public:
  explicit TMemoLinesView(QPlainTextEdit* memo) : FMemo(memo) {}
  void AddLine(const std::string& line) override;
  void ClearLines() override;

private:
  QPointer<QPlainTextEdit> FMemo;
};
