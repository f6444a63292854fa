// An edit field for a file name with a browse button that opens the open
// (or save) file dialog.
#pragma once

#include "UBrowseEdit.h"

class TFileNameEdit : public TBrowseEdit {
  Q_OBJECT
public:
  enum class TDialogKind { Open, Save };
  explicit TFileNameEdit(QWidget* parent = nullptr) : TBrowseEdit(parent) {}

  QString FileName() const { return Text(); }
  void SetFileName(const QString& fileName) { SetText(fileName); }

  // In the "Text (*.txt)|*.txt;*.csv" form.
  QString Filter;
  // Without the dot; save dialogs append it to a name without extension.
  QString DefaultExt;
  TDialogKind DialogKind = TDialogKind::Open;

protected:
  bool RunDialog(QString& value) override;
};
