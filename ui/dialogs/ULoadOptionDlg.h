// The settings dialog: the default type of new columns and the decimal
// separator of number texts, kept in config.ini [DBImport].
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

class TLoadOptionDlg : public QDialog {
  Q_OBJECT
public:
  explicit TLoadOptionDlg(QWidget* parent = nullptr);

  // Writes both settings at once and closes. An empty separator keeps the
  // one set before.
  void btnOKBtnClick();

  QComboBox* cbbDefaultFieldType;
  QComboBox* cbbDecimalSeparator;
  QPushButton* btnOKBtn;
  QPushButton* btnCancelBtn;
};
