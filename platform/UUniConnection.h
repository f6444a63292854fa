// A database connection of the data-access layer. The provider name chooses
// the engine: "MySQL" (MariaDB Connector/C) or "SQLite" (sqlite3; Database is
// the file name, ":memory:" for a private in-memory database).
//
// MySQL connections speak utf8mb4, report found rather than changed rows for
// UPDATE, never reconnect by themselves and never allow several statements in
// one call (scripts are split by TUniScript).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "UDBKind.h"
#include "USqlText.h"
#include "UStringList.h"
#include "UUniServerSession.h"

class TUniDriverConnection;

// Something that holds provider resources of a connection (prepared
// statements, open results): told before the connection closes or goes away,
// the clients registered last first.
class TUniConnectionClient {
public:
  virtual void ConnectionClosing() = 0;
  virtual void ConnectionDestroyed() = 0;

protected:
  ~TUniConnectionClient() = default;
};

// What a second session takes over from a session (see
// TUniConnection::OpenTwin): its current database and the values of its
// settings, as read.
struct TUniSessionSettings {
  struct TValue {
    std::string Name;
    bool Null = false;
    bool Number = false;
    std::string Text;
    bool Core = false;  // decides what the rows written become
  };
  std::string Database;
  std::vector<TValue> Values;
};

// How long a MySQL connection waits, in seconds (0: without limit): for the
// server to take the logon, to answer a command and to take a request; past
// it the command fails with a lost connection (2013).
struct TUniTimeouts {
  // The longest wait the client library holds: it counts a wait in
  // milliseconds in a signed 32-bit number, so that a longer one would wrap
  // (4294968 s is taken for 0.7 s) or turn into no limit at all.
  static constexpr int64_t kMaxSeconds = 2147483;
  int64_t ConnectSeconds = 15;
  int64_t ReadSeconds = 300;
  int64_t WriteSeconds = 300;
};

// A connection is used by one thread at a time: the thread that made it, or
// the thread it is lent to (TLease) for as long as the lease lives. The
// builds with TABULON_CHECKS stop at a use from another thread.
class TUniConnection {
public:
  // Lends the connection to the thread that makes the lease, until the
  // lease goes; the thread that held it before must not use it meanwhile.
  class TLease {
  public:
    explicit TLease(TUniConnection& connection);
    ~TLease();
    TLease(const TLease&) = delete;
    TLease& operator=(const TLease&) = delete;

  private:
    TUniConnection& FConnection;
    std::thread::id FPrevious;
  };

  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  const std::string& ProviderName() const { return FProviderName; }
  // The kind of the provider name; none for a name that is no kind's.
  std::optional<TDBKind> ProviderKind() const { return FProviderKind; }
  void SetProviderName(std::string_view name);
  const std::string& Server() const { return FServer; }
  void SetServer(std::string_view v) { FServer = v; }
  int Port() const { return FPort; }
  void SetPort(int v) { FPort = v; }
  const std::string& Username() const { return FUsername; }
  void SetUsername(std::string_view v) { FUsername = v; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string_view v) { FPassword = v; }
  const std::string& Database() const { return FDatabase; }
  // On an open MySQL connection this also makes the database the current one.
  void SetDatabase(std::string_view v);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool v) { FLoginPrompt = v; }
  // The waits of a MySQL connection, taken when it connects. Raises, naming
  // the wait, for one below 0 or beyond TUniTimeouts::kMaxSeconds.
  const TUniTimeouts& Timeouts() const { return FTimeouts; }
  void SetTimeouts(const TUniTimeouts& timeouts);
  // Provider-specific name=value options, read when connecting:
  // "BulkExecute" ("False" makes MySQL array binding go row by row),
  // "UseUnicode" (kept for the logon settings; text is always UTF-8).
  TStringList& SpecificOptions() { return FSpecificOptions; }
  const TStringList& SpecificOptions() const { return FSpecificOptions; }

  // Raises with the provider's message when the connection cannot be opened.
  void Connect();
  void Disconnect();
  bool Connected() const { return FDriver != nullptr; }
  void SetConnected(bool value) { value ? Connect() : Disconnect(); }

  std::string ServerVersion() const;
  // Whether the server holds a transaction open for this session, in the
  // server's own word (unlike InTransaction, which tells what this object
  // started): MySQL's status flag as the server's last reply left it, valid
  // after every statement, array-bound execution and commit; after a failed
  // statement it is fetched afresh with one statement of no effect (the
  // server may have rolled the transaction back: a deadlock victim). SQLite:
  // outside autocommit. False when closed or the session is lost; raises
  // only when a live session refuses that statement.
  bool ServerInTransaction() const;
  // The number the connection was given when it logged on (MySQL: the
  // thread id of the server's greeting); 0 when closed and for SQLite.
  // Behind a proxy that answers the logon itself it is the proxy's number,
  // not the server's: see ServerSession.
  int64_t ServerThreadId() const;

  // This session as the server that runs it knows it, asked of the server
  // with one statement: the server in its own words (MySQL: its host name,
  // port, server id and, where it has one, its unique id: server_uid or
  // server_uuid), so that two sessions can be told on the same server or
  // not, and the session's number there (MySQL: CONNECTION_ID()).
  // Unknown (empty, 0) for SQLite.
  TUniServerSession ServerSession() const;
  // Ends the statement that session number serverSession (see
  // ServerSession) of this session's server runs now, if any; that session
  // lives on (MySQL: KILL QUERY). Raises for providers without it.
  void KillQuery(int64_t serverSession);

  // Opens twin, a closed connection, as a second session of the same server,
  // user, current database, timeouts and SpecificOptions, and gives it
  // this session's values of the settings that change what a statement
  // writing rows
  // stores or whether it is refused (sql_mode, time_zone, the character
  // sets and collation, the key and constraint checks, the auto-increment
  // steps, a fixed timestamp, lc_time_names, default_week_format, ...) or
  // what of it reaches the binary log (sql_log_bin, binlog_format, ...),
  // and of those that shape how the session works (the lock wait timeouts,
  // the isolation level, autocommit, the statement time limit, ...): the
  // list, with what is left out and why, is in UUniConnection.cpp. A value
  // that differs from what the server gave the new session (an account's
  // init_connect) is set; no other. Variables the server does not have are
  // left out. Raises, naming the setting, when twin cannot take one of the
  // settings that decide what is written (sql_log_bin without the
  // privilege, say); the others then keep the server's value. Raises when
  // twin cannot be connected, and for providers without such sessions
  // (SQLite). This connection must be open and idle.
  void OpenTwin(TUniConnection& twin) const;
  // OpenTwin in two steps: the settings read from this session (open and
  // idle), then a twin opened with them, which asks nothing of this
  // session (its logon alone: it may be busy, closed or lost by then).
  TUniSessionSettings ReadSessionSettings() const;
  void OpenTwin(TUniConnection& twin, const TUniSessionSettings& settings) const;

  // One transaction at a time; StartTransaction raises while one is open.
  void StartTransaction();
  void Commit();
  // Commits the open transaction and, where the engine does both in one
  // statement (MySQL), opens the next one: returns whether it did. When it
  // fails no transaction is open.
  bool CommitAndChain();
  bool CanChainCommits() const;
  void Rollback();
  bool InTransaction() const { return FInTransaction; }
  int TransactionCount() const { return FInTransaction ? 1 : 0; }

  // Runs one statement without parameters; returns the rows affected.
  int64_t ExecSQL(std::string_view sql);
  // The body of a single-quoted SQL string literal, escaped by the open
  // connection itself (so it is right whatever the server's SQL mode).
  std::string EscapeString(std::string_view text) const;
  bool SupportsArrayBinding() const;
  TSqlSyntax Syntax() const;

  // For the layer's own classes: the open provider connection (raises
  // "Connection is not open" when closed) and client registration.
  TUniDriverConnection& Driver() const;
  void AddClient(TUniConnectionClient* client);
  void RemoveClient(TUniConnectionClient* client);

  // Stops a use from a thread that does not hold the connection (checked
  // builds only); the connection's own calls that reach the server check
  // it, and so do the objects that use its provider resources directly.
  void CheckThread() const;

private:
  std::atomic<std::thread::id> FOwner{std::this_thread::get_id()};
  std::string FProviderName, FServer, FUsername, FPassword, FDatabase;
  std::optional<TDBKind> FProviderKind;
  int FPort = 0;
  bool FLoginPrompt = false;
  bool FInTransaction = false;
  TUniTimeouts FTimeouts;
  TStringList FSpecificOptions;
  std::unique_ptr<TUniDriverConnection> FDriver;
  std::vector<TUniConnectionClient*> FClients;
};
