// An edit field for a folder with a browse button that opens the folder
// dialog, starting in the folder typed (or InitialDir when empty).
#pragma once

#include "UBrowseEdit.h"

class TDirectoryEdit : public TBrowseEdit {
  Q_OBJECT
public:
  explicit TDirectoryEdit(QWidget* parent = nullptr) : TBrowseEdit(parent) {}

  QString Directory() const { return Text(); }
  void SetDirectory(const QString& folder) { SetText(folder); }

protected:
  bool RunDialog(QString& value) override;
};
