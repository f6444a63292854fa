#include "UUniConnection.h"

#include <algorithm>

#include "USysUtils.h"
#include "UUniProvider.h"

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
  Disconnect();
  // Last registered first: a client built on an earlier one lets go first.
  const std::vector<TUniConnectionClient*> clients(FClients.rbegin(), FClients.rend());
  for (TUniConnectionClient* c : clients) c->ConnectionDestroyed();
}

void TUniConnection::SetProviderName(std::string_view name) {
  if (name == FProviderName) return;
  Disconnect();
  FProviderName = name;
}

void TUniConnection::SetDatabase(std::string_view v) {
  FDatabase = v;
  if (FDriver && FProviderName == "MySQL" && !FDatabase.empty()) FDriver->SelectDatabase(FDatabase);
}

void TUniConnection::Connect() {
  if (FDriver) return;
  if (FProviderName.empty()) throw Exception("Provider is not defined");
  std::unique_ptr<TUniDriverConnection> driver = CreateUniDriver(FProviderName);
  TUniConnectParams p;
  p.Server = FServer;
  p.Port = FPort;
  p.Username = FUsername;
  p.Password = FPassword;
  p.Database = FDatabase;
  p.SpecificOptions = &FSpecificOptions;
  driver->Connect(p);
  FDriver = std::move(driver);
  FInTransaction = false;
}

void TUniConnection::Disconnect() {
  if (!FDriver) return;
  const std::vector<TUniConnectionClient*> clients(FClients.rbegin(), FClients.rend());
  for (TUniConnectionClient* c : clients) c->ConnectionClosing();
  if (FInTransaction) {
    try {
      FDriver->Rollback();
    } catch (const Exception&) {
      // closing anyway: the server drops the transaction with the session
    }
  }
  FInTransaction = false;
  FDriver->Disconnect();
  FDriver.reset();
}

TUniDriverConnection& TUniConnection::Driver() const {
  if (!FDriver) throw Exception("Connection is not open");
  return *FDriver;
}

std::string TUniConnection::ServerVersion() const { return Driver().ServerVersion(); }

void TUniConnection::OpenTwin(TUniConnection& twin) const {
  if (FProviderName != "MySQL") throw Exception("A second session is not available for " + FProviderName);
  TUniDriverConnection& d = Driver();
  // What to set: the current database, and each variable of this session
  // that differs from the server's value (variables of the session alone,
  // without a server value, describe the session itself and stay).
  std::string database;
  std::vector<std::string> settings;
  {
    int64_t affected = 0;
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect("select database()", false, affected);
    if (c && c->Fetch() && !c->IsNull(0)) database = c->Value(0);
    c = d.OpenDirect(
        "select variable_name, session_value, variable_type from information_schema.SYSTEM_VARIABLES"
        " where variable_scope = 'SESSION' and global_value is not null and session_value is not null"
        " and session_value <> global_value",
        false, affected);
    while (c && c->Fetch()) {
      const std::string name(c->Value(0));
      const std::string type = UpperCase(c->Value(2));
      const bool number = type.find("INT") != std::string::npos || type == "DOUBLE";
      settings.push_back("set session " + d.QuoteIdentifier(name) + " = " +
                         (number ? std::string(c->Value(1)) : "'" + d.EscapeString(c->Value(1)) + "'"));
    }
  }
  twin.Disconnect();
  twin.SetProviderName(FProviderName);
  twin.FServer = FServer;
  twin.FPort = FPort;
  twin.FUsername = FUsername;
  twin.FPassword = FPassword;
  twin.FDatabase = database.empty() ? FDatabase : database;
  twin.FLoginPrompt = false;
  twin.FSpecificOptions = FSpecificOptions;
  twin.Connect();
  for (const std::string& sql : settings) {
    try {
      twin.ExecSQL(sql);
    } catch (const Exception&) {
      // a variable the user may not set (or that cannot be set once the
      // session runs) keeps the server's value
    }
  }
}

void TUniConnection::StartTransaction() {
  if (FInTransaction) throw Exception("A transaction is already open");
  Driver().StartTransaction();
  FInTransaction = true;
}

void TUniConnection::Commit() {
  TUniDriverConnection& d = Driver();
  FInTransaction = false;
  d.Commit();
}

bool TUniConnection::CommitAndChain() {
  if (!FInTransaction) throw Exception("No transaction is open");
  TUniDriverConnection& d = Driver();
  FInTransaction = false;
  if (!d.CanChainCommits()) {
    d.Commit();
    return false;
  }
  d.CommitAndChain();
  FInTransaction = true;
  return true;
}

bool TUniConnection::CanChainCommits() const { return FDriver && FDriver->CanChainCommits(); }

void TUniConnection::Rollback() {
  TUniDriverConnection& d = Driver();
  FInTransaction = false;
  d.Rollback();
}

int64_t TUniConnection::ExecSQL(std::string_view sql) { return Driver().ExecDirect(sql); }

std::string TUniConnection::EscapeString(std::string_view text) const { return Driver().EscapeString(text); }

bool TUniConnection::SupportsArrayBinding() const { return Driver().SupportsArrayBinding(); }

TSqlSyntax TUniConnection::Syntax() const {
  return FProviderName == "SQLite" ? TSqlSyntax::SQLite() : TSqlSyntax::MySQL();
}

void TUniConnection::AddClient(TUniConnectionClient* client) {
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TUniConnection::RemoveClient(TUniConnectionClient* client) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}
