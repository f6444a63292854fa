// The kind-neutral logon dialog: the connect button, the status label, the
// help button and the recent-logon list, the connect sequence with the
// tunnel redirection, and the modes (0 test connection, 1 logon, 3 settings
// only). A kind's dialog builds the controls (named as below) and maps them
// to its logon settings.
#pragma once

#include <QDialog>
#include <string>

#include "UDBLogonDialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

class TDBLogonForm : public QDialog, public TDBLogonDialog {
  Q_OBJECT
public:
  enum TStatus { NotConnected, Connecting, Connected, Failed };

  explicit TDBLogonForm(QWidget* parent = nullptr);
  ~TDBLogonForm() override;

  void SetTunnel(TSSHConnection* tunnel) override { FTunnel = tunnel; }
  void SetLogonOption(TDBLogonOption* option) override { FLogonOption = option; }
  // Stores the connection and fills the controls (InitControls).
  void SetConnection(TUniConnection* connection) override;
  // Finds "lblConnect", "btnConnect" and "btnHelp" (raising when one is
  // missing), binds them and applies the mode.
  void SetMode(int mode) override;
  bool IsShowing() const override;
  void BringToFront() override;
  void ShowModal() override;

  // Validates, connects and shows the result; a failure raises the
  // server's message (+ GetConnectErrorHint) after the status shows it.
  void Connect();
  // Connect; in logon mode a connected dialog closes.
  void ConnectClick();
  // Connects with the dialog's settings but without a database (to list the
  // server's databases); false when the input is not valid.
  bool ConnectWithoutDatabase();
  // The address the help button opens.
  std::string HelpPage() const;

  int Mode() const { return FMode; }
  TStatus Status() const { return FStatus; }
  TUniConnection* Connection() const { return FConnection; }
  TSSHConnection* Tunnel() const { return FTunnel; }
  TDBLogonOption* LogonOption() const { return FLogonOption; }

protected:
  virtual void InitControls() = 0;
  virtual void BeforeConnect() {}
  // Opens the tunnel when the settings ask for it, points the connection at
  // it, and connects.
  virtual void ConnectDatabase();
  virtual bool ValidateInput() = 0;
  virtual void OnConnecting() {}
  virtual std::string GetConnectErrorHint() { return {}; }
  virtual void LoadFromLogonOption(TDBLogonOption& option) = 0;
  virtual void SaveToLogonOption(TDBLogonOption& option) = 0;

  // Settings from the controls, connect, and on success the caption goes to
  // the top of the recent logons.
  void ApplyAndConnect();
  // Finds "cbbRecentDatabases", binds it and fills it with the recent logons,
  // newest first; loads the first when there is one. False when the list is
  // empty.
  bool FillRecentLogons();
  void ShowStatus(TStatus status);

private:
  void RecentChanged(int index);

  TUniConnection* FConnection = nullptr;
  TSSHConnection* FTunnel = nullptr;
  TDBLogonOption* FLogonOption = nullptr;
  QLabel* FLblConnect = nullptr;
  QPushButton* FBtnConnect = nullptr;
  QPushButton* FBtnHelp = nullptr;
  QComboBox* FCbbRecent = nullptr;
  int FMode = 1;
  TStatus FStatus = NotConnected;
  bool FControlsBound = false;
  bool FRecentBound = false;
  bool FFilling = false;
};
