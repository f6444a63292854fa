// The MySQL logon dialog: the server page and the SSH tunnel page over
// TMysqlDBLogonOption.
#pragma once

#include "UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class TMysqlLogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TMysqlLogonForm(QWidget* parent = nullptr);

  // Refills the database list from the server when it was never filled or
  // the database text changed since; the connection is closed again.
  void cbbDatabaseDropDown();
  void chkUseSSHChange();

  QComboBox* cbbRecentDatabases;
  QTabWidget* pgc1;
  QWidget* tsMysql;
  QWidget* tsSSH;
  QLineEdit* edServer;
  QLineEdit* edPort;
  QLineEdit* edUsername;
  QLineEdit* edPassword;
  QCheckBox* chkSavePassword;
  QComboBox* cbbDatabase;
  QCheckBox* chkUseUnicode;
  QCheckBox* chkUseSSH;
  QLineEdit* edSSHHost;
  QSpinBox* seSSHPort;
  QLineEdit* edSSHUserName;
  QLineEdit* edSSHPassword;
  QCheckBox* chkSSHSavePassword;
  QPushButton* btnConnect;
  QPushButton* btnHelp;
  QLabel* lblConnect;

protected:
  void InitControls() override;
  void ConnectDatabase() override;
  bool ValidateInput() override;
  void LoadFromLogonOption(TDBLogonOption& option) override;
  void SaveToLogonOption(TDBLogonOption& option) override;

private:
  // The server's databases, from a dictionary on the open connection.
  void GetDatabaseList(QStringList& names);
  bool RequireSSHField(QLineEdit* edit, const char* message);

  QString FLastDatabaseText;
  bool FDatabaseListFilled = false;
};
