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

TUniServerSession TUniConnection::ServerSession() const { return Driver().ServerSession(); }

void TUniConnection::KillQuery(int64_t serverSession) { Driver().KillQuery(serverSession); }

int64_t TUniConnection::ServerThreadId() const { return FDriver ? FDriver->ServerThreadId() : 0; }

namespace {

constexpr int ErUnknownSystemVariable = 1193;
constexpr int ErGlobalVariable = 1238;  // a variable with no session value (MySQL's server_id)

// A session setting a second session takes over: the names a server may
// know it by, the first the one it most likely has. A core setting decides
// what the rows written become, so a second session that cannot take it
// must not write; the others shape how the session works (its waits and
// transactions), and a second session that cannot take one of them keeps
// the server's value.
struct TSessionSetting {
  std::vector<const char*> Names;
  bool Core = false;
};

// The settings, in the order they are set. Core are those that change what
// a statement that writes rows stores, or whether the server refuses it:
// through the statement itself, or through what runs with the writing
// session's settings (column defaults, CHECK constraints, triggers); and
// those that decide what of the rows reaches the binary log, and so the
// replicas, or the other nodes of a cluster.
// Left out: values the session's next statement uses up (insert_id,
// rand_seed1 and 2, gtid_seq_no, gtid_next), which a copy would use twice;
// what the session's own work left (last_insert_id, warning_count);
// settings of reading alone (sql_select_limit, max_sort_length,
// system_versioning_asof), of plans, buffers and temporary tables
// (optimizer_*, join_*, big_tables, tmp_table_size), of limits on a
// statement's size or memory (max_join_size, sql_big_selects,
// max_session_mem_used), of tables created (default_storage_engine,
// innodb_strict_mode), of the server's own logs (sql_log_off, the slow log)
// and of the form of replication events (binlog_row_image,
// binlog_annotate_row_events); what follows a commit (completion_type: the
// writer commits and goes on in the session); the connection's timeouts;
// and lc_messages (errors are told by their codes).
std::vector<TSessionSetting> SessionSettings(bool mariaDb) {
  // A name only one kind of server has: none on the other.
  const auto onlyIf = [](bool kind, const char* name) {
    return kind ? std::vector<const char*>{name} : std::vector<const char*>{};
  };
  // One setting that the kinds know by different names.
  const auto named = [mariaDb](const char* maria, const char* mysql) {
    return mariaDb ? std::vector<const char*>{maria, mysql} : std::vector<const char*>{mysql, maria};
  };
  std::vector<TSessionSetting> settings = {
      // How values are read and converted (old_mode: a TIME's date as a
      // DATETIME, what "utf8" names), and checked.
      {onlyIf(mariaDb, "old_mode"), true},
      {{"sql_mode"}, true},
      {{"time_zone"}, true},
      {{"character_set_client"}, true},
      {{"character_set_connection"}, true},
      {{"character_set_results"}, true},
      // after character_set_connection, which sets it to its default
      {{"collation_connection"}, true},
      {{"foreign_key_checks"}, true},
      {{"unique_checks"}, true},
      {onlyIf(mariaDb, "check_constraint_checks"), true},
      // The numbers an auto-increment column gives.
      {{"auto_increment_increment"}, true},
      {{"auto_increment_offset"}, true},
      // NULL into a TIMESTAMP NOT NULL column: the current time, or refused
      // (MySQL); the columns of the tables the session creates.
      {{"explicit_defaults_for_timestamp"}, true},
      // The time NOW() and CURRENT_TIMESTAMP give: only where it was fixed
      // (ReadSessionSettings leaves it out otherwise).
      {{"timestamp"}, true},
      // What functions give in defaults and triggers: month and day names,
      // week numbers, the digits of a quotient, regular expressions,
      // AES_ENCRYPT, GROUP_CONCAT, recursion.
      {{"lc_time_names"}, true},
      {{"default_week_format"}, true},
      {{"div_precision_increment"}, true},
      {onlyIf(mariaDb, "default_regex_flags"), true},
      {onlyIf(!mariaDb, "block_encryption_mode"), true},
      {{"group_concat_max_len"}, true},
      {named("max_recursive_iterations", "cte_max_recursion_depth"), true},
      {{"max_sp_recursion_depth"}, true},
      // Whether the session may write at all, change rows without a key,
      // give a system-versioned row its own history times.
      {named("tx_read_only", "transaction_read_only"), true},
      {{"sql_safe_updates"}, true},
      {onlyIf(mariaDb, "system_versioning_insert_history"), true},
      // What reaches the binary log (and the replicas that apply it, by
      // domain and server id) and the other nodes of a cluster.
      {{"sql_log_bin"}, true},
      {{"binlog_format"}, true},
      {onlyIf(mariaDb, "skip_replication"), true},
      {onlyIf(mariaDb, "gtid_domain_id"), true},
      {onlyIf(mariaDb, "server_id"), true},
      {{"wsrep_on"}, true},
      // How the session works.
      {{"innodb_lock_wait_timeout"}, false},
      {{"lock_wait_timeout"}, false},
      {named("tx_isolation", "transaction_isolation"), false},
      {onlyIf(mariaDb, "innodb_snapshot_isolation"), false},
      {{"autocommit"}, false},
      {{"sql_auto_is_null"}, false},
      {onlyIf(mariaDb, "max_statement_time"), false},
      {onlyIf(!mariaDb, "max_execution_time"), false},
      {{"wsrep_sync_wait"}, false},
  };
  std::erase_if(settings, [](const TSessionSetting& s) { return s.Names.empty(); });
  return settings;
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

bool UnknownVariable(const EUniError& e) {
  return e.ErrorCode() == ErUnknownSystemVariable || e.ErrorCode() == ErGlobalVariable;
}

// Whether the session's timestamp, read as read, was fixed (SET timestamp):
// otherwise it tells when each statement began, and a later statement's
// differs (on a server whose clock ticks coarsely, after a pause).
bool TimestampFixed(TUniDriverConnection& d, const TSettingValue& read) {
  int64_t affected = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) d.ExecDirect("do sleep(0.05)");
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect("select @@session.timestamp", false, affected);
    if (!c || !c->Fetch() || c->IsNull(0) || c->Value(0) != read.Text) return false;
  }
  return true;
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
    if (!UnknownVariable(e)) throw;
    std::unique_ptr<TUniDriverCursor> c = d.OpenDirect("select database()", false, affected);
    if (c && c->Fetch() && !c->IsNull(0)) database = c->Value(0);
    for (const TSessionSetting& s : settings) {
      for (const char* name : s.Names) {
        try {
          c = d.OpenDirect(std::string("select @@session.") + name, false, affected);
        } catch (const EUniError& unknown) {
          if (!UnknownVariable(unknown)) throw;
          continue;  // the server has no such session variable
        }
        if (c && c->Fetch()) values.push_back(ValueAt(*c, 0, name, s.Core));
        break;
      }
    }
  }
  const auto timestamp = std::find_if(values.begin(), values.end(),
                                      [](const TSettingValue& v) { return v.Name == "timestamp"; });
  if (timestamp != values.end() && !TimestampFixed(d, *timestamp)) values.erase(timestamp);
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
  if (values.empty()) return;
  // Every value that differs from what the server gave the new session (an
  // account's init_connect, say) is set; no other, since some settings
  // need a privilege even to be set to the value they have (sql_log_bin).
  // In one statement, or, when that fails, one by one to find the setting
  // the session cannot take.
  std::vector<const TSettingValue*> differing;
  std::string sql = "select ";
  for (size_t i = 0; i < values.size(); ++i) sql += (i ? ", @@session." : "@@session.") + values[i].Name;
  try {
    int64_t affected = 0;
    std::unique_ptr<TUniDriverCursor> c = twin.Driver().OpenDirect(sql, false, affected);
    if (!c || !c->Fetch()) throw Exception("The second session's settings could not be read");
    for (size_t i = 0; i < values.size(); ++i) {
      const TSettingValue& v = values[i];
      const int column = static_cast<int>(i);
      if (c->IsNull(column) != v.Null || (!v.Null && c->Value(column) != v.Text)) differing.push_back(&v);
    }
  } catch (const EUniError& e) {
    if (!UnknownVariable(e)) {
      twin.Disconnect();
      throw;
    }
    // a server that lacks one of them (another one behind the same address): every value is set
    differing.clear();
    for (const TSettingValue& v : values) differing.push_back(&v);
  }
  if (differing.empty()) return;
  std::string all = "set session ";
  for (size_t i = 0; i < differing.size(); ++i) all += (i ? ", " : "") + Assignment(*differing[i], twin);
  try {
    twin.ExecSQL(all);
    return;
  } catch (const Exception&) {
    // one by one below
  }
  for (const TSettingValue* setting : differing) {
    const TSettingValue& v = *setting;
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
