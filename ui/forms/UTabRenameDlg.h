// The dialog that renames a tab: shows the current name and asks for the new.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TTabRenameDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);

  // Shows current in lblCurrentName and edtNewName, runs modally; true when
  // OK was pressed, with the new name as entered.
  bool Execute(const QString& current, QString& newName);

  QLabel* lblCurrentName;
  QLineEdit* edtNewName;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

private:
  void OKBtnClick();
  void CancelBtnClick();

  bool FConfirmed = false;
};
