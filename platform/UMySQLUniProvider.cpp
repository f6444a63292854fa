/*
 * Runs SQL on a MySQL or MariaDB server through MariaDB Connector/C and hands rows out as cursors
 * whose values are text. The connection owns the library's handle; prepared statements and the
 * session operations keep a reference to it and share its state. Before a command goes out,
 * CheckIdle refuses while a streamed cursor holds the busy slot, and a TReplyWatch around the
 * command records whether the server's status flags are current. Errors of running commands become
 * EUniError with a kind taken from the error number, and the clean-up paths decide by that kind. A
 * streamed cursor has to be destroyed before its connection.
 */
#include "UMySQLUniProvider.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <utility>

#include "UStringList.h"
#include "USysUtils.h"
#include "UUniParam.h"

namespace {

// Declared ahead because the statement and session classes keep a reference to the connection,
// while the connection's own methods create statements.
class TMySQLConnection;

// The kind of a server's or the client library's error number.
TUniErrorKind KindOf(unsigned int code) {
  // Client library numbers (CR_) and server numbers (ER_) do not overlap, so one switch serves
  // both. Clean-up code relies on ConnectionLost: it stops sending commands once it sees that
  // kind.
  switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_ERR_NET_READ:
    case CR_ERR_NET_WRITE:
    case ER_CONNECTION_KILLED: return TUniErrorKind::ConnectionLost;
    case ER_LOCK_WAIT_TIMEOUT: return TUniErrorKind::LockWaitTimeout;
    case ER_LOCK_DEADLOCK:
    case ER_XA_RBDEADLOCK: return TUniErrorKind::Deadlock;
    // The server's "record has changed since last read".
    case ER_CHECKREAD: return TUniErrorKind::WriteConflict;
    // A two-phase transaction the server rolled back whole (after a failure
    // of its own, or because it waited too long).
    case ER_XA_RBROLLBACK:
    case ER_XA_RBTIMEOUT: return TUniErrorKind::TransactionEnded;
    case ER_XAER_NOTA: return TUniErrorKind::UnknownTransaction;
    case ER_XAER_DUPID: return TUniErrorKind::TransactionExists;
    case ER_DUP_ENTRY:
    case ER_DUP_KEY:
    case ER_DUP_ENTRY_WITH_KEY_NAME: return TUniErrorKind::DuplicateKey;
    default: return TUniErrorKind::Other;
  }
}

[[noreturn]] void RaiseCode(const std::string& message, unsigned int code) {
  throw EUniError(message, static_cast<int>(code), KindOf(code));
}
// Reads the message and number from the handle, so it has to run before another command on that
// handle replaces them.
[[noreturn]] void RaiseMysql(MYSQL* m) { RaiseCode(mysql_error(m), mysql_errno(m)); }
// A prepared statement keeps its own error, apart from the connection's; it is gone once the
// statement is closed.
[[noreturn]] void RaiseStmt(MYSQL_STMT* s) { RaiseCode(mysql_stmt_error(s), mysql_stmt_errno(s)); }

// Characters per column from the byte length the server reports.
int64_t CharLength(const MYSQL_FIELD& f) {
  // Character set 63 is binary: the length is already a count of bytes and is not divided.
  if (f.charsetnr == 63) return static_cast<int64_t>(f.length);
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(f.charsetnr);
  // A VARCHAR(20) in utf8mb4 is reported with 80 bytes; 80 / 4 gives 20. An unknown character set
  // counts as one byte per character.
  unsigned int mb = cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
  return static_cast<int64_t>(f.length / mb);
}

TUniFieldDesc DescribeField(const MYSQL_FIELD& f) {
  TUniFieldDesc d;
  d.Name.assign(f.name, f.name_length);
  const bool isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
  const bool binary = f.charsetnr == 63;
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    // An unsigned SMALLINT reaches 65535, more than a signed 16-bit integer holds, so it moves up
    // to ftInteger. An unsigned TINYINT ends at 255 and fits.
    case MYSQL_TYPE_YEAR: d.DataType = isUnsigned && f.type == MYSQL_TYPE_SHORT ? TFieldType::ftInteger : TFieldType::ftSmallint; break;
    case MYSQL_TYPE_INT24: d.DataType = TFieldType::ftInteger; break;
    // An unsigned INT reaches 4294967295, which needs 64 bits. MEDIUMINT above needs no such step,
    // as its unsigned limit is 16777215.
    case MYSQL_TYPE_LONG: d.DataType = isUnsigned ? TFieldType::ftLargeint : TFieldType::ftInteger; break;
    case MYSQL_TYPE_LONGLONG: d.DataType = TFieldType::ftLargeint; break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      d.DataType = TFieldType::ftFloat;
      d.Precision = 15;
      break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
      d.Scale = static_cast<int>(f.decimals);
      // The reported length includes the decimal point and, for signed columns, the sign.
      // DECIMAL(10,2) comes with length 12: 12 - 1 - 1 gives 10 digits; unsigned it comes with 11,
      // and 11 - 1 gives 10 again.
      int digits = static_cast<int>(f.length) - (d.Scale > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
      d.Precision = digits > 0 ? digits : 0;
      d.DataType = d.Precision <= 15 ? TFieldType::ftBCD : TFieldType::ftFMTBcd;
      break;
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: d.DataType = TFieldType::ftDate; break;
    case MYSQL_TYPE_TIME: d.DataType = TFieldType::ftTime; break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: d.DataType = TFieldType::ftDateTime; break;
    case MYSQL_TYPE_BIT: d.DataType = TFieldType::ftLargeint; break;
    case MYSQL_TYPE_STRING:
      // ENUM and SET columns arrive as MYSQL_TYPE_STRING and show only in the flags. Their values
      // differ in length, so they are not described as fixed-width text.
      d.DataType = binary ? TFieldType::ftBytes : ((f.flags & (ENUM_FLAG | SET_FLAG)) ? TFieldType::ftString : TFieldType::ftFixedChar);
      d.Size = CharLength(f);
      break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      d.DataType = binary ? TFieldType::ftVarBytes : TFieldType::ftString;
      d.Size = CharLength(f);
      break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
      // TEXT columns share the BLOB type codes; the character set alone tells text from bytes.
      d.DataType = binary ? TFieldType::ftBlob : TFieldType::ftMemo;
      break;
    case MYSQL_TYPE_GEOMETRY: d.DataType = TFieldType::ftBlob; break;
    default: d.DataType = TFieldType::ftString; break;
  }
  return d;
}

std::vector<TUniFieldDesc> DescribeFields(MYSQL_FIELD* fields, unsigned int count) {
  std::vector<TUniFieldDesc> out;
  out.reserve(count);
  for (unsigned int i = 0; i < count; ++i) out.push_back(DescribeField(fields[i]));
  return out;
}

// Marks the connection busy while a streamed result is being read.
class TBusyMark {
public:
  // The slot is the connection's FBusy, so it has to outlive the mark.
  TBusyMark(const void*& slot, const void* owner) : FSlot(&slot), FOwner(owner) { slot = owner; }
  ~TBusyMark() {
    // Clears the slot only while it still names this owner, so a mark that goes late cannot
    // release a slot another cursor has taken since.
    if (*FSlot == FOwner) *FSlot = nullptr;
  }

private:
  const void** FSlot;
  const void* FOwner;
};

// Result of a statement sent as text.
class TMySQLResultCursor final : public TUniDriverCursor {
public:
  // Takes over res, which the destructor frees.
  TMySQLResultCursor(MYSQL* mysql, MYSQL_RES* res, bool streaming, const void*& busySlot)
      : FMysql(mysql), FRes(res), FStreaming(streaming) {
    FFields = DescribeFields(mysql_fetch_fields(res), mysql_num_fields(res));
    // The rows of a streamed result are still on the wire, so no other command may run. A stored
    // result is complete in memory and needs no mark.
    if (streaming) FBusy = std::make_unique<TBusyMark>(busySlot, this);
  }
  ~TMySQLResultCursor() override {
    // FBusy is a member and is destroyed after this body, so the connection counts as idle only
    // once the remaining rows have been read.
    mysql_free_result(FRes);  // reads what is left of a streamed result
  }
  const std::vector<TUniFieldDesc>& Fields() const override { return FFields; }
  bool Fetch() override {
    if (FDone) return false;
    FRow = mysql_fetch_row(FRes);
    // No row means the end or a failure. Only a streamed result can fail here; for a stored one
    // the handle's error number may belong to a later command. The busy mark goes before the
    // raise, so the connection is not left marked after a failed read.
    if (!FRow) {
      FDone = true;
      FBusy.reset();
      if (FStreaming && mysql_errno(FMysql) != 0) RaiseMysql(FMysql);
      return false;
    }
    // The lengths belong to the current row and are needed because a value may contain zero bytes.
    FLengths = mysql_fetch_lengths(FRes);
    return true;
  }
  // Before the first Fetch and after the end there is no row, and each column then reads as null.
  bool IsNull(int c) const override { return !FRow || FRow[c] == nullptr; }
  // The view points into the library's row memory; copy it before the next Fetch or the end of the
  // cursor.
  std::string_view Value(int c) const override {
    return FRow && FRow[c] ? std::string_view(FRow[c], FLengths[c]) : std::string_view();
  }
  int64_t RowCount() const override {
    // -1 means unknown: a streamed result has no count until its last row was read.
    return FStreaming ? -1 : static_cast<int64_t>(mysql_num_rows(FRes));
  }

private:
  MYSQL* FMysql;
  MYSQL_RES* FRes;
  bool FStreaming;
  bool FDone = false;
  MYSQL_ROW FRow = nullptr;
  unsigned long* FLengths = nullptr;
  std::vector<TUniFieldDesc> FFields;
  std::unique_ptr<TBusyMark> FBusy;
};

// Result of a prepared statement; every column is fetched as text. Rows of
// a cursor on the server come a prefetch at a time; closing the cursor
// discards the rest unread.
class TMySQLStmtCursor final : public TUniDriverCursor {
public:
  // Borrowed: a TMySQLStatement keeps the handle for further executions and has to outlive the
  // cursor. Owned: the handle was prepared for this one cursor and is closed with it.
  enum class TOwnership { Borrowed, Owned };
  TMySQLStmtCursor(MYSQL_STMT* stmt, MYSQL_RES* meta, bool streaming, const void*& busySlot, bool onServer = false,
                   TOwnership ownership = TOwnership::Borrowed)
      : FStmt(stmt), FStreaming(streaming), FOnServer(onServer), FOwned(ownership == TOwnership::Owned) {
    unsigned int n = mysql_num_fields(meta);
    FFields = DescribeFields(mysql_fetch_fields(meta), n);
    // The descriptions were copied into FFields, so the metadata is released here and the caller
    // must not free it.
    mysql_free_result(meta);
    FBinds.assign(n, MYSQL_BIND{});
    FBuffers.resize(n);
    FLengths.assign(n, 0);
    FNulls.assign(n, 0);
    FErrors.assign(n, 0);
    // A starting size only; Fetch enlarges the buffer of a column whose value does not fit.
    for (unsigned int i = 0; i < n; ++i) FBuffers[i].resize(64);
    // Bind stores addresses into these vectors, so it comes after all of them have their final
    // element count. If it raises, the destructor does not run and an owned handle is still the
    // caller's to close.
    Bind();
    if (streaming) FBusy = std::make_unique<TBusyMark>(busySlot, this);
  }
  ~TMySQLStmtCursor() override {
    // Closing an owned handle ends its server cursor as well. The two other branches leave a
    // borrowed statement prepared, ready for its next execution.
    if (FOwned)
      mysql_stmt_close(FStmt);
    else if (FOnServer)
      mysql_stmt_reset(FStmt);  // the server closes the cursor; unread rows are not sent
    else
      mysql_stmt_free_result(FStmt);
  }
  const std::vector<TUniFieldDesc>& Fields() const override { return FFields; }
  bool Fetch() override {
    if (FDone) return false;
    int rc = mysql_stmt_fetch(FStmt);
    if (rc == MYSQL_NO_DATA) {
      FDone = true;
      FHasRow = false;
      FBusy.reset();
      return false;
    }
    // 1 is the error result; the code of the failure is kept in the statement handle.
    if (rc == 1) RaiseStmt(FStmt);
    // At least one value was longer than its buffer. For 200 bytes in a 64-byte buffer, FErrors is
    // set and FLengths holds 200; the buffer grows to 201 and that column is read again from
    // offset 0 of the same row.
    if (rc == MYSQL_DATA_TRUNCATED) {
      bool rebind = false;
      for (size_t i = 0; i < FBinds.size(); ++i) {
        if (!FErrors[i] || FNulls[i]) continue;
        FBuffers[i].resize(FLengths[i] + 1);
        MYSQL_BIND& b = FBinds[i];
        b.buffer = FBuffers[i].data();
        b.buffer_length = static_cast<unsigned long>(FBuffers[i].size());
        if (mysql_stmt_fetch_column(FStmt, &b, static_cast<unsigned int>(i), 0) != 0) RaiseStmt(FStmt);
        rebind = true;
      }
      // Resizing released the old buffers, so the new addresses have to be registered before the
      // next row is fetched into them.
      if (rebind && mysql_stmt_bind_result(FStmt, FBinds.data()) != 0) RaiseStmt(FStmt);
    }
    FHasRow = true;
    return true;
  }
  bool IsNull(int c) const override { return !FHasRow || FNulls[static_cast<size_t>(c)]; }
  // The view points into this column's buffer, which the next Fetch overwrites or replaces.
  std::string_view Value(int c) const override {
    size_t i = static_cast<size_t>(c);
    if (!FHasRow || FNulls[i]) return {};
    return std::string_view(FBuffers[i].data(), FLengths[i]);
  }
  int64_t RowCount() const override {
    // With a cursor on the server only the prefetched rows are here, so the total is unknown as it
    // is for streaming.
    return FStreaming || FOnServer ? -1 : static_cast<int64_t>(mysql_stmt_num_rows(FStmt));
  }
  bool OnServer() const override { return FOnServer; }

private:
  void Bind() {
    for (size_t i = 0; i < FBinds.size(); ++i) {
      MYSQL_BIND& b = FBinds[i];
      b = MYSQL_BIND{};
      // Asking for a string makes the library convert numbers and dates, so Value needs no case
      // for each column type.
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = FBuffers[i].data();
      b.buffer_length = static_cast<unsigned long>(FBuffers[i].size());
      b.length = &FLengths[i];
      b.is_null = &FNulls[i];
      b.error = &FErrors[i];
    }
    if (mysql_stmt_bind_result(FStmt, FBinds.data()) != 0) RaiseStmt(FStmt);
  }

  MYSQL_STMT* FStmt;
  bool FStreaming;
  bool FOnServer;
  bool FOwned;
  bool FDone = false;
  bool FHasRow = false;
  std::vector<TUniFieldDesc> FFields;
  // Each bind points into FBuffers, FLengths, FNulls and FErrors at its own index; these vectors
  // keep their element count for the cursor's life.
  std::vector<MYSQL_BIND> FBinds;
  std::vector<std::vector<char>> FBuffers;
  std::vector<unsigned long> FLengths;
  std::vector<my_bool> FNulls;
  std::vector<my_bool> FErrors;
  std::unique_ptr<TBusyMark> FBusy;
};

// Executes a prepared statement (parameters bound) asking for a read-only
// cursor; see TUniDriverStatement::OpenCursor.
std::unique_ptr<TUniDriverCursor> ExecuteWithCursor(MYSQL* mysql, MYSQL_STMT* stmt, const void*& busySlot, int prefetchRows,
                                                    int64_t& rowsAffected, TMySQLStmtCursor::TOwnership ownership);
// Sets the cursor type the next execution asks for.
void SetCursorType(MYSQL_STMT* stmt, bool readOnly) {
  // The attribute stays on the statement until it is set again, which is why
  // TMySQLStatement::RunOnce switches it off after a cursor was asked for.
  unsigned long type = readOnly ? CURSOR_TYPE_READ_ONLY : CURSOR_TYPE_NO_CURSOR;
  if (mysql_stmt_attr_set(stmt, STMT_ATTR_CURSOR_TYPE, &type) != 0) RaiseStmt(stmt);
}

// Around one command of a connection: the server's status flags (the open
// transaction among them) are known once the command got its reply; an
// error reply does not carry them, so after a failure they are not.
class TReplyWatch {
public:
  // Counting the exceptions already in flight lets the watch work inside clean-up code that runs
  // while another exception is unwinding.
  explicit TReplyWatch(bool& known) : FKnown(known), FExceptions(std::uncaught_exceptions()) { known = false; }
  ~TReplyWatch() {
    // The same count as at the start means the command returned normally. A higher count means it
    // raised, and the flag stays false.
    if (std::uncaught_exceptions() == FExceptions) FKnown = true;
  }
  TReplyWatch(const TReplyWatch&) = delete;
  TReplyWatch& operator=(const TReplyWatch&) = delete;

private:
  bool& FKnown;
  int FExceptions;
};

// Binding buffers of one "?" position, reused from execution to execution.
struct TPositionScratch {
  // One element per row, for BindColumns; these vectors grow with the largest batch and are kept.
  // BindRow uses only Length and IsNull, whose addresses go into the bind.
  std::vector<char> Indicators;
  std::vector<const char*> Pointers;
  std::vector<unsigned long> Lengths;
  std::vector<std::string> Texts;  // numbers written as text for mixed columns
  unsigned long Length = 0;
  my_bool IsNull = 0;
};

// A prepared statement with one bind and one scratch element per "?". Both vectors get their size
// at construction and keep it, because the binds hold addresses inside the scratch elements until
// the execution is over.
class TMySQLStatement final : public TUniDriverStatement {
public:
  TMySQLStatement(TMySQLConnection& owner, MYSQL_STMT* stmt, size_t positions)
      : FOwner(owner), FStmt(stmt), FBinds(positions), FScratch(positions) {}
  ~TMySQLStatement() override { mysql_stmt_close(FStmt); }

  int64_t Execute(const std::vector<TUniParam*>& positions, int first, int count) override;
  std::unique_ptr<TUniDriverCursor> Open(const std::vector<TUniParam*>& positions, bool streaming,
                                         int64_t& rowsAffected) override;
  std::unique_ptr<TUniDriverCursor> OpenCursor(const std::vector<TUniParam*>& positions, int prefetchRows,
                                               int64_t& rowsAffected) override;

private:
  void BindRow(const std::vector<TUniParam*>& positions, int row);
  void BindColumns(const std::vector<TUniParam*>& positions, int first, int count);
  // A size above 0 makes the library read each bind as an array of that many rows; 0 returns to
  // single values. The setting lasts across executions, so each path sets it before running.
  void SetArraySize(unsigned int n) {
    if (mysql_stmt_attr_set(FStmt, STMT_ATTR_ARRAY_SIZE, &n) != 0) RaiseStmt(FStmt);
  }
  void RunOnce();
  // Reads and drops the rows a statement run by Execute returned.
  void DropRows();

  TMySQLConnection& FOwner;
  MYSQL_STMT* FStmt;
  bool FCursorType = false;  // the next execution asks for a cursor
  std::vector<MYSQL_BIND> FBinds;
  std::vector<TPositionScratch> FScratch;
};

// The session operations of a connection (TUniDriverSession).
class TMySQLSession final : public TUniDriverSession {
public:
  explicit TMySQLSession(TMySQLConnection& owner) : FOwner(owner) {}

  int LockWaitSeconds() override;
  void SetLockWaitSeconds(int seconds) override;
  bool SupportsTwoPhase() override;
  void TwoPhaseStart(const std::string& xid) override;
  void TwoPhasePrepare(const std::string& xid) override;
  void TwoPhaseCommit(const std::string& xid) override;
  void TwoPhaseRollback(const std::string& xid) override;
  std::vector<std::string> TwoPhaseRecover() override;
  bool TryLockName(const std::string& name) override;
  void ReleaseLockName(const std::string& name) override;
  bool LockNameHeld(const std::string& name) override;
  int64_t CountStoredKeys(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<TUniParam*>& values, int first, int count) override;

private:
  // "XA <verb> 'xid'"
  void Xa(const char* verb, const std::string& xid);
  // A statement's first value as an integer.
  int64_t Scalar(const std::string& sql);

  TMySQLConnection& FOwner;
};

class TMySQLConnection final : public TUniDriverConnection {
public:
  // The session only stores the reference, so it may be given the connection before construction
  // has finished.
  TMySQLConnection() : FSession(*this) {}
  ~TMySQLConnection() override { Disconnect(); }
  TUniDriverSession& Session() override { return FSession; }

  void Connect(const TUniConnectParams& p) override;
  // May be called repeatedly; with the handle cleared, Handle raises instead of passing a closed
  // connection to the library.
  void Disconnect() override {
    if (FMysql) mysql_close(FMysql);
    FMysql = nullptr;
  }
  std::string ServerVersion() override { return mysql_get_server_info(Handle()); }
  void SelectDatabase(const std::string& database) override {
    // Comes before the watch, so a refused call leaves the knowledge about the status flags as it
    // was.
    CheckIdle();
    TReplyWatch watch(FStatusKnown);
    if (mysql_select_db(Handle(), database.c_str()) != 0) RaiseMysql(FMysql);
  }
  TSqlSyntax Syntax() const override { return TSqlSyntax::MySQL(); }
  bool SupportsArrayBinding() override {
    if (!FBulkAllowed) return false;
    unsigned long caps = 0;
    // 100200 is version 10.2.0, where MariaDB has array binding. MySQL 8.0.30 reports 80030 and
    // drops out here too.
    if (mysql_get_server_version(Handle()) < 100200) return false;
    if (mariadb_get_infov(FMysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &caps) != 0) return false;
    // The library reports the extended capabilities as the upper half of a 64-bit set, so the
    // constant is shifted down by 32 bits to match.
    return (caps & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
  }

  // Rows a statement returns are stored and freed at once with the temporary cursor; the result is
  // then 0.
  int64_t ExecDirect(std::string_view sql) override {
    int64_t affected = 0;
    OpenDirect(sql, false, affected);
    return affected;
  }
  std::unique_ptr<TUniDriverCursor> OpenDirect(std::string_view sql, bool streaming,
                                               int64_t& rowsAffected) override {
    CheckIdle();
    TReplyWatch watch(FStatusKnown);
    if (mysql_real_query(Handle(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) RaiseMysql(FMysql);
    // No columns means the statement returned no result set, so the count of affected rows is the
    // answer and there is no cursor.
    if (mysql_field_count(FMysql) == 0) {
      rowsAffected = static_cast<int64_t>(mysql_affected_rows(FMysql));
      return nullptr;
    }
    // mysql_use_result leaves the rows on the wire and keeps the connection occupied;
    // mysql_store_result reads them all before it returns.
    MYSQL_RES* res = streaming ? mysql_use_result(FMysql) : mysql_store_result(FMysql);
    // The statement has columns, so a null result here is a failure and not an empty set, which
    // comes as a result without rows.
    if (!res) RaiseMysql(FMysql);
    rowsAffected = 0;
    return std::make_unique<TMySQLResultCursor>(FMysql, res, streaming, FBusy);
  }
  std::unique_ptr<TUniDriverStatement> Prepare(std::string_view sql, size_t positionCount) override {
    CheckIdle();
    MYSQL_STMT* stmt = mysql_stmt_init(Handle());
    if (!stmt) RaiseMysql(FMysql);
    if (mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      // Copied first, because closing the statement frees the text.
      std::string msg = mysql_stmt_error(stmt);
      mysql_stmt_close(stmt);
      throw Exception(msg);
    }
    const unsigned long markers = mysql_stmt_param_count(stmt);
    // FBinds gets positionCount elements while the library reads one bind per marker. With 3
    // markers and 2 binds it would read past the end of the array.
    if (markers != positionCount) {
      mysql_stmt_close(stmt);
      throw Exception("The statement has " + IntToStr(static_cast<int64_t>(markers)) + " parameter markers, " +
                      IntToStr(static_cast<int64_t>(positionCount)) + " expected");
    }
    return std::make_unique<TMySQLStatement>(*this, stmt, positionCount);
  }

  bool SupportsServerCursors() const override { return true; }
  std::unique_ptr<TUniDriverCursor> OpenCursor(std::string_view sql, int prefetchRows,
                                               int64_t& rowsAffected) override {
    CheckIdle();
    TReplyWatch watch(FStatusKnown);
    MYSQL_STMT* stmt = mysql_stmt_init(Handle());
    if (!stmt) RaiseMysql(FMysql);
    if (mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      // Number and message are taken before the close that discards them.
      const int code = static_cast<int>(mysql_stmt_errno(stmt));
      std::string msg = mysql_stmt_error(stmt);
      mysql_stmt_close(stmt);
      // Statements the server does not prepare run as text.
      if (code == ER_UNSUPPORTED_PS) return OpenDirect(sql, false, rowsAffected);
      RaiseCode(msg, static_cast<unsigned int>(code));
    }
    // No columns known before running (SELECT ... INTO) or markers of its
    // own: as text.
    if (mysql_stmt_field_count(stmt) == 0 || mysql_stmt_param_count(stmt) != 0) {
      // The text path prepares nothing, so this handle is closed before the statement is sent
      // again as plain text.
      mysql_stmt_close(stmt);
      return OpenDirect(sql, false, rowsAffected);
    }
    try {
      return ExecuteWithCursor(FMysql, stmt, FBusy, prefetchRows, rowsAffected, TMySQLStmtCursor::TOwnership::Owned);
    } catch (...) {
      // Reached only when ExecuteWithCursor raised, in which case it leaves the handle open. When
      // it returns null it has closed the handle itself, and a returned cursor owns it.
      mysql_stmt_close(stmt);
      throw;
    }
  }

  // Going through ExecDirect gives the command the idle check and the reply watch.
  void StartTransaction() override { ExecDirect("START TRANSACTION"); }
  void Commit() override {
    CheckIdle();
    TReplyWatch watch(FStatusKnown);
    if (mysql_commit(Handle()) != 0) RaiseMysql(FMysql);
  }
  void Rollback() override {
    CheckIdle();
    TReplyWatch watch(FStatusKnown);
    if (mysql_rollback(Handle()) != 0) RaiseMysql(FMysql);
  }
  // One round trip for both.
  bool CanChainCommits() const override { return true; }
  void CommitAndChain() override { ExecDirect("COMMIT AND CHAIN"); }
  bool ServerInTransaction() override {
    if (!FMysql) return false;
    // After a failed command the flags are those of the reply before it:
    // one statement without effect fetches them (unless a streamed result
    // is being read, whose last reply they are).
    if ((!FStatusKnown || mysql_errno(FMysql) != 0) && !FBusy) {
      // No cursor is streaming at this point, so this only drops results left over from an earlier
      // statement.
      CheckIdle();
      if (mysql_real_query(FMysql, "DO 0", 4) != 0) {
        // The session is lost (a client library error such as 2006 or
        // 2013, or killed): the server dropped its transaction with it.
        const unsigned int code = mysql_errno(FMysql);
        // A killed session is reported with a server number, which the range test may not cover,
        // so KindOf is asked as well.
        if (code >= CR_MIN_ERROR || KindOf(code) == TUniErrorKind::ConnectionLost) return false;
        RaiseMysql(FMysql);
      }
      FStatusKnown = true;
    }
    unsigned int status = 0;
    // Reads the flags the library kept from the last reply, without a round trip. If it cannot
    // supply them, the answer is false.
    if (mariadb_get_infov(FMysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return false;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
  }
  int64_t ServerThreadId() const override { return FMysql ? static_cast<int64_t>(mysql_thread_id(FMysql)) : 0; }
  TUniServerSession ServerSession() override {
    // Host name, port and server id are often the same on distinct
    // servers (3306, 1): the server's unique id goes with them where it
    // has one (MariaDB: server_uid; MySQL: server_uuid).
    TUniServerSession session;
    // Tried in turn: a server that does not know the variable refuses the query and the next one
    // follows. The last entry names no variable, so it works on a server that has neither.
    for (const char* unique : {"@@server_uid", "@@server_uuid", "''"}) {
      int64_t affected = 0;
      std::unique_ptr<TUniDriverCursor> c;
      try {
        c = OpenDirect(std::string("select @@hostname, @@port, @@server_id, ") + unique + ", connection_id()", false,
                       affected);
      } catch (const EUniError& e) {
        // A lost connection would fail the remaining tries as well, so it is passed on at once.
        if (e.Kind() == TUniErrorKind::ConnectionLost) throw;
        continue;  // no such variable here
      }
      if (!c || !c->Fetch()) return {};
      // Joins the first four columns with colons, for example "db1:3306:1:abc". A null column
      // leaves its place between the colons empty, so the positions stay the same.
      for (int i = 0; i < 4; ++i)
        session.Server += (i ? ":" : "") + std::string(c->IsNull(i) ? std::string_view() : c->Value(i));
      session.Number = c->IsNull(4) ? 0 : StrToInt64Def(std::string(c->Value(4)), 0);
      return session;
    }
    return session;
  }
  // Ends the statement that thread is running but keeps its connection. It has to be sent on
  // another connection, since the one being stopped is still waiting for its own reply.
  void KillQuery(int64_t serverThreadId) override { ExecDirect("KILL QUERY " + IntToStr(serverThreadId)); }

  std::string EscapeString(std::string_view text) override {
    // Connector/C escapes by the connection's character set and by the
    // server's NO_BACKSLASH_ESCAPES state (doubling quotes in that mode).
    std::string out(text.size() * 2 + 1, '\0');
    // In the worst case each byte is doubled and a zero byte follows, so 3 bytes need a buffer of
    // 7. n leaves out that zero, and the resize cuts the text to what was written.
    unsigned long n = mysql_real_escape_string(Handle(), out.data(), text.data(),
                                               static_cast<unsigned long>(text.size()));
    out.resize(n);
    return out;
  }
  // A backtick inside the name is doubled: a`b becomes `a``b`, so it cannot end the quoted name
  // early.
  std::string QuoteIdentifier(std::string_view name) const override {
    return "`" + StringReplace(name, "`", "``", true) + "`";
  }

  std::string MetaDataSql(const std::string& kind, const TStringList& restrictions,
                          std::vector<std::string>& args) override;
  TUniLoadResult Load(const TUniLoadRequest& request) override;

  // Turns a connection that is not open into an exception, where the library would be given a null
  // handle.
  MYSQL* Handle() const {
    if (!FMysql) throw Exception("Connection is not open");
    return FMysql;
  }
  // Called before every command: refuses while a streamed result is being
  // read and drops further results a statement left (a procedure's CALL).
  void CheckIdle() const {
    if (FBusy)
      throw Exception("The connection is still streaming the rows of an open query; "
                      "read them to the end or close the query first");
    // A CALL ends with a further result of its own even after its rows were read. Left unread, it
    // would make the next command fail as out of sync.
    while (FMysql && mysql_more_results(FMysql)) {
      // Above 0 is an error and 0 is another result. That result may have no rows, in which case
      // there is nothing to store or free.
      if (mysql_next_result(FMysql) > 0) RaiseMysql(FMysql);
      if (MYSQL_RES* r = mysql_store_result(FMysql)) mysql_free_result(r);
    }
  }
  // Statements take the slot and the flag below by reference, so they and the connection's own
  // commands work on the same state.
  const void*& BusySlot() { return FBusy; }
  bool& StatusKnown() { return FStatusKnown; }

private:
  // Static because the C library calls plain function pointers; the connection travels along as
  // the user data.
  static int InfileInit(void** ptr, const char* filename, void* userdata);
  static int InfileRead(void* ptr, char* buf, unsigned int len);
  static void InfileEnd(void* ptr);
  static int InfileError(void* ptr, char* msg, unsigned int len);

  TMySQLSession FSession;
  MYSQL* FMysql = nullptr;
  bool FBulkAllowed = true;
  // The address of the cursor that is streaming, used only for comparison and as a yes or no.
  const void* FBusy = nullptr;
  // Whether the status flags the client library holds are those of the
  // session now (see TReplyWatch).
  bool FStatusKnown = true;
  // The data of the LOAD DATA LOCAL statement being run, if any.
  const TUniLoadRequest* FLoad = nullptr;
  // Counts the bytes handed over from the request's Data; a request with a Source does not use it.
  size_t FLoadPos = 0;
  // The file name written into the statement; the server has to ask for exactly this name to get
  // the data.
  std::string FLoadToken;
  // The failure of the request's own source, told instead of the client
  // library's message.
  std::string FSourceError;
};

void TMySQLConnection::Connect(const TUniConnectParams& p) {
  // A logon, reply or request that does not come (or that the server does
  // not take) within these seconds fails with a lost connection instead of
  // waiting for ever; 0 waits without limit. The connection checked them
  // against what the client library holds.
  const auto waits = {std::pair{MYSQL_OPT_CONNECT_TIMEOUT, p.Timeouts.ConnectSeconds},
                      std::pair{MYSQL_OPT_READ_TIMEOUT, p.Timeouts.ReadSeconds},
                      std::pair{MYSQL_OPT_WRITE_TIMEOUT, p.Timeouts.WriteSeconds}};
  // Checked before mysql_init, so nothing has to be released when it raises, and the conversion to
  // unsigned int below only sees checked values.
  for (const auto& wait : waits)
    if (wait.second > TUniTimeouts::kMaxSeconds) throw Exception("A wait longer than the client library holds");
  // The options that follow take effect at the connect, so they are set between these two calls.
  FMysql = mysql_init(nullptr);
  if (!FMysql) throw Exception("Out of memory for a MySQL connection");
  mysql_options(FMysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  my_bool off = 0, on = 1;
  // A silent reconnect would drop the open transaction, the named locks, temporary tables and
  // session settings without the caller noticing.
  mysql_options(FMysql, MYSQL_OPT_RECONNECT, &off);
  // LOAD DATA LOCAL is served only by our handler, from our own buffer.
  mysql_options(FMysql, MYSQL_OPT_LOCAL_INFILE, &on);
  mysql_set_local_infile_handler(FMysql, InfileInit, InfileRead, InfileEnd, InfileError, this);
  for (const auto& [option, seconds] : waits) {
    if (seconds <= 0) continue;
    const unsigned int wait = static_cast<unsigned int>(seconds);
    mysql_options(FMysql, option, &wait);
  }
  // "BulkExecute=False" sends array-bound rows one by one even to a server
  // that takes them in one command.
  if (p.SpecificOptions) FBulkAllowed = StrToBoolDef(p.SpecificOptions->Values("BulkExecute"), true);
  // Null lets the library use its default host, and a null database connects without selecting
  // one.
  const char* host = p.Server.empty() ? nullptr : p.Server.c_str();
  const char* db = p.Database.empty() ? nullptr : p.Database.c_str();
  unsigned int port = p.Port > 0 ? static_cast<unsigned int>(p.Port) : 3306;
  // With CLIENT_FOUND_ROWS an UPDATE counts the rows it matched: setting a column to the value it
  // already has gives 1 instead of 0.
  if (!mysql_real_connect(FMysql, host, p.Username.c_str(), p.Password.c_str(), db, port, nullptr,
                          CLIENT_FOUND_ROWS)) {
    // The message lives in the handle, so it is copied before the close. Clearing FMysql then
    // keeps the destructor from closing the handle a second time.
    std::string msg = mysql_error(FMysql);
    mysql_close(FMysql);
    FMysql = nullptr;
    throw Exception(msg);
  }
  FStatusKnown = true;
}

// LOAD DATA LOCAL handler: serves the request being loaded and nothing else,
// whatever file name a server asks for.
int TMySQLConnection::InfileInit(void** ptr, const char* filename, void* userdata) {
  // The connection goes into *ptr before the check below, so InfileError receives it for a refused
  // request too.
  auto* self = static_cast<TMySQLConnection*>(userdata);
  *ptr = self;
  // FLoad is set only while Load is running, so a request that comes with any other statement is
  // refused. A result other than 0 makes the library ask InfileError for the message.
  if (!self->FLoad || self->FLoadToken != filename) {
    self->FLoad = nullptr;
    return 1;
  }
  self->FLoadPos = 0;
  return 0;
}

int TMySQLConnection::InfileRead(void* ptr, char* buf, unsigned int len) {
  auto* self = static_cast<TMySQLConnection*>(ptr);
  if (!self->FLoad) return -1;
  if (self->FLoad->Source) {
    // An exception must not travel through the C library's frames. It is kept as text, and -1 ends
    // the transfer.
    try {
      return static_cast<int>(self->FLoad->Source(buf, len));
    } catch (const std::exception& e) {
      self->FSourceError = e.what();
    } catch (...) {
      self->FSourceError = "The rows to load could not be read";
    }
    // An exception may carry an empty message. Load tells a failed source by a non-empty
    // FSourceError, so some text has to be there.
    if (self->FSourceError.empty()) self->FSourceError = "The rows to load could not be read";
    return -1;
  }
  std::string_view data = self->FLoad->Data;
  // At the end n is 0, which tells the library that the data is complete. 10 bytes read with a len
  // of 4 go out as 4, 4, 2 and then 0.
  size_t n = std::min<size_t>(len, data.size() - self->FLoadPos);
  std::memcpy(buf, data.data() + self->FLoadPos, n);
  self->FLoadPos += n;
  return static_cast<int>(n);
}

// There is nothing to release: the request belongs to the caller, and Load clears FLoad itself.
void TMySQLConnection::InfileEnd(void*) {}

int TMySQLConnection::InfileError(void* ptr, char* msg, unsigned int len) {
  auto* self = static_cast<TMySQLConnection*>(ptr);
  if (self && !self->FSourceError.empty()) {
    std::snprintf(msg, len, "%s", self->FSourceError.c_str());
    return 2000;
  }
  std::snprintf(msg, len, "%s", "LOAD DATA LOCAL refused: the server asked for a file the program did not offer");
  return 2000;
}

// The handlers above run inside ExecDirect and find the request through FLoad, so FLoad and the
// token are set before it and FLoad is cleared on both ways out. Only the address of r is kept,
// for the length of this call.
TUniLoadResult TMySQLConnection::Load(const TUniLoadRequest& r) {
  std::string columns;
  // Column names, the table and the SET clause go into the statement as they are, so the caller
  // has to quote them where needed.
  for (size_t i = 0; i < r.Columns.size(); ++i) columns += (i ? "," : "") + r.Columns[i];
  FLoadToken = "tabulon-load-" + IntToStr(reinterpret_cast<intptr_t>(this));
  // The data has to follow this format: columns divided by tabs, a line feed after each row and
  // backslash as the escape character. Two columns look like "1\tx\n".
  std::string sql = "LOAD DATA LOCAL INFILE '" + FLoadToken + "' INTO TABLE " + r.Table +
                    " CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\'"
                    " LINES TERMINATED BY '\\n' (" + columns + ")";
  if (!r.Set.empty()) sql += " SET " + r.Set;
  FLoad = &r;
  // Clears the failure of an earlier load, which would otherwise be reported for this one.
  FSourceError.clear();
  TUniLoadResult result;
  try {
    result.Rows = ExecDirect(sql);
  } catch (const std::exception& e) {
    FLoad = nullptr;
    // The rows the source handed over before it failed may have been
    // stored (the server took the end of the data for the end of the
    // file); the message is the source's own.
    if (!FSourceError.empty()) throw EUniError(FSourceError, 2000);
    throw;
  }
  FLoad = nullptr;
  // The server may accept the shortened data without an error, so a failed source is checked for
  // after success too.
  if (!FSourceError.empty()) throw EUniError(FSourceError, 2000);
  // The count belongs to the last statement, so it is read before another command runs.
  result.Warnings = static_cast<int64_t>(mysql_warning_count(FMysql));
  return result;
}

// Builds a query on INFORMATION_SCHEMA for one kind of object. Restriction values travel in args,
// one for each "?" and in the same order, and are not written into the text.
std::string TMySQLConnection::MetaDataSql(const std::string& kind, const TStringList& restrictions,
                                         std::vector<std::string>& args) {
  args.clear();
  std::string schema = restrictions.Values("TABLE_SCHEMA");
  // MySQL has one level where other systems have catalog and schema, so either restriction names
  // the database, and the results show it in both columns.
  if (schema.empty()) schema = restrictions.Values("TABLE_CATALOG");
  std::string table = restrictions.Values("TABLE_NAME");
  std::string where;
  auto add = [&](const std::string& column, const std::string& value) {
    where += where.empty() ? " WHERE " : " AND ";
    where += column + " = ?";
    args.push_back(value);
  };
  auto schemaFilter = [&](const std::string& column) {
    // Without a schema the query is limited to the current database and adds no argument.
    if (schema.empty()) {
      where += where.empty() ? " WHERE " : " AND ";
      where += column + " = DATABASE()";
    } else {
      add(column, schema);
    }
  };
  if (SameText(kind, "Tables")) {
    schemaFilter("TABLE_SCHEMA");
    if (!table.empty()) add("TABLE_NAME", table);
    std::string type = restrictions.Values("TABLE_TYPE");
    // INFORMATION_SCHEMA calls an ordinary table "BASE TABLE". With schema "shop" and type
    // "TABLE", args becomes "shop", "BASE TABLE" for a condition with two markers.
    if (SameText(type, "TABLE")) type = "BASE TABLE";
    if (!type.empty()) add("TABLE_TYPE", type);
    return "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE"
           " FROM INFORMATION_SCHEMA.TABLES" + where + " ORDER BY TABLE_NAME";
  }
  if (SameText(kind, "Columns")) {
    schemaFilter("TABLE_SCHEMA");
    if (!table.empty()) add("TABLE_NAME", table);
    return "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,"
           " ORDINAL_POSITION AS COLUMN_POSITION, DATA_TYPE,"
           " CHARACTER_MAXIMUM_LENGTH AS DATA_LENGTH, NUMERIC_PRECISION AS DATA_PRECISION,"
           " NUMERIC_SCALE AS DATA_SCALE, CASE IS_NULLABLE WHEN 'YES' THEN 1 ELSE 0 END AS NULLABLE,"
           " COLUMN_DEFAULT AS DEFAULT_VALUE FROM INFORMATION_SCHEMA.COLUMNS" +
           where + " ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION";
  }
  if (SameText(kind, "Indexes")) {
    schemaFilter("TABLE_SCHEMA");
    if (!table.empty()) add("TABLE_NAME", table);
    // STATISTICS has one row per index column, so grouping brings it down to one row per index.
    // NON_UNIQUE 0 turns into UNIQUE 1.
    return "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME,"
           " CASE MIN(NON_UNIQUE) WHEN 0 THEN 1 ELSE 0 END AS `UNIQUE`"
           " FROM INFORMATION_SCHEMA.STATISTICS" + where +
           " GROUP BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME ORDER BY TABLE_NAME, INDEX_NAME";
  }
  if (SameText(kind, "IndexColumns")) {
    schemaFilter("TABLE_SCHEMA");
    if (!table.empty()) add("TABLE_NAME", table);
    std::string index = restrictions.Values("INDEX_NAME");
    if (!index.empty()) add("INDEX_NAME", index);
    // The server marks descending columns with "D"; an ascending or unsorted one (null) falls to
    // ASC.
    return "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME,"
           " SEQ_IN_INDEX AS COLUMN_POSITION, CASE COLLATION WHEN 'D' THEN 'DESC' ELSE 'ASC' END AS SORT_ORDER"
           " FROM INFORMATION_SCHEMA.STATISTICS" + where + " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX";
  }
  throw Exception("Unknown metadata kind: " + kind);
}

// TMySQLSession

int64_t TMySQLSession::Scalar(const std::string& sql) {
  int64_t affected = 0;
  std::unique_ptr<TUniDriverCursor> c = FOwner.OpenDirect(sql, false, affected);
  // No row and a null value both raise, so callers can take the returned number as an answer of
  // the server.
  if (!c || !c->Fetch() || c->IsNull(0)) throw Exception("No value came back for: " + sql);
  return StrToInt64Def(std::string(c->Value(0)), 0);
}

int TMySQLSession::LockWaitSeconds() {
  return static_cast<int>(Scalar("select @@session.innodb_lock_wait_timeout"));
}

void TMySQLSession::SetLockWaitSeconds(int seconds) {
  FOwner.ExecDirect("set session innodb_lock_wait_timeout = " + IntToStr(seconds));
}

bool TMySQLSession::SupportsTwoPhase() {
  // A prepared XA transaction survives its connection from MariaDB 10.5.2
  // and MySQL 5.7.7 on; before, it was rolled back with it.
  const unsigned long version = mysql_get_server_version(FOwner.Handle());
  // The number alone cannot decide: MariaDB 10.4 reports 1004xx, which would pass the MySQL test,
  // so the server's version text tells the two apart.
  const bool mariaDb = UpperCase(mysql_get_server_info(FOwner.Handle())).find("MARIADB") != std::string::npos;
  return mariaDb ? version >= 100502 : version >= 50707;
}

void TMySQLSession::Xa(const char* verb, const std::string& xid) {
  // The id is given as one quoted text without a branch qualifier, the form TwoPhaseRecover looks
  // for.
  FOwner.ExecDirect(std::string("XA ") + verb + " '" + FOwner.EscapeString(xid) + "'");
}

void TMySQLSession::TwoPhaseStart(const std::string& xid) { Xa("START", xid); }

void TMySQLSession::TwoPhasePrepare(const std::string& xid) {
  // The server prepares an XA transaction only after it was ended. If the end raises, the prepare
  // is not sent.
  Xa("END", xid);
  Xa("PREPARE", xid);
}

void TMySQLSession::TwoPhaseCommit(const std::string& xid) { Xa("COMMIT", xid); }

void TMySQLSession::TwoPhaseRollback(const std::string& xid) {
  // Active: ended first; ended or prepared already: the end is refused.
  try {
    Xa("END", xid);
  } catch (const EUniError& e) {
    if (e.Kind() == TUniErrorKind::ConnectionLost) throw;
  }
  // A refusal, such as for an id the server no longer knows, is passed over, so a repeated
  // rollback does not raise. A lost connection still does, because the outcome is then unknown.
  try {
    Xa("ROLLBACK", xid);
  } catch (const EUniError& e) {
    if (e.Kind() == TUniErrorKind::ConnectionLost) throw;
  }
}

std::vector<std::string> TMySQLSession::TwoPhaseRecover() {
  int64_t affected = 0;
  std::unique_ptr<TUniDriverCursor> c = FOwner.OpenDirect("XA RECOVER", false, affected);
  // formatID, gtrid_length, bqual_length, data (the gtrid and bqual): the
  // ids without a branch qualifier, as TwoPhaseStart makes them.
  std::vector<std::string> ids;
  // Column 2 is the length of the branch qualifier. A row 1, 5, 0, "order" gives the id "order";
  // the default of -1 keeps an unreadable length from passing as 0.
  while (c && c->Fetch())
    if (StrToInt64Def(std::string(c->Value(2)), -1) == 0) ids.emplace_back(c->Value(3));
  return ids;
}

bool TMySQLSession::TryLockName(const std::string& name) {
  // A wait of 0 seconds returns at once: 1 when the lock was taken, 0 when another session holds
  // it. A null answer raises in Scalar.
  return Scalar("select get_lock('" + FOwner.EscapeString(name) + "', 0)") == 1;
}

void TMySQLSession::ReleaseLockName(const std::string& name) {
  // DO discards the function's result, so releasing a lock this session does not hold raises
  // nothing.
  FOwner.ExecDirect("do release_lock('" + FOwner.EscapeString(name) + "')");
}

bool TMySQLSession::LockNameHeld(const std::string& name) {
  // The function returns the holder's connection id, or null for a free name. The null test makes
  // it 1 or 0, which Scalar can read, and the answer is true whichever session holds the lock.
  return Scalar("select is_used_lock('" + FOwner.EscapeString(name) + "') is not null") == 1;
}

// Counts matches between the given keys and the table by loading the keys into a temporary table
// and joining the two. That takes one count query however many keys there are.
int64_t TMySQLSession::CountStoredKeys(const std::string& table, const std::vector<std::string>& columns,
                                       const std::vector<TUniParam*>& values, int first, int count) {
  if (columns.empty() || columns.size() != values.size()) throw Exception("A key look-up needs the key's columns");
  // A fixed name is enough because a temporary table is visible only to the session that made it.
  const std::string scratch = "`tabulon_key_lookup`";
  std::string list, insert, join;
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? ", " : "") + columns[i];
    insert += i ? ", ?" : "?";
    // For the columns a and b this gives the list "a, b", the markers "?, ?" and the join "t.a =
    // k.a and t.b = k.b".
    join += std::string(i ? " and " : "") + "t." + columns[i] + " = k." + columns[i];
  }
  // Removes a table an earlier call may have left. The word "temporary" matters here and below:
  // dropping or creating an ordinary table would commit the open transaction.
  FOwner.ExecDirect("drop temporary table if exists " + scratch);
  // The key's columns with their own types, filled as the table is filled.
  FOwner.ExecDirect("create temporary table " + scratch + " select " + list + " from " + table + " where 0");
  try {
    {
      // The inner block closes the prepared insert before the count runs.
      std::unique_ptr<TUniDriverStatement> st =
          FOwner.Prepare("insert into " + scratch + " (" + list + ") values (" + insert + ")", columns.size());
      st->Execute(values, first, count);
    }
    // The share lock makes the query read the newest committed rows instead of the transaction's
    // snapshot, and keeps the rows found from being changed until the transaction ends.
    const int64_t found = Scalar("select count(*) from " + table + " t join " + scratch + " k on " + join +
                                 " lock in share mode");
    FOwner.ExecDirect("drop temporary table " + scratch);
    return found;
  } catch (const EUniError& e) {
    // When the connection is lost, the server drops the temporary table with the session, so there
    // is nothing to clean up.
    if (e.Kind() != TUniErrorKind::ConnectionLost) {
      try {
        // A failure of the clean-up is dropped so that the first error is the one rethrown below.
        FOwner.ExecDirect("drop temporary table if exists " + scratch);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

// TMySQLStatement

void TMySQLStatement::RunOnce() {
  // An earlier OpenCursor left the statement asking for a server cursor; this execution wants the
  // rows sent directly.
  if (FCursorType) {
    SetCursorType(FStmt, false);
    FCursorType = false;
  }
  // Registered anew for each execution, since BindRow and BindColumns rewrite the binds for each
  // row or batch.
  if (mysql_stmt_bind_param(FStmt, FBinds.data()) != 0) RaiseStmt(FStmt);
  if (mysql_stmt_execute(FStmt) != 0) RaiseStmt(FStmt);
}

void TMySQLStatement::DropRows() {
  // Rows left unread would block the connection's next command.
  if (mysql_stmt_field_count(FStmt) == 0) return;
  mysql_stmt_store_result(FStmt);
  mysql_stmt_free_result(FStmt);
}

// Fills the binds for one row of values. The addresses point into the parameters and the scratch,
// so neither may change before the statement was executed.
void TMySQLStatement::BindRow(const std::vector<TUniParam*>& positions, int row) {
  for (size_t p = 0; p < positions.size(); ++p) {
    const TUniParam& param = *positions[p];
    MYSQL_BIND& b = FBinds[p];
    TPositionScratch& s = FScratch[p];
    // Clears what an earlier row or array binding left, such as the indicator pointer or a length
    // address.
    b = MYSQL_BIND{};
    switch (param.Kind(row)) {
      case TParamValueKind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        s.IsNull = 1;
        b.is_null = &s.IsNull;
        break;
      case TParamValueKind::Integer:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        // The bind takes a non-const pointer although an input value is only read, hence the cast.
        b.buffer = const_cast<int64_t*>(param.IntegerData() + row);
        break;
      case TParamValueKind::Float:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = const_cast<double*>(param.FloatData() + row);
        break;
      case TParamValueKind::Text:
      case TParamValueKind::Bytes: {
        std::string_view t = param.Text(row);
        // Sent as a BLOB, bytes reach the server without being taken for text in the connection's
        // character set.
        b.buffer_type = param.Kind(row) == TParamValueKind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        b.buffer = const_cast<char*>(t.data());
        b.buffer_length = static_cast<unsigned long>(t.size());
        // The bind keeps the address of the length, so it is stored in the scratch and not in a
        // local variable.
        s.Length = static_cast<unsigned long>(t.size());
        b.length = &s.Length;
        break;
      }
    }
  }
}

void TMySQLStatement::BindColumns(const std::vector<TUniParam*>& positions, int first, int count) {
  const size_t n = static_cast<size_t>(count);
  for (size_t p = 0; p < positions.size(); ++p) {
    const TUniParam& param = *positions[p];
    // Comes before the raw pointers below, which are advanced by first and read for count rows
    // without any further check.
    param.CheckRange(first, count);
    const TParamValueKind* kinds = param.KindData() + first;
    MYSQL_BIND& b = FBinds[p];
    TPositionScratch& s = FScratch[p];
    // Grown but not shrunk, so batches of equal or smaller size allocate nothing here.
    if (s.Indicators.size() < n) {
      s.Indicators.resize(n);
      s.Pointers.resize(n);
      s.Lengths.resize(n);
    }
    // One buffer type per column: the kind all its values share, or text
    // when they are mixed.
    bool any = false, mixed = false;
    TParamValueKind kind = TParamValueKind::Null;
    char* indicators = s.Indicators.data();
    for (size_t i = 0; i < n; ++i) {
      const TParamValueKind k = kinds[i];
      indicators[i] = k == TParamValueKind::Null ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
      if (k == TParamValueKind::Null) continue;
      // The first value that is not null sets the kind, and a different one later makes the column
      // mixed. Integer 1, null and float 2.5 are sent as the text "1", a null and the text "2.5".
      // A column of nulls only keeps the kind Null and is bound as text.
      if (!any) {
        kind = k;
        any = true;
      } else if (k != kind) {
        mixed = true;
      }
    }
    if (mixed) kind = TParamValueKind::Text;
    b = MYSQL_BIND{};
    b.u.indicator = indicators;
    switch (kind) {
      case TParamValueKind::Integer:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        // Numbers of one kind lie next to each other in the parameter, so the array is bound in
        // place. Null rows are skipped through their indicators.
        b.buffer = const_cast<int64_t*>(param.IntegerData() + first);
        break;
      case TParamValueKind::Float:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = const_cast<double*>(param.FloatData() + first);
        break;
      default: {
        b.buffer_type = kind == TParamValueKind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        const std::string* texts = param.TextData() + first;
        const char** pointers = s.Pointers.data();
        unsigned long* lengths = s.Lengths.data();
        for (size_t i = 0; i < n; ++i) {
          const TParamValueKind vk = kinds[i];
          if (vk == TParamValueKind::Text || vk == TParamValueKind::Bytes) {
            pointers[i] = texts[i].data();
            lengths[i] = static_cast<unsigned long>(texts[i].size());
          } else if (vk == TParamValueKind::Null) {
            // The indicator already marks the row as null; the pointer is set only so that it does
            // not keep an address from an earlier batch.
            pointers[i] = "";
            lengths[i] = 0;
          } else {
            // Resized to n before the first pointer into it is taken. Growing it later would move
            // the strings and leave earlier pointers behind.
            if (s.Texts.size() < n) s.Texts.resize(n);
            char buf[32];
            const int at = first + static_cast<int>(i);
            // to_chars ignores the locale and writes a float as the shortest text that reads back
            // as the same value. 32 characters are enough for both: a 64-bit integer takes at most
            // 20.
            auto r = vk == TParamValueKind::Integer ? std::to_chars(buf, buf + sizeof buf, param.Integer(at))
                                                    : std::to_chars(buf, buf + sizeof buf, param.Float(at));
            s.Texts[i].assign(buf, r.ptr);
            pointers[i] = s.Texts[i].data();
            lengths[i] = static_cast<unsigned long>(s.Texts[i].size());
          }
        }
        // For text arrays the library expects an array of pointers and a matching array of
        // lengths, not one block of characters.
        b.buffer = s.Pointers.data();
        b.length = s.Lengths.data();
        break;
      }
    }
  }
}

int64_t TMySQLStatement::Execute(const std::vector<TUniParam*>& positions, int first, int count) {
  FOwner.CheckIdle();
  TReplyWatch watch(FOwner.StatusKnown());
  // A count of 0 comes here too, so a statement without parameters still runs once.
  if (count <= 1) {
    SetArraySize(0);
    BindRow(positions, first);
    RunOnce();
    // Read before DropRows, because storing a result set replaces the count of affected rows.
    int64_t affected = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
    DropRows();
    return affected;
  }
  if (FOwner.SupportsArrayBinding()) {
    BindColumns(positions, first, count);
    unsigned int n = static_cast<unsigned int>(count);
    SetArraySize(n);
    // The array size is put back after a failure as well; otherwise the next single execution
    // would read its binds as arrays.
    try {
      RunOnce();
    } catch (...) {
      SetArraySize(0);
      throw;
    }
    SetArraySize(0);
    return static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
  }
  SetArraySize(0);
  int64_t total = 0;
  // Without array binding each row is a round trip of its own. If row i fails, the rows before it
  // have already been executed, and undoing them is up to the caller's transaction.
  for (int i = 0; i < count; ++i) {
    BindRow(positions, first + i);
    RunOnce();
    total += static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
    DropRows();
  }
  return total;
}

std::unique_ptr<TUniDriverCursor> TMySQLStatement::Open(const std::vector<TUniParam*>& positions, bool streaming,
                                                         int64_t& rowsAffected) {
  FOwner.CheckIdle();
  TReplyWatch watch(FOwner.StatusKnown());
  SetArraySize(0);
  // A query takes one set of values, so only the first row of each parameter is used.
  BindRow(positions, 0);
  RunOnce();
  MYSQL_RES* meta = mysql_stmt_result_metadata(FStmt);
  if (!meta) {
    rowsAffected = static_cast<int64_t>(mysql_stmt_affected_rows(FStmt));
    return nullptr;
  }
  rowsAffected = 0;
  if (!streaming) {
    my_bool update = 0;
    // Set before the rows are stored: the library then skips measuring the longest value of each
    // column, which the cursor does not need because it enlarges its own buffers.
    mysql_stmt_attr_set(FStmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
    if (mysql_stmt_store_result(FStmt) != 0) {
      // No cursor has taken over the metadata yet, so it is freed here.
      mysql_free_result(meta);
      RaiseStmt(FStmt);
    }
  }
  // The cursor borrows the statement, which must not be executed again or closed while the cursor
  // is open.
  return std::make_unique<TMySQLStmtCursor>(FStmt, meta, streaming, FOwner.BusySlot());
}

std::unique_ptr<TUniDriverCursor> TMySQLStatement::OpenCursor(const std::vector<TUniParam*>& positions,
                                                               int prefetchRows, int64_t& rowsAffected) {
  // Without columns known before running (a CALL) the rows are read whole.
  if (mysql_stmt_field_count(FStmt) == 0) return Open(positions, false, rowsAffected);
  FOwner.CheckIdle();
  TReplyWatch watch(FOwner.StatusKnown());
  SetArraySize(0);
  BindRow(positions, 0);
  if (mysql_stmt_bind_param(FStmt, FBinds.data()) != 0) RaiseStmt(FStmt);
  // Set before the execution, so that even a failed one makes the next RunOnce switch the cursor
  // type off.
  FCursorType = true;
  return ExecuteWithCursor(FOwner.Handle(), FStmt, FOwner.BusySlot(), prefetchRows, rowsAffected,
                           TMySQLStmtCursor::TOwnership::Borrowed);
}

std::unique_ptr<TUniDriverCursor> ExecuteWithCursor(MYSQL* mysql, MYSQL_STMT* stmt, const void*& busySlot, int prefetchRows,
                                                    int64_t& rowsAffected, TMySQLStmtCursor::TOwnership ownership) {
  SetCursorType(stmt, true);
  // At least one row per fetch, also for a prefetch of 0 or below.
  unsigned long prefetch = prefetchRows > 0 ? static_cast<unsigned long>(prefetchRows) : 1;
  if (mysql_stmt_attr_set(stmt, STMT_ATTR_PREFETCH_ROWS, &prefetch) != 0) RaiseStmt(stmt);
  if (mysql_stmt_execute(stmt) != 0) RaiseStmt(stmt);
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
  if (!meta) {
    rowsAffected = static_cast<int64_t>(mysql_stmt_affected_rows(stmt));
    // The caller gets no cursor that could close an owned handle, so it is closed here.
    if (ownership == TMySQLStmtCursor::TOwnership::Owned) mysql_stmt_close(stmt);
    return nullptr;
  }
  rowsAffected = 0;
  unsigned int status = 0;
  mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
  // The flag comes with the reply to the execute, so it is read before any other command. The
  // cursor is then made without a busy mark: between two prefetches no rows are on the wire, and
  // other commands may run.
  const bool onServer = (status & SERVER_STATUS_CURSOR_EXISTS) != 0;
  // The server opens a cursor for every query; should it not, the rows
  // are held by the client library.
  return std::make_unique<TMySQLStmtCursor>(stmt, meta, false, busySlot, onServer, ownership);
}

}  // namespace

// The only way to the classes above, which are local to this file. The connection comes back
// closed; until Connect has succeeded, its commands raise through Handle.
std::unique_ptr<TUniDriverConnection> CreateMySQLUniProvider() { return std::make_unique<TMySQLConnection>(); }
