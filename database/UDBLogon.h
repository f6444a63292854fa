// The logon controller of one database side: it owns the side's connection,
// SSH tunnel, logon dialog and logon settings, and opens the connection
// interactively, from an INI section (with the tunnel when the section asks
// for it) or from command-line parameters.
#pragma once

#include <memory>
#include <string>

#include "UDBLogonDialog.h"
#include "UDBLogonOption.h"
#include "USSHConnection.h"
#include "UUniConnection.h"

class TStringList;

class TDBLogon {
public:
  explicit TDBLogon(const std::string& typeName);
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& DBTypeName() const { return FDBTypeName; }
  TDBLogonOption* GetLogonOption() const { return FLogonOption.get(); }
  TUniConnection& Connection() { return *FConnection; }
  TSSHConnection& Tunnel() { return *FTunnel; }
  TDBLogonDialog* LogonDialog() const { return FLogonDialog.get(); }

  // Raise "Can not via ini login database <db>. [At SSH connect: ]<message>".
  bool LogonFromIni(const std::string& iniFileName, const std::string& sectionName);
  // Raises "Can not via cmd login database <db>. <message>". Never tunnels.
  bool LogonFromCmdLine(const TStringList& params);
  // Through the logon dialog, which reports its own errors; false without one.
  bool LogonInteractive();
  void Logoff();
  bool IsConnected() const { return FConnection->Connected(); }
  // Changes the connection's database, for MySQL connections only.
  void SetDatabase(const std::string& database);
  std::string GetCaption() const;
  void ShowLogonForm(TDBLogonDialog& form);

private:
  TDBLogonOption& RequireLogonOption() const;
  bool FinishLogon();

  std::string FDBTypeName;
  std::unique_ptr<TUniConnection> FConnection;
  std::unique_ptr<TSSHConnection> FTunnel;
  std::unique_ptr<TDBLogonOption> FLogonOption;
  std::unique_ptr<TDBLogonDialog> FLogonDialog;
};
