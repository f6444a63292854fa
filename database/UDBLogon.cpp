/*
 * Brings one side's connection up and down, from stored settings, command-line parameters or a
 * dialog. The constructor makes the connection, tunnel, dialog and settings and gives the dialog
 * bare pointers, which fixes the order of release. The INI and command-line paths fill the
 * settings, copy them to the connection and tunnel, then connect; the interactive path leaves that
 * work to the dialog. All three end in FinishLogon, whose result tells whether the connection is
 * open.
 */
#include "UDBLogon.h"

#include "UAppSlots.h"
#include "UDBKind.h"
#include "UMysqlDBLogonOption.h"
#include "UStringList.h"
#include "USysUtils.h"

namespace {

// The connection of a kind: its provider name ("Azure SQL" is served by the
// "SQL Server" provider), no login prompt.
std::unique_ptr<TUniConnection> MakeConnection(const std::string& typeName) {
  auto connection = std::make_unique<TUniConnection>();
  connection->SetProviderName(DBKindOf(typeName) == TDBKind::AzureSql ? DBKindName(TDBKind::SqlServer) : typeName);
  connection->SetLoginPrompt(false);
  return connection;
}

// Null for every kind but MySQL, so LogonFromIni and LogonFromCmdLine raise for those kinds;
// LogonInteractive does not ask for the settings.
std::unique_ptr<TDBLogonOption> MakeLogonOption(const std::string& typeName) {
  if (DBKindOf(typeName) == TDBKind::MySQL) return std::make_unique<TMysqlDBLogonOption>();
  return nullptr;
}

}  // namespace

TDBLogon::TDBLogon(const std::string& typeName) : FDBTypeName(typeName) {
  FConnection = MakeConnection(typeName);
  FTunnel = std::make_unique<TSSHConnection>();
  if (const auto& maker = AppSlots().LogonDialogMaker) FLogonDialog = maker(typeName);
  if (FLogonDialog) FLogonDialog->SetTunnel(FTunnel.get());
  FLogonOption = MakeLogonOption(typeName);
  if (FLogonDialog) FLogonDialog->SetLogonOption(FLogonOption.get());
  if (FLogonOption) FLogonOption->InitConnection(*FConnection, 0);
}

TDBLogon::~TDBLogon() {
  // The dialog goes first because it was given bare pointers to the settings, the tunnel and the
  // connection.
  FLogonDialog.reset();
  FLogonOption.reset();
  FTunnel->Disconnect();
  FTunnel.reset();
  FConnection.reset();
}

TDBLogonOption& TDBLogon::RequireLogonOption() const {
  if (!FLogonOption) throw Exception("There are no logon settings for the database kind \"" + FDBTypeName + "\".");
  return *FLogonOption;
}

bool TDBLogon::FinishLogon() {
  // Read before AfterConnect, so nothing the kind's step does to the connection changes the
  // result.
  const bool connected = FConnection->Connected();
  if (FLogonOption) FLogonOption->AfterConnect(*FConnection);
  return connected;
}

bool TDBLogon::LogonFromIni(const std::string& iniFileName, const std::string& sectionName) {
  TDBLogonOption& option = RequireLogonOption();
  option.LoadFromIni(iniFileName, sectionName);
  option.AssignToConnections(*FConnection, *FTunnel);
  if (option.UseSSH) {
    try {
      // The database port must be read before SetPort replaces it. With database port 3306 and
      // local tunnel port 50123, the tunnel leads to 3306 and the connection then uses 50123 on
      // this machine.
      FTunnel->SetDestPort(FConnection->Port());
      FTunnel->Connect();
      FConnection->SetServer("127.0.0.1");
      FConnection->SetPort(FTunnel->LocalPort());
    } catch (const Exception& e) {
      throw Exception("Can not via ini login database " + FConnection->Database() + ". At SSH connect: " +
                      e.Message());
    }
  }
  try {
    FConnection->Connect();
  } catch (const Exception& e) {
    throw Exception("Can not via ini login database " + FConnection->Database() + ". " + e.Message());
  }
  return FinishLogon();
}

bool TDBLogon::LogonFromCmdLine(const TStringList& params) {
  TDBLogonOption& option = RequireLogonOption();
  option.ParseCommandLine(params);
  option.AssignToConnections(*FConnection, *FTunnel);
  try {
    FConnection->Connect();
  } catch (const Exception& e) {
    throw Exception("Can not via cmd login database " + FConnection->Database() + ". " + e.Message());
  }
  return FinishLogon();
}

bool TDBLogon::LogonInteractive() {
  if (FLogonDialog) {
    FLogonDialog->SetConnection(FConnection.get());
    FLogonDialog->SetMode(1);
    ShowLogonForm(*FLogonDialog);
  }
  return FinishLogon();
}

void TDBLogon::Logoff() {
  // The connection closes before the tunnel that may carry its traffic.
  FConnection->SetConnected(false);
  FTunnel->Disconnect();
}

void TDBLogon::SetDatabase(const std::string& database) {
  if (FConnection->ProviderKind() == TDBKind::MySQL) FConnection->SetDatabase(database);
}

std::string TDBLogon::GetCaption() const { return FLogonOption ? FLogonOption->GetCaption(*FConnection) : std::string(); }

void TDBLogon::ShowLogonForm(TDBLogonDialog& form) {
  // A dialog already on screen is only raised and the call does not wait for it, so
  // LogonInteractive then returns the connection state of that moment.
  if (form.IsShowing()) {
    form.BringToFront();
    return;
  }
  form.ShowModal();
}
