/*
 * Writes rows to MySQL, choosing between batches and single rows and adjusting the session's SQL
 * mode for the duration of the work. BeforeExecutorHook saves the mode and reads the packet limit,
 * ConfigureExecutor passes that limit on, and AfterWorkHook puts the mode back. The registration
 * at the end makes the factory use this writer for MySQL connections.
 */
#include "UMysqlWriter.h"

#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "ULog.h"
#include "USysUtils.h"

namespace {

// A name without the back quotes around it.
std::string Unquoted(std::string name) {
  // The catalogue stores plain names, so `a``b` must become a`b before it is compared.
  name = Trim(name);
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`')
    name = StringReplace(name.substr(1, name.size() - 2), "``", "`", true);
  return name;
}

}  // namespace

bool TMysqlWriter::TableIsTransactional() {
  TUniQuery q(Connection());
  q.SetSQL(
      "select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e"
      " on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = coalesce(nullif(:s, ''), database())"
      " and t.TABLE_NAME = :t");
  q.ParamByName("s").SetAsString(Unquoted(SqlCreator().GetSchema()));
  q.ParamByName("t").SetAsString(Unquoted(SqlCreator().GetTableName()));
  q.Open();
  // An empty schema has been replaced by the current database in the query. A table that isn't
  // found counts as transactional; only an engine reporting NO, such as MyISAM, gives false.
  const bool transactional = q.Eof() || !SameText(q.Fields(0).AsString(), "NO");
  q.Close();
  return transactional;
}

void TMysqlWriter::ChooseWriteMethod() {
  SqlCreator().Prepare();
  const std::string loadType = LowerCase(GetLoadType());
  // Binary large objects are tested first, which also spares the engine query. Without
  // transactions a batch that fails midway can't be rolled back, so such tables are written row by
  // row.
  if (SqlCreator().HasBinaryLob()) {
    FWriteMethod = "one_by_one";
  } else if (loadType == "append" || loadType == "replace") {
    FWriteMethod = TableIsTransactional() ? "batch_operate" : "one_by_one";
  } else {
    FWriteMethod = "one_by_one";
  }
  TLog::GetLogger()->Debug("TMysqlWriter.ChooseWriteMethod: " + FWriteMethod);
}

void TMysqlWriter::BeforeExecutorHook() {
  TUniConnection* c = Connection();
  if (!c) return;
  TUniQuery q(c);
  q.SetSQL("select @@session.sql_mode, @@session.max_allowed_packet");
  q.Open();
  FSavedSqlMode = q.Eof() ? std::string() : q.Fields(0).AsString();
  FMaxPacket = q.Eof() ? 0 : StrToInt64Def(q.Fields(1).AsString(), 0);
  q.Close();
  // Strict, and without NO_BACKSLASH_ESCAPES: values written as literals
  // and loaded rows escape backslashes.
  std::string mode;
  bool strict = false;
  size_t from = 0;
  // Rebuilds the comma-separated mode list: "ANSI_QUOTES,NO_BACKSLASH_ESCAPES" becomes
  // "ANSI_QUOTES,STRICT_ALL_TABLES". An empty mode makes one pass and adds nothing.
  while (from <= FSavedSqlMode.size()) {
    size_t comma = FSavedSqlMode.find(',', from);
    if (comma == std::string::npos) comma = FSavedSqlMode.size();
    const std::string m = FSavedSqlMode.substr(from, comma - from);
    from = comma + 1;
    if (m.empty() || m == "NO_BACKSLASH_ESCAPES") continue;
    if (m == "STRICT_ALL_TABLES") strict = true;
    mode += (mode.empty() ? "" : ",") + m;
  }
  if (!strict) mode += std::string(mode.empty() ? "" : ",") + "STRICT_ALL_TABLES";
  if (mode != FSavedSqlMode) {
    c->ExecSQL("set session sql_mode = '" + c->EscapeString(mode) + "'");
    // Set only after the statement succeeded, so AfterWorkHook restores only what was really
    // changed.
    FSqlModeChanged = true;
  }
}

void TMysqlWriter::ConfigureExecutor(TDBWriteExecutor& executor) { executor.SetPacketLimit(FMaxPacket); }

void TMysqlWriter::AfterWorkHook() {
  if (!FSqlModeChanged) return;
  // Cleared first, so a second call does nothing. A closed connection needs no restoring, because
  // the mode ended with its session.
  FSqlModeChanged = false;
  TUniConnection* c = Connection();
  if (!c || !c->Connected()) return;
  try {
    c->ExecSQL("set session sql_mode = '" + c->EscapeString(FSavedSqlMode) + "'");
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TMysqlWriter: the session's SQL mode was not restored: ") + e.what());
  }
}

void RegisterDatabaseWriters() {
  TDBConvertObjectFactory::SetWriterMaker([](TUniConnection* connection) -> std::unique_ptr<TDataWriter> {
    std::unique_ptr<TUniDBWriter> w;
    // Any other provider, or no connection at all, gets the general writer.
    if (connection && connection->ProviderName() == "MySQL")
      w = std::make_unique<TMysqlWriter>();
    else
      w = std::make_unique<TUniDBWriter>();
    w->SetConnection(connection);
    return w;
  });
}
