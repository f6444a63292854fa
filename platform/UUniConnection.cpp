#include "UUniConnection.h"

#include <algorithm>
#include <utility>

#include "UDebugChecks.h"
#include "USysUtils.h"
#include "UUniProvider.h"

TUniConnection::TLease::TLease(TUniConnection& connection)
    : FConnection(connection), FPrevious(connection.FOwner.exchange(std::this_thread::get_id())) {}

TUniConnection::TLease::~TLease() { FConnection.FOwner.store(FPrevious); }

void TUniConnection::CheckThread() const {
  TABULON_CHECK(FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(),
                "a connection is used by a thread that does not hold it");
}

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
  FProviderKind = DBKindOf(name);
}

void TUniConnection::SetDatabase(std::string_view v) {
  FDatabase = v;
  if (FDriver && FProviderKind == TDBKind::MySQL && !FDatabase.empty()) FDriver->SelectDatabase(FDatabase);
}

void TUniConnection::SetTimeouts(const TUniTimeouts& timeouts) {
  const std::pair<const char*, int64_t> waits[] = {{"ConnectionTimeout", timeouts.ConnectSeconds},
                                                   {"ReadTimeout", timeouts.ReadSeconds},
                                                   {"WriteTimeout", timeouts.WriteSeconds}};
  for (const auto& [name, seconds] : waits)
    if (seconds < 0 || seconds > TUniTimeouts::kMaxSeconds)
      throw Exception(std::string(name) + " " + IntToStr(seconds) + " is not between 0 and " +
                      IntToStr(TUniTimeouts::kMaxSeconds) + " seconds, the longest wait a connection can hold");
  FTimeouts = timeouts;
}

void TUniConnection::Connect() {
  CheckThread();
  if (FDriver) return;
  if (FProviderName.empty()) throw Exception("Provider is not defined");
  std::unique_ptr<TUniDriverConnection> driver = CreateUniDriver(FProviderName);
  TUniConnectParams p;
  p.Server = FServer;
  p.Port = FPort;
  p.Username = FUsername;
  p.Password = FPassword;
  p.Database = FDatabase;
  p.Timeouts = FTimeouts;
  p.SpecificOptions = &FSpecificOptions;
  driver->Connect(p);
  FDriver = std::move(driver);
  FInTransaction = false;
}

void TUniConnection::Disconnect() {
  if (!FDriver) return;
  // The clients told first give the connection back (a session pool waits
  // for its batches on it).
  const std::vector<TUniConnectionClient*> clients(FClients.rbegin(), FClients.rend());
  for (TUniConnectionClient* c : clients) c->ConnectionClosing();
  CheckThread();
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
  CheckThread();
  if (!FDriver) throw Exception("Connection is not open");
  return *FDriver;
}

std::string TUniConnection::ServerVersion() const { return Driver().ServerVersion(); }

bool TUniConnection::ServerInTransaction() const {
  if (!FDriver) return false;
  CheckThread();
  return FDriver->ServerInTransaction();
}

std::string TUniConnection::ServerIdentity() const { return Driver().ServerIdentity(); }

void TUniConnection::KillQuery(int64_t serverThreadId) { Driver().KillQuery(serverThreadId); }

int64_t TUniConnection::ServerThreadId() const { return FDriver ? FDriver->ServerThreadId() : 0; }

namespace {

constexpr int ErUnknownSystemVariable = 1193;

// A session setting a second session takes over: the names a server may
// know it by, the first the one it most likely has. A core setting decides
// what the rows written become (how values are checked and converted), so a
// second session that cannot take it must not write.
struct TSessionSetting {
  std::vector<const char*> Names;
  bool Core = false;
};

std::vector<TSessionSetting> SessionSettings(bool mariaDb) {
  return {
      {{"sql_mode"}, true},
      {{"time_zone"}, true},
      {{"character_set_client"}, true},
      {{"character_set_connection"}, true},
      {{"character_set_results"}, true},
      // after character_set_connection, which sets it to its default
      {{"collation_connection"}, true},
      {{"foreign_key_checks"}, true},
      {{"unique_checks"}, true},
      {{"innodb_lock_wait_timeout"}, false},
      {{"lock_wait_timeout"}, false},
      {mariaDb ? std::vector<const char*>{"tx_isolation", "transaction_isolation"}
               : std::vector<const char*>{"transaction_isolation", "tx_isolation"},
       false},
      {{"autocommit"}, false},
      {{"sql_auto_is_null"}, false},
      {{"div_precision_increment"}, false},
      {mariaDb ? std::vector<const char*>{"max_statement_time"} : std::vector<const char*>{"max_execution_time"}, false},
      {{"wsrep_sync_wait"}, false},
  };
}

using TSettingValue = TUniSessionSettings::TValue;

bool IsNumberType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return true;
    default: return false;
  }
}

TSettingValue ValueAt(TUniDriverCursor& c, int column, const std::string& name, bool core) {
  TSettingValue v;
  v.Name = name;
  v.Core = core;
  v.Null = c.IsNull(column);
  v.Number = IsNumberType(c.Fields()[static_cast<size_t>(column)].DataType);
  if (!v.Null) v.Text = c.Value(column);
  return v;
}

std::string Assignment(const TSettingValue& v, TUniConnection& target) {
  std::string literal = v.Null ? "NULL" : v.Number ? v.Text : "'" + target.EscapeString(v.Text) + "'";
  return v.Name + " = " + literal;
}

}  // namespace

void TUniConnection::OpenTwin(TUniConnection& twin) const { OpenTwin(twin, ReadSessionSettings()); }

TUniSessionSettings TUniConnection::ReadSessionSettings() const {
  if (FProviderKind != TDBKind::MySQL) throw Exception("A second session is not available for " + FProviderName);
  TUniDriverConnection& d = Driver();
  const bool mariaDb = UpperCase(d.ServerVersion()).find("MARIADB") != std::string::npos;
  const std::vector<TSessionSetting> settings = SessionSettings(mariaDb);
  // The current database and every setting's value, read in one query; a
  // server that lacks one of the names is asked setting by setting.
  std::string database;
  std::vector<TSettingValue> values;
  int64_t affected = 0;
  std::string sql = "select database()";
  for (const TSessionSetting& s : settings) sql += std::string(", @@session.") + s.Names.front();
  try {
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect(sql, false, affected);
    if (!c || !c->Fetch()) throw Exception("The session's settings could not be read");
    if (!c->IsNull(0)) database = c->Value(0);
    for (size_t i = 0; i < settings.size(); ++i)
      values.push_back(ValueAt(*c, static_cast<int>(i + 1), settings[i].Names.front(), settings[i].Core));
  } catch (const EUniError& e) {
    if (e.ErrorCode() != ErUnknownSystemVariable) throw;
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect("select database()", false, affected);
    if (c && c->Fetch() && !c->IsNull(0)) database = c->Value(0);
    for (const TSessionSetting& s : settings) {
      for (const char* name : s.Names) {
        try {
          c = d.OpenDirect(std::string("select @@session.") + name, false, affected);
        } catch (const EUniError& unknown) {
          if (unknown.ErrorCode() != ErUnknownSystemVariable) throw;
          continue;  // the server has no such variable
        }
        if (c && c->Fetch()) values.push_back(ValueAt(*c, 0, name, s.Core));
        break;
      }
    }
  }
  TUniSessionSettings result;
  result.Database = std::move(database);
  result.Values = std::move(values);
  return result;
}

void TUniConnection::OpenTwin(TUniConnection& twin, const TUniSessionSettings& settings) const {
  if (FProviderKind != TDBKind::MySQL) throw Exception("A second session is not available for " + FProviderName);
  const std::string& database = settings.Database;
  const std::vector<TSettingValue>& values = settings.Values;
  twin.Disconnect();
  twin.SetProviderName(FProviderName);
  twin.FServer = FServer;
  twin.FPort = FPort;
  twin.FUsername = FUsername;
  twin.FPassword = FPassword;
  twin.FDatabase = database.empty() ? FDatabase : database;
  twin.FLoginPrompt = false;
  twin.FTimeouts = FTimeouts;
  twin.FSpecificOptions = FSpecificOptions;
  twin.Connect();
  // Every value is set, whatever the server gave the new session (an
  // account's init_connect, say): in one statement, or, when that fails,
  // one by one to find the setting the session cannot take.
  if (values.empty()) return;
  std::string all = "set session ";
  for (size_t i = 0; i < values.size(); ++i) all += (i ? ", " : "") + Assignment(values[i], twin);
  try {
    twin.ExecSQL(all);
    return;
  } catch (const Exception&) {
    // one by one below
  }
  for (const TSettingValue& v : values) {
    const std::string assignment = Assignment(v, twin);
    try {
      twin.ExecSQL("set session " + assignment);
    } catch (const Exception& e) {
      // Others (a timeout, the isolation level) keep the server's value.
      if (!v.Core) continue;
      const auto* uni = dynamic_cast<const EUniError*>(&e);
      const int code = uni ? uni->ErrorCode() : 0;
      twin.Disconnect();
      throw EUniError("The second session cannot take the setting " + assignment + ": " + e.Message(), code,
                      uni ? uni->Kind() : TUniErrorKind::Other);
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
  return FProviderKind == TDBKind::SQLite ? TSqlSyntax::SQLite() : TSqlSyntax::MySQL();
}

void TUniConnection::AddClient(TUniConnectionClient* client) {
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TUniConnection::RemoveClient(TUniConnectionClient* client) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}
