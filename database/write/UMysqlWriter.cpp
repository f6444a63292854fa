/*
 * Fits the general database writer to MySQL. BeforeExecutorHook makes the session's SQL mode
 * strict and reads the packet limit, which ConfigureExecutor then hands to the executor with the
 * table's facts and the write plan. AfterWorkHook puts the old mode back. The table's facts are
 * read once and shared by the method choice and the configuration, until BeforeExecutorHook drops
 * them. RegisterDatabaseWriters installs the factory that picks this writer by the connection's
 * provider.
 */
#include "UMysqlWriter.h"

#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDBKind.h"
#include "ULoadType.h"
#include "ULog.h"
#include "USysUtils.h"

namespace {

// A name without the back quotes around it.
std::string Unquoted(std::string name) {
  // Doubled back quotes inside the name become single ones, so `a``b` gives a`b. A name without
  // the outer pair is only trimmed.
  name = Trim(name);
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`')
    name = StringReplace(name.substr(1, name.size() - 2), "``", "`", true);
  return name;
}

}  // namespace

const TDestTableInfo& TMysqlWriter::ReadTable() {
  if (!FTableRead) {
    FTable = TDestTableInfo::Read(*Connection(), Unquoted(SqlCreator().GetSchema()),
                                  Unquoted(SqlCreator().GetTableName()), SqlCreator().GetFullTableName());
    FTableRead = true;
  }
  return FTable;
}

bool TMysqlWriter::TableIsTransactional() { return ReadTable().Transactional; }

bool TMysqlWriter::Inserts() {
  // An unrecognized load type leaves the optional empty, which equals neither value, so the answer
  // is false.
  const std::optional<TLoadType> loadType = LoadTypeOf(GetLoadType());
  return loadType == TLoadType::Append || loadType == TLoadType::Replace;
}

void TMysqlWriter::ChooseWriteMethod() {
  SqlCreator().Prepare();
  const std::optional<TLoadType> loadType = LoadTypeOf(GetLoadType());
  // Tested first, so a binary LOB forces row-by-row writing even when appending to a transactional
  // table.
  if (SqlCreator().HasBinaryLob()) {
    FWriteMethod = TWriteMethod::OneByOne;
  } else if (loadType == TLoadType::Append || loadType == TLoadType::Replace) {
    // Without transactions a batch that fails halfway could not be rolled back, so such a table is
    // written row by row.
    FWriteMethod = TableIsTransactional() ? TWriteMethod::BatchOperate : TWriteMethod::OneByOne;
  } else {
    FWriteMethod = TWriteMethod::OneByOne;
  }
  TLog::GetLogger()->Debug("TMysqlWriter.ChooseWriteMethod: " + WriteMethodText(*FWriteMethod));
}

void TMysqlWriter::BeforeExecutorHook() {
  // Makes the next ReadTable query the server again, so facts from an earlier run are not reused.
  FTableRead = false;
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
  // The bound is inclusive so that the position after the last comma is still visited; an empty
  // mode makes one pass that adds nothing. For example, "ANSI_QUOTES,NO_BACKSLASH_ESCAPES" ends as
  // "ANSI_QUOTES,STRICT_ALL_TABLES". STRICT_TRANS_TABLES alone does not count as strict here, and
  // STRICT_ALL_TABLES is added after it.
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
    // Set only once the statement has succeeded, so AfterWorkHook restores nothing that was not
    // changed.
    FSqlModeChanged = true;
  }
}

void TMysqlWriter::ConfigureExecutor(TDBWriteExecutor& executor) {
  executor.SetPacketLimit(FMaxPacket);
  const TDestTableInfo& table = ReadTable();
  if (table.TriggersHidden)
    Notice("Warning: the triggers of the table " + table.FullName +
         " cannot be read without the TRIGGER privilege: it is written as if it had some (one session, in file "
         "order).");
  if (table.FactsUnread)
    Notice("Warning: what the load must know of the table " + table.FullName +
           " cannot all be read from the server's catalogue (" + table.FactsUnreadWhy +
           "): it is written as if it had triggers (one session, in file order, the rows of a failed statement "
           "written one by one).");
  if (table.ClusterReplicated && table.Known && !table.Engine.empty() && !SameText(table.Engine, "InnoDB")) {
    // A Galera cluster replicates InnoDB tables only.
    const TUniConnection* c = Connection();
    const std::string server = c ? c->Server() + ":" + IntToStr(c->Port()) : std::string();
    const std::string line = "Warning: the table " + table.FullName + " uses the " + table.Engine +
                             " engine, which the cluster does not replicate: its rows reach only the server written "
                             "to" +
                             (server.empty() ? std::string() : " (" + server + ")") + ".";
    Notice(line);
  }
  // The executor gets the address of the FTable member, not of a local copy, so a later ReadTable
  // after a reset rewrites the object it was given.
  executor.SetDestTable(&table);
  const TWritePlan plan = TWritePlan::For(&table, WriteSessions());
  executor.SetWritePlan(plan);
  executor.SetBufferBytes(WriteSettings().BufferBytes);
  // The work's lost commits are decided by the server: its transactions
  // are named, and what runs that are gone left prepared is ended first.
  // The decider compares the statement's parameters with the table's keys.
  SqlCreator().Prepare();
  if (TUniConnection* c = Connection())
    CommitDecider().Begin(*c, &table, GetFieldNames(), SqlCreator(), Inserts(), plan.RunAgain, DecideSeconds(),
                          [this](const std::string& line) { Notice(line); });
}

void TMysqlWriter::AfterWorkHook() {
  if (!FSqlModeChanged) return;
  // Cleared before the attempt, so a second call does not try again. A closed connection needs no
  // restoring, since the mode belonged to its session.
  FSqlModeChanged = false;
  TUniConnection* c = Connection();
  if (!c || !c->Connected()) return;
  try {
    c->ExecSQL("set session sql_mode = '" + c->EscapeString(FSavedSqlMode) + "'");
  } catch (const std::exception& e) {
    // Logged and not thrown, so a failed restore does not turn finished work into an error.
    TLog::GetLogger()->Debug(std::string("TMysqlWriter: the session's SQL mode was not restored: ") + e.what());
  }
}

void RegisterDatabaseWriters() {
  AppSlots().DBWriterMaker = [](TUniConnection* connection) -> std::unique_ptr<TDataWriter> {
    std::unique_ptr<TUniDBWriter> w;
    // A null connection also gets the general writer, since its provider cannot be asked.
    if (connection && connection->ProviderKind() == TDBKind::MySQL)
      w = std::make_unique<TMysqlWriter>();
    else
      w = std::make_unique<TUniDBWriter>();
    w->SetConnection(connection);
    return w;
  };
}
