// The log viewer: a modal window showing the program's debug memory log.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

class TLogViewerForm : public QDialog {
  Q_OBJECT
public:
  // Centred on parent.
  explicit TLogViewerForm(QWidget* parent = nullptr);

  // The text (CR LF lines) shown, scrolled to its end.
  void SetLogText(const std::string& text);

  QPlainTextEdit* memLog;
};
