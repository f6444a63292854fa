/*
 * Runs SQL on a SQLite database behind the driver interfaces for connections, statements and
 * cursors. The connection holds the sqlite3 handle and passes it to what it creates; direct SQL
 * gives a cursor that owns its statement, while a prepared statement lends its own to the cursor.
 * Both paths step once before deciding whether there is a result set, and the cursor replays that
 * first step. SQLite errors leave as Exception with the engine's message. The connection also
 * builds catalogue queries and loads tab-separated data through a reused INSERT.
 */
#include "USQLiteUniProvider.h"

#include <sqlite3.h>

#include "UStringList.h"
#include "USysUtils.h"
#include "UUniParam.h"

namespace {

[[noreturn]] void RaiseDb(sqlite3* db) { throw Exception(sqlite3_errmsg(db)); }

sqlite3_stmt* PrepareOne(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) RaiseDb(db);
  // Text holding only blanks or comments prepares without error but yields no statement.
  if (!stmt) throw Exception("Query was empty");
  return stmt;
}

// Maps the declared column type to a field type by substring, so the order of the tests matters:
// "date" and "time" are matched exactly before the looser test that turns "datetime" and
// "timestamp" into ftDateTime. "VARCHAR(40)" gives ftString with Size 40. Expressions have no
// declared type and end up as ftString.
TUniFieldDesc DescribeColumn(sqlite3_stmt* stmt, int i) {
  TUniFieldDesc d;
  const char* name = sqlite3_column_name(stmt, i);
  d.Name = name ? name : "";
  const char* decl = sqlite3_column_decltype(stmt, i);
  std::string t = LowerCase(decl ? decl : "");
  size_t open = t.find('('), close = t.find(')');
  int64_t size = 0;
  if (open != std::string::npos && close != std::string::npos && close > open)
    TryStrToInt64(Trim(t.substr(open + 1, close - open - 1)), size);
  if (t.find("int") != std::string::npos) {
    // A plain "integer" column can hold 64-bit values such as row ids, so it is treated like
    // "bigint"; "smallint" gives ftInteger.
    d.DataType = t.find("big") != std::string::npos || t == "integer" ? TFieldType::ftLargeint : TFieldType::ftInteger;
  } else if (t.find("char") != std::string::npos || t.find("clob") != std::string::npos) {
    d.DataType = t.find("clob") != std::string::npos ? TFieldType::ftMemo : TFieldType::ftString;
    d.Size = size;
  } else if (t.find("text") != std::string::npos) {
    d.DataType = TFieldType::ftMemo;
  } else if (t.find("blob") != std::string::npos) {
    d.DataType = TFieldType::ftBlob;
  } else if (t.find("real") != std::string::npos || t.find("floa") != std::string::npos ||
             t.find("doub") != std::string::npos) {
    d.DataType = TFieldType::ftFloat;
  } else if (t.find("dec") != std::string::npos || t.find("numeric") != std::string::npos) {
    d.DataType = TFieldType::ftBCD;
  } else if (t == "date") {
    d.DataType = TFieldType::ftDate;
  } else if (t == "time") {
    d.DataType = TFieldType::ftTime;
  } else if (t.find("date") != std::string::npos || t.find("time") != std::string::npos) {
    d.DataType = TFieldType::ftDateTime;
  } else if (t.find("bool") != std::string::npos) {
    d.DataType = TFieldType::ftBoolean;
  } else {
    d.DataType = TFieldType::ftString;
  }
  return d;
}

// Walks the rows of a statement that has already been stepped once; the outcome of that step
// arrives as firstStep. A cursor that borrows its statement must be destroyed before the
// TSQLiteStatement that opened it, because its destructor still resets the statement.
class TSQLiteCursor final : public TUniDriverCursor {
public:
  // The cursor owns stmt when owned is set, else it only resets it.
  TSQLiteCursor(sqlite3* db, sqlite3_stmt* stmt, bool owned, int firstStep)
      : FDb(db), FStmt(stmt), FOwned(owned), FPending(firstStep) {
    int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) FFields.push_back(DescribeColumn(stmt, i));
  }
  ~TSQLiteCursor() override {
    if (FOwned)
      sqlite3_finalize(FStmt);
    else
      sqlite3_reset(FStmt);
  }
  const std::vector<TUniFieldDesc>& Fields() const override { return FFields; }
  bool Fetch() override {
    int rc;
    // Zero can stand for "nothing pending" because callers pass only SQLITE_ROW or SQLITE_DONE,
    // both nonzero. Stepping here instead would lose the first row.
    if (FPending) {
      rc = FPending;
      FPending = 0;
    } else {
      // Stepping a finished statement again would restart the query from its first row.
      if (FDone) return false;
      rc = sqlite3_step(FStmt);
    }
    if (rc == SQLITE_ROW) return FHasRow = true;
    FHasRow = false;
    FDone = true;
    if (rc != SQLITE_DONE) RaiseDb(FDb);
    return false;
  }
  // Before the first Fetch every column reads as null, even though the statement may already stand
  // on a row.
  bool IsNull(int c) const override { return !FHasRow || sqlite3_column_type(FStmt, c) == SQLITE_NULL; }
  std::string_view Value(int c) const override {
    if (IsNull(c)) return {};
    // The text call comes first because it may convert the value; the byte count then refers to
    // the converted UTF-8 form. The returned view points into SQLite's memory and is valid only
    // until the next Fetch or the end of the cursor.
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, c));
    int n = sqlite3_column_bytes(FStmt, c);
    return std::string_view(p ? p : "", static_cast<size_t>(n));
  }

private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  bool FOwned;
  int FPending;
  bool FDone = false;
  bool FHasRow = false;
  std::vector<TUniFieldDesc> FFields;
};

// Owns a prepared statement and runs it repeatedly with new values. Execute and Open both go
// through Bind, which rewinds the statement, so a cursor from an earlier Open must no longer be in
// use by then.
class TSQLiteStatement final : public TUniDriverStatement {
public:
  TSQLiteStatement(sqlite3* db, sqlite3_stmt* stmt) : FDb(db), FStmt(stmt) {}
  ~TSQLiteStatement() override { sqlite3_finalize(FStmt); }

  int64_t Execute(const std::vector<TUniParam*>& positions, int first, int count) override {
    int64_t total = 0;
    // Each array row is a separate run: first 2 and count 3 use rows 2, 3 and 4. A count of 0
    // still runs once. Rows completed before a failure are not undone here.
    for (int row = first; row < first + std::max(count, 1); ++row) {
      Bind(positions, row);
      int rc;
      // Rows returned by the statement are discarded, but it is stepped to its end so that its
      // work completes.
      while ((rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        // The message is copied first because SQLite may overwrite its error text on the next
        // call, including the reset.
        std::string msg = sqlite3_errmsg(FDb);
        sqlite3_reset(FStmt);
        throw Exception(msg);
      }
      total += sqlite3_changes64(FDb);
      sqlite3_reset(FStmt);
    }
    return total;
  }
  std::unique_ptr<TUniDriverCursor> Open(const std::vector<TUniParam*>& positions, bool,
                                         int64_t& rowsAffected) override {
    Bind(positions, 0);
    int rc = sqlite3_step(FStmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::string msg = sqlite3_errmsg(FDb);
      sqlite3_reset(FStmt);
      throw Exception(msg);
    }
    // No result columns means the statement was not a query and finished in that single step; the
    // null cursor tells the caller so.
    if (sqlite3_column_count(FStmt) == 0) {
      rowsAffected = sqlite3_changes64(FDb);
      sqlite3_reset(FStmt);
      return nullptr;
    }
    rowsAffected = 0;
    return std::make_unique<TSQLiteCursor>(FDb, FStmt, false, rc);
  }

private:
  void Bind(const std::vector<TUniParam*>& positions, int row) {
    // SQLite refuses to bind to a statement that is still in progress. The reset keeps old
    // bindings, but each position is bound again below.
    sqlite3_reset(FStmt);
    for (size_t p = 0; p < positions.size(); ++p) {
      const TUniParam& param = *positions[p];
      // SQLite numbers parameters from 1, the vector from 0.
      int i = static_cast<int>(p) + 1;
      int rc = SQLITE_OK;
      switch (param.Kind(row)) {
        case TParamValueKind::Null: rc = sqlite3_bind_null(FStmt, i); break;
        case TParamValueKind::Integer: rc = sqlite3_bind_int64(FStmt, i, param.Integer(row)); break;
        case TParamValueKind::Float: rc = sqlite3_bind_double(FStmt, i, param.Float(row)); break;
        case TParamValueKind::Text: {
          std::string_view t = param.Text(row);
          // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must stay
          // alive and unchanged while the statement runs, and for Open until the cursor is
          // finished. The blob case below follows the same rule.
          rc = sqlite3_bind_text64(FStmt, i, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
          break;
        }
        case TParamValueKind::Bytes: {
          std::string_view t = param.Text(row);
          rc = sqlite3_bind_blob64(FStmt, i, t.data(), t.size(), SQLITE_STATIC);
          break;
        }
      }
      if (rc != SQLITE_OK) RaiseDb(FDb);
    }
  }

  sqlite3* FDb;
  sqlite3_stmt* FStmt;
};

// Holds the database handle, which is null while closed. Work that needs an open database obtains
// it through Handle, which raises instead of passing null to SQLite.
class TSQLiteConnection final : public TUniDriverConnection {
public:
  ~TSQLiteConnection() override { Disconnect(); }

  void Connect(const TUniConnectParams& p) override {
    std::string file = p.Database.empty() ? ":memory:" : p.Database;
    if (sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      // A failed open usually still returns a handle, which carries the message and has to be
      // closed; it is null only when SQLite could not allocate it.
      std::string msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
      sqlite3_close(FDb);
      FDb = nullptr;
      throw Exception(msg);
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(FDb, 5000);
  }
  void Disconnect() override {
    // The v2 close lets statements that are still alive be finalized later; the database is really
    // released after the last of them.
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
  }
  std::string ServerVersion() override { return sqlite3_libversion(); }
  void SelectDatabase(const std::string&) override {}
  TSqlSyntax Syntax() const override { return TSqlSyntax::SQLite(); }
  bool SupportsArrayBinding() override { return false; }

  int64_t ExecDirect(std::string_view sql) override {
    int64_t affected = 0;
    // A returned cursor is destroyed at once, which finalizes its statement, so a query stops
    // after its first row and reports 0 affected rows.
    OpenDirect(sql, false, affected);
    return affected;
  }
  std::unique_ptr<TUniDriverCursor> OpenDirect(std::string_view sql, bool, int64_t& rowsAffected) override {
    sqlite3_stmt* stmt = PrepareOne(Handle(), sql);
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::string msg = sqlite3_errmsg(FDb);
      sqlite3_finalize(stmt);
      throw Exception(msg);
    }
    if (sqlite3_column_count(stmt) == 0) {
      rowsAffected = sqlite3_changes64(FDb);
      sqlite3_finalize(stmt);
      return nullptr;
    }
    rowsAffected = 0;
    return std::make_unique<TSQLiteCursor>(FDb, stmt, true, rc);
  }
  std::unique_ptr<TUniDriverStatement> Prepare(std::string_view sql, size_t positionCount) override {
    sqlite3_stmt* stmt = PrepareOne(Handle(), sql);
    // SQLite reads an unbound marker as NULL, so a missing parameter would otherwise go unnoticed.
    if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt)) != positionCount) {
      sqlite3_finalize(stmt);
      throw Exception("The statement's parameter markers do not match its parameters");
    }
    return std::make_unique<TSQLiteStatement>(FDb, stmt);
  }

  void StartTransaction() override { ExecDirect("BEGIN"); }
  void Commit() override { ExecDirect("COMMIT"); }
  void Rollback() override { ExecDirect("ROLLBACK"); }
  // Asks the engine rather than tracking BEGIN and COMMIT, since SQLite can roll back by itself
  // after some errors.
  bool ServerInTransaction() override { return FDb && !sqlite3_get_autocommit(FDb); }

  std::string EscapeString(std::string_view text) override { return StringReplace(text, "'", "''", true); }
  std::string QuoteIdentifier(std::string_view name) const override {
    return "\"" + StringReplace(name, "\"", "\"\"", true) + "\"";
  }

  // Builds the query for one metadata kind and fills args with the values for its "?" markers. The
  // table name is bound rather than spliced in, and without one the query covers all tables.
  // Catalogue and schema are returned as empty strings.
  std::string MetaDataSql(const std::string& kind, const TStringList& restrictions,
                          std::vector<std::string>& args) override {
    args.clear();
    std::string table = restrictions.Values("TABLE_NAME");
    std::string tableFilter;
    if (!table.empty()) {
      tableFilter = " AND m.name = ?";
      args.push_back(table);
    }
    if (SameText(kind, "Tables")) {
      std::string type = LowerCase(restrictions.Values("TABLE_TYPE"));
      // A type other than "view" selects tables; no type selects both.
      std::string typeFilter = type.empty() ? " AND m.type IN ('table','view')"
                                            : (type == "view" ? " AND m.type = 'view'" : " AND m.type = 'table'");
      // "_" is a wildcard in LIKE, so it is escaped: only names starting with "sqlite_" are left
      // out, not one like "sqlites".
      return "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME,"
             " CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS TABLE_TYPE FROM sqlite_master m"
             " WHERE m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'" + typeFilter + tableFilter + " ORDER BY m.name";
    }
    if (SameText(kind, "Columns")) {
      // Splits the declared type into its parts. "DECIMAL(10,2)" gives type "decimal", precision
      // 10, scale 2 and no length; "VARCHAR(40)" gives length 40 and no precision. The casts work
      // on text such as "10,2)" because SQLite takes the leading digits and ignores the rest.
      return "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, c.name AS COLUMN_NAME,"
             " c.cid + 1 AS COLUMN_POSITION,"
             " lower(CASE WHEN instr(c.type, '(') > 0 THEN trim(substr(c.type, 1, instr(c.type, '(') - 1))"
             " ELSE c.type END) AS DATA_TYPE,"
             " CASE WHEN instr(c.type, '(') > 0 AND instr(c.type, ',') = 0"
             " THEN CAST(substr(c.type, instr(c.type, '(') + 1) AS INTEGER) END AS DATA_LENGTH,"
             " CASE WHEN instr(c.type, ',') > 0"
             " THEN CAST(substr(c.type, instr(c.type, '(') + 1) AS INTEGER) END AS DATA_PRECISION,"
             " CASE WHEN instr(c.type, ',') > 0"
             " THEN CAST(substr(c.type, instr(c.type, ',') + 1) AS INTEGER) END AS DATA_SCALE,"
             " CASE c.\"notnull\" WHEN 0 THEN 1 ELSE 0 END AS NULLABLE, c.dflt_value AS DEFAULT_VALUE"
             " FROM sqlite_master m JOIN pragma_table_info(m.name) c"
             " WHERE m.type IN ('table','view')" + tableFilter + " ORDER BY m.name, c.cid";
    }
    if (SameText(kind, "Indexes")) {
      return "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, i.name AS INDEX_NAME,"
             " i.\"unique\" AS \"UNIQUE\" FROM sqlite_master m JOIN pragma_index_list(m.name) i"
             " WHERE m.type = 'table'" + tableFilter + " ORDER BY m.name, i.name";
    }
    if (SameText(kind, "IndexColumns")) {
      return "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, i.name AS INDEX_NAME,"
             " c.name AS COLUMN_NAME, c.seqno + 1 AS COLUMN_POSITION, 'ASC' AS SORT_ORDER"
             " FROM sqlite_master m JOIN pragma_index_list(m.name) i JOIN pragma_index_info(i.name) c"
             " WHERE m.type = 'table'" + tableFilter + " ORDER BY m.name, i.name, c.seqno";
    }
    throw Exception("Unknown metadata kind: " + kind);
  }

  // SQLite has no bulk path: the rows go through one prepared INSERT.
  TUniLoadResult Load(const TUniLoadRequest& r) override;

  sqlite3* Handle() const {
    if (!FDb) throw Exception("Connection is not open");
    return FDb;
  }

private:
  sqlite3* FDb = nullptr;
};

// Reads the whole source into memory, then parses it field by field and runs one INSERT per line.
// Table and column names enter the SQL as given, so any quoting must already be done. No
// transaction is opened here: without one from the caller, rows inserted before an error stay.
TUniLoadResult TSQLiteConnection::Load(const TUniLoadRequest& r) {
  if (!r.Set.empty()) throw Exception("SQLite loads take no SET clause");
  std::string sourced;
  if (r.Source) {
    char buffer[65536];
    while (size_t n = r.Source(buffer, sizeof buffer)) sourced.append(buffer, n);
  }
  std::string sql = "INSERT INTO " + r.Table + " (";
  std::string marks;
  for (size_t i = 0; i < r.Columns.size(); ++i) {
    sql += (i ? "," : "") + r.Columns[i];
    marks += i ? ",?" : "?";
  }
  sql += ") VALUES (" + marks + ")";
  sqlite3_stmt* stmt = PrepareOne(Handle(), sql);
  int64_t rows = 0;
  std::string value;
  std::string_view data = r.Source ? std::string_view(sourced) : r.Data;
  size_t pos = 0;
  try {
    while (pos < data.size()) {
      sqlite3_reset(stmt);
      for (size_t col = 0; col < r.Columns.size(); ++col) {
        // One field of the load format: "\N" is null, backslash escapes.
        value.clear();
        // "\N" is null only when it fills the whole field; "\Nx" goes through the unescaping below
        // and becomes "Nx".
        bool isNull = data.compare(pos, 2, "\\N") == 0 &&
                      (pos + 2 >= data.size() || data[pos + 2] == '\t' || data[pos + 2] == '\n');
        if (isNull) pos += 2;
        // A tab and a line end both just close a field, so each line must hold one field per
        // column. With two columns, "7", a tab, "\N" and a line end bind "7" and null.
        while (!isNull && pos < data.size() && data[pos] != '\t' && data[pos] != '\n') {
          char c = data[pos++];
          // The character after a backslash is consumed here, so an escaped tab or line end
          // becomes data instead of closing the field. A lone backslash at the end of the data is
          // kept.
          if (c == '\\' && pos < data.size()) {
            char e = data[pos++];
            c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
          }
          value.push_back(c);
        }
        if (pos < data.size()) ++pos;  // the tab or line end
        int i = static_cast<int>(col) + 1;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because value is reused
        // for the next column before the row is stepped. An empty field is stored as empty text,
        // not null.
        int rc = isNull ? sqlite3_bind_null(stmt, i)
                        : sqlite3_bind_text64(stmt, i, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK) RaiseDb(FDb);
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) RaiseDb(FDb);
      ++rows;
    }
  } catch (...) {
    // The statement is a raw pointer, so the error path must free it too.
    sqlite3_finalize(stmt);
    throw;
  }
  sqlite3_finalize(stmt);
  return TUniLoadResult{rows, 0};
}

}  // namespace

std::unique_ptr<TUniDriverConnection> CreateSQLiteUniProvider() { return std::make_unique<TSQLiteConnection>(); }
