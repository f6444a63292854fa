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
