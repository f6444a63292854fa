// The provider contract behind TUniConnection, TUniQuery and friends: one
// implementation per database engine (MySQL over MariaDB Connector/C, SQLite
// over sqlite3). Only the provider units talk to the client libraries.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "USqlText.h"
#include "UUniServerSession.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniField.h"

class TUniParam;
class TStringList;

// What a failure of the server or its client library means to a writer,
// whatever the engine's own number for it.
enum class TUniErrorKind {
  Other,
  // The session is gone, or gave no answer in time: what the server did of
  // the command is not known (MySQL: the server went away, the connection
  // was lost or killed).
  ConnectionLost,
  // A row lock another session holds was waited for too long; only the
  // statement was undone.
  LockWaitTimeout,
  // The session was chosen as a deadlock's victim: its transaction was
  // rolled back.
  Deadlock,
  // A conflict with what another session wrote, found when the row or the
  // commit was checked (a row changed since it was read); a cluster's
  // certification failure is told as a deadlock.
  WriteConflict,
  // A row repeats a unique key.
  DuplicateKey,
  // The server rolled the session's transaction back (MySQL: an XA
  // transaction's XA_RBROLLBACK or XA_RBTIMEOUT), or ended it although no
  // statement of it failed (the writer's own finding).
  TransactionEnded,
  // A two-phase transaction id the server has no transaction of that may
  // be acted on (MySQL: XAER_NOTA): none, or one another session holds.
  UnknownTransaction,
  // A two-phase transaction id that names a transaction which exists
  // already (MySQL: XAER_DUPID).
  TransactionExists,
};

// A failure the server or its client library reported, with the engine's
// error number and its kind beside the text.
class EUniError : public Exception {
public:
  EUniError(const std::string& msg, int errorCode, TUniErrorKind kind = TUniErrorKind::Other)
      : Exception(msg), FErrorCode(errorCode), FKind(kind) {}
  int ErrorCode() const { return FErrorCode; }
  TUniErrorKind Kind() const { return FKind; }

private:
  int FErrorCode;
  TUniErrorKind FKind;
};

// The kind of an exception: Other for one that is no EUniError.
TUniErrorKind UniErrorKindOf(const std::exception& e);

// A forward-only stream of result rows; every value is handed out as text.
class TUniDriverCursor {
public:
  virtual ~TUniDriverCursor() = default;
  virtual const std::vector<TUniFieldDesc>& Fields() const = 0;
  // Moves to the next row; false after the last one.
  virtual bool Fetch() = 0;
  virtual bool IsNull(int column) const = 0;
  virtual std::string_view Value(int column) const = 0;
  // Number of rows when the whole result is held by the client, else -1.
  virtual int64_t RowCount() const { return -1; }
  // Whether the rows come through a cursor the server keeps open.
  virtual bool OnServer() const { return false; }
};

// A prepared statement; "?" marks the parameter positions. positions[i] is
// the parameter of the i-th "?" (a parameter may stand at several positions).
class TUniDriverStatement {
public:
  virtual ~TUniDriverStatement() = default;
  // Runs the statement for array positions first..first+count-1 (count >= 1)
  // and returns the rows affected in total.
  virtual int64_t Execute(const std::vector<TUniParam*>& positions, int first, int count) = 0;
  // Runs it once with position 0; null when the statement returns no rows.
  virtual std::unique_ptr<TUniDriverCursor> Open(const std::vector<TUniParam*>& positions, bool streaming,
                                                 int64_t& rowsAffected) = 0;
  // Runs a query (SELECT, WITH, VALUES) once with position 0 and reads its
  // rows through a read-only cursor the server keeps, prefetchRows rows per
  // round trip: the connection runs other statements while the cursor is
  // open, and dropping the cursor discards the rows not read. Null when the
  // statement returns no rows.
  virtual std::unique_ptr<TUniDriverCursor> OpenCursor(const std::vector<TUniParam*>& positions, int prefetchRows,
                                                       int64_t& rowsAffected) {
    (void)prefetchRows;
    return Open(positions, false, rowsAffected);
  }
};

struct TUniConnectParams {
  std::string Server;
  int Port = 0;
  std::string Username;
  std::string Password;
  std::string Database;
  TUniTimeouts Timeouts;
  const TStringList* SpecificOptions = nullptr;
};

// Rows for the bulk loader, already laid out as the engine's load text.
struct TUniLoadRequest {
  std::string Table;                 // quoted, possibly qualified
  // Quoted column names; with MySQL also user variables ("@c1") that Set
  // assigns to columns.
  std::vector<std::string> Columns;
  std::string Set;                   // MySQL: the SET clause's assignments, or empty
  std::string_view Data;             // rows in the tab-separated load format
  // When set, the rows come from here instead of Data: each call fills at
  // most size bytes and returns how many, 0 at the end. It may raise: the
  // load then fails with its message, and rows it had handed over may
  // already be in the table (the caller undoes its transaction).
  std::function<size_t(char* buffer, size_t size)> Source;
  int64_t RowCount = 0;
};

// What a load did: the rows the server stored (duplicates it skipped are
// not among them) and the warnings it raised (values it changed or
// refused); MySQL's LOCAL loads report problems only as warnings.
struct TUniLoadResult {
  int64_t Rows = 0;
  int64_t Warnings = 0;
};

// What a writer asks of a server session beyond running statements: its
// settings, two-phase commit, and looking rows up by key. Every operation
// raises where the engine has no such thing (SQLite: "... is not
// supported"); each is one server command or a few, on the session's own
// connection and thread.
class TUniDriverSession {
public:
  virtual ~TUniDriverSession() = default;

  // Seconds a statement of this session waits for a row lock (MySQL:
  // innodb_lock_wait_timeout), and setting it for the session.
  virtual int LockWaitSeconds() = 0;
  virtual void SetLockWaitSeconds(int seconds) = 0;

  // Two-phase commit by a transaction id (xid) the caller makes unique
  // (see TUniTwoPhase, which the writers use): whether a prepared
  // transaction outlives the session that prepared it (so that another
  // session can still commit it after the first one is lost). MySQL: XA,
  // with MariaDB from 10.5 and MySQL from 5.7.7.
  virtual bool SupportsTwoPhase() = 0;
  // Opens the transaction xid on this session; TransactionExists when a
  // session holds one of that id.
  virtual void TwoPhaseStart(const std::string& xid) = 0;
  // Ends the transaction's statements and prepares it: once this returns,
  // the transaction leaves the server only by a commit (or an explicit
  // rollback), whatever becomes of the session.
  virtual void TwoPhasePrepare(const std::string& xid) = 0;
  // Commits the prepared transaction xid: this session's, or one whose
  // session is gone (UnknownTransaction while a session still holds it or
  // when there is none; TransactionEnded or Deadlock when the server
  // rolled it back).
  virtual void TwoPhaseCommit(const std::string& xid) = 0;
  // Rolls back what is left of xid on this session, active or prepared;
  // raises only when the session is lost.
  virtual void TwoPhaseRollback(const std::string& xid) = 0;
  // The ids of the server's prepared transactions (MySQL: XA RECOVER),
  // those held by a session and those whose session is gone.
  virtual std::vector<std::string> TwoPhaseRecover() = 0;

  // A lock of the server that a session holds by name until it lets it go
  // or ends (MySQL: GET_LOCK): taken without waiting (false when another
  // session holds it), let go, and whether any session holds it.
  virtual bool TryLockName(const std::string& name) = 0;
  virtual void ReleaseLockName(const std::string& name) = 0;
  virtual bool LockNameHeld(const std::string& name) = 0;

  // Of the rows first..first+count-1 of the parameters' arrays (values[i]
  // holds column columns[i], a quoted name of table), how many have their
  // key in table. The values are stored first as the columns store them
  // (their own types, character sets, collations and rounding) in a
  // scratch table of this session, and compared there to the table's rows
  // by a locking read, which waits for a transaction that still holds
  // them.
  virtual int64_t CountStoredKeys(const std::string& table, const std::vector<std::string>& columns,
                                  const std::vector<TUniParam*>& values, int first, int count) = 0;
};

class TUniDriverConnection {
public:
  virtual ~TUniDriverConnection() = default;
  virtual void Connect(const TUniConnectParams& params) = 0;
  virtual void Disconnect() = 0;
  virtual std::string ServerVersion() = 0;
  virtual void SelectDatabase(const std::string& database) = 0;
  virtual TSqlSyntax Syntax() const = 0;
  // Whether a prepared statement can send many rows in one execution.
  virtual bool SupportsArrayBinding() = 0;

  // Runs one statement without parameters; rows it returns are dropped.
  virtual int64_t ExecDirect(std::string_view sql) = 0;
  // Runs one statement without parameters; null when it returns no rows.
  virtual std::unique_ptr<TUniDriverCursor> OpenDirect(std::string_view sql, bool streaming,
                                                       int64_t& rowsAffected) = 0;
  virtual std::unique_ptr<TUniDriverStatement> Prepare(std::string_view sql, size_t positionCount) = 0;
  // Whether OpenCursor keeps the rows on the server.
  virtual bool SupportsServerCursors() const { return false; }
  // Runs one query without parameters as TUniDriverStatement::OpenCursor
  // does; one that cannot be prepared has its rows read whole.
  virtual std::unique_ptr<TUniDriverCursor> OpenCursor(std::string_view sql, int prefetchRows,
                                                       int64_t& rowsAffected) {
    (void)prefetchRows;
    return OpenDirect(sql, false, rowsAffected);
  }

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Whether the engine commits and opens the next transaction in one
  // statement; CommitAndChain is called only when it does.
  virtual bool CanChainCommits() const { return false; }
  virtual void CommitAndChain() { throw Exception("Chained commits are not supported"); }
  // Whether the server holds a transaction open for this session, in its own
  // word: MySQL's status flag as the last reply of the server left it (after
  // a statement that failed, the flag is fetched afresh, since an error
  // reply does not carry it: a deadlock victim's transaction is gone);
  // SQLite's autocommit state. False once the session is lost.
  virtual bool ServerInTransaction() = 0;
  // The server's number of this session (MySQL: CONNECTION_ID()); 0 where
  // there is none.
  virtual int64_t ServerThreadId() const { return 0; }
  // This session as its server knows it (see TUniConnection::ServerSession);
  // unknown where the engine cannot tell.
  virtual TUniServerSession ServerSession() { return {}; }
  // Ends the statement another session of the server runs now (see
  // TUniConnection::KillQuery).
  virtual void KillQuery(int64_t serverThreadId) { throw Exception("Ending another session's statement is not supported"); }

  // The session operations of this connection (see TUniDriverSession); the
  // base's raise "... is not supported" for each.
  virtual TUniDriverSession& Session();

  // The body of a single-quoted string literal for this connection.
  virtual std::string EscapeString(std::string_view text) = 0;
  // An identifier in the engine's quotes.
  virtual std::string QuoteIdentifier(std::string_view name) const = 0;

  // The catalogue query of a metadata kind; args receives the values of its
  // "?" positions. Raises for an unknown kind.
  virtual std::string MetaDataSql(const std::string& kind, const TStringList& restrictions,
                                  std::vector<std::string>& args) = 0;

  // Loads rows with the engine's bulk path.
  virtual TUniLoadResult Load(const TUniLoadRequest& request) = 0;
};

// The provider of a provider name ("MySQL", "SQLite"); raises for others.
std::unique_ptr<TUniDriverConnection> CreateUniDriver(const std::string& providerName);
