#include "UUniDBWriter.h"

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UBatchOperateExecutor.h"
#include "UDBKind.h"
#include "UDestTableInfo.h"
#include "UUniFailure.h"
#include "ULoaderExecutor.h"
#include "ULoadType.h"
#include "ULog.h"
#include "UOneByOneExecutor.h"
#include "URowsRejected.h"
#include "UUniParam.h"
#include "UUniProvider.h"
#include "USimpleUpsertExecutor.h"
#include "USysUtils.h"
#include "UWriterFailure.h"
#include "UTableStruct.h"
#include "UValuesArrayExecutor.h"


namespace {

// MySQL's numbers of a row that a foreign key of another row names (it
// cannot be deleted), and of truncate refused for a table that another
// table's foreign key names.
constexpr int kRowIsReferenced = 1451;
constexpr int kTruncateReferenced = 1701;

// The temporary copy a row is tried on.
constexpr const char* kCopyTable = "tabulon_replace_try";

int ErrorCodeOf(const std::exception& e) {
  const auto* u = dynamic_cast<const EUniError*>(&e);
  return u ? u->ErrorCode() : 0;
}

}  // namespace

TUniDBWriter::TUniDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>()), FQuery(std::make_unique<TUniQuery>()) {}

TUniDBWriter::~TUniDBWriter() {
  AbandonPending();
  FRowQuery.reset();
  FTryQuery.reset();
  FExecutor.reset();
  FDecider.End();
  FQuery.reset();
}

void TUniDBWriter::SetConnection(TUniConnection* connection) { FQuery->SetConnection(connection); }

void TUniDBWriter::TableStructChanged() { FSqlCreator->SetTableStruct(TableStruct()); }

TDBWriteExecutor& TUniDBWriter::CheckExecutor() const {
  if (!FExecutor) throw Exception("The database writer has not begun its work");
  return *FExecutor;
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::MakeExecutor() const {
  switch (FWriteMethod.value_or(TWriteMethod::OneByOne)) {
    case TWriteMethod::Loader:
      return std::make_unique<TLoaderExecutor>();
    case TWriteMethod::BatchOperate:
      return std::make_unique<TBatchOperateExecutor>();
    case TWriteMethod::ValuesArray:
      return std::make_unique<TValuesArrayExecutor>();
    case TWriteMethod::SimpleUpsert:
      return std::make_unique<TSimpleUpsertExecutor>();
    case TWriteMethod::OneByOne:
      break;
  }
  return std::make_unique<TOneByOneExecutor>();
}

TUniDBWriter::TReplaceWay TUniDBWriter::ReplaceWayFor(const TDestTableInfo* table, const TStringList& fieldNames) {
  if (!table || !table->Known || table->FactsUnread) return TReplaceWay::DeleteWithFirstRow;
  // A column the rows leave to a default that reads a sequence: an insert,
  // undone or not, moves the sequence on.
  bool sequence = false;
  for (const std::string& column : table->SequenceDefaultColumns)
    if (TDestTableInfo::KeyColumns({column}, fieldNames).empty()) sequence = true;
  if (!table->Transactional) return sequence ? TReplaceWay::EmptyFirst : TReplaceWay::TryOnCopyThenTruncate;
  bool referenced = false;
  for (const TDestTableInfo::TReference& r : table->ReferencedBy) referenced = referenced || !r.Self;
  if (table->Triggers || referenced || sequence) return TReplaceWay::DeleteWithFirstRow;
  return TReplaceWay::TryThenTruncate;
}

void TUniDBWriter::TellRemoved(int64_t removed) {
  FEmptied = true;
  if (removed < 0) return;
  if (!FNotice.empty()) FNotice += "\r\n";
  FNotice += "Replace: " + IntToStr(removed) + (removed == 1 ? " row" : " rows") + " that the table " +
             FSqlCreator->GetFullTableName() + " held before " + (removed == 1 ? "was" : "were") + " removed.";
}

bool TUniDBWriter::BindPendingRow(TUniQuery& q) {
  for (size_t i = 0; i < FPendingValues.size(); ++i) {
    const int column = static_cast<int>(i);
    TUniParam* p = q.Params().FindParam(FSqlCreator->GetParamName(column));
    if (!p) continue;
    p->SetParamType(ptInput);
    p->SetDataType(FSqlCreator->GetColumnFieldType(column));
    p->SetNull(0);
    if (FPendingGiven[i])
      TDBWriteExecutor::BindConverted(*p, 0, FSqlCreator->Converter().Convert(column, FPendingValues[i]));
  }
  const int64_t limit = FExecutor ? FExecutor->PacketLimit() : 0;
  if (limit <= 0) return true;
  int64_t bytes = TDBWriteExecutor::StatementOverhead(static_cast<int64_t>(q.ParamPositions().size()));
  for (const TUniParam* p : q.ParamPositions()) bytes += TDBWriteExecutor::BoundBytes(*p, 0);
  return bytes <= limit;
}

void TUniDBWriter::RunPrepared(TUniQuery& q) {
  if (!q.Prepared()) q.Prepare();
  q.Execute();
}

void TUniDBWriter::RejectPendingRow(int64_t row, const std::string& refusal) {
  // Refused: the table keeps its rows until a row is taken.
  const std::string message = FSqlCreator->GetInsertSql() + "\r\n" + refusal;
  if (!IsBatchWriter()) throw Exception(message);
  std::string text;
  std::vector<std::string> values(FPendingValues.size());
  for (size_t k = 0; k < values.size(); ++k)
    if (FPendingGiven[k]) values[k] = FPendingValues[k];
  TDBWriteExecutor::AppendBadRow(text, values);
  const int64_t shown = RowNumbering() ? RowNumbering()(row) : row;
  throw ERowsRejected("Write error at index:  " + IntToStr(shown), {row}, std::move(text),
                      "At: " + IntToStr(shown) + ", " + message);
}

bool TUniDBWriter::WritePendingRow(int64_t row) {
  TUniConnection* c = Connection();
  if (!c || !c->Connected()) throw EWriterFailure("The database writer has no connection");
  if (!FRowQuery) {
    FRowQuery = std::make_unique<TUniQuery>(c);
    FRowQuery->Options().QueryRecCount = false;
    FRowQuery->SetSQL(FSqlCreator->GetInsertSql());
  }
  // A row no statement could carry is the executor's to reject, unsent.
  if (!BindPendingRow(*FRowQuery)) return false;
  if (FReplaceWay != TReplaceWay::DeleteWithFirstRow && !FTruncateRefused) {
    std::string refusal;
    TVerdict verdict = TVerdict::Taken;
    if (FReplaceWay == TReplaceWay::TryThenTruncate)
      verdict = TryOnTable(refusal);
    else if (FReplaceWay == TReplaceWay::TryOnCopyThenTruncate)
      verdict = TryOnCopy(refusal);
    if (verdict == TVerdict::Refused) RejectPendingRow(row, refusal);
    if (verdict == TVerdict::NoTry) {
      FReplaceWay = TReplaceWay::DeleteWithFirstRow;
    } else if (Truncate()) {
      DropCopy();
      FEmptyPending = false;
      return false;
    }
    // Truncate refused: the old rows are deleted with the row.
    BindPendingRow(*FRowQuery);
  }
  return WriteWithDelete(row);
}

TUniDBWriter::TVerdict TUniDBWriter::TryOnTable(std::string& refusal) {
  TUniConnection& c = *Connection();
  // Nothing of this work was written yet: a transaction the executor opened
  // holds nothing; it ends here, as truncate would end it.
  if (c.InTransaction()) c.Commit();
  // The value the server would give the row moves its auto-increment
  // counter on even when undone: the try takes the one below the counter
  // (the old row that holds it, if any, is replaced in the try).
  std::optional<int64_t> insertId;
  const TDestTableInfo* table = DestFacts();
  if (table && table->AutoIncrement) {
    int64_t next = 0;
    try {
      TUniQuery q(&c);
      q.SetSQL("select AUTO_INCREMENT from information_schema.TABLES where TABLE_SCHEMA = :s and TABLE_NAME = :t");
      q.ParamByName("s").SetAsString(table->Schema);
      q.ParamByName("t").SetAsString(table->Table);
      q.Open();
      if (!q.Eof() && !q.Fields(0).IsNull()) next = StrToInt64Def(q.Fields(0).AsString(), 0);
      q.Close();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("TUniDBWriter: the auto-increment counter cannot be read: ") + e.what());
    }
    if (next <= 1) return TVerdict::NoTry;
    insertId = next - 1;
  }
  if (!FTryQuery && !FTryInsert) {
    // The load's statement, made a REPLACE: the old rows that collide with
    // the row on any unique key are out of its way. A server that will not
    // prepare it (no DELETE privilege) has the row tried as it is inserted.
    FTryQuery = std::make_unique<TUniQuery>(&c);
    FTryQuery->Options().QueryRecCount = false;
    FTryQuery->SetSQL("replace" + FSqlCreator->GetInsertSql().substr(std::string("insert").size()));
    try {
      FTryQuery->Prepare();
    } catch (const std::exception& e) {
      if (FailureOf(e).SessionLost)
        throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
      FTryQuery.reset();
      FTryInsert = true;
    }
  }
  const auto fail = [](const std::exception& e) {
    return EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
  };
  try {
    c.StartTransaction();
  } catch (const std::exception& e) {
    throw fail(e);
  }
  const auto run = [&](TUniQuery& q) {
    if (insertId) c.ExecSQL("set insert_id = " + IntToStr(*insertId));
    BindPendingRow(q);
    RunPrepared(q);
  };
  TVerdict verdict = TVerdict::Taken;
  try {
    run(FTryInsert ? *FRowQuery : *FTryQuery);
  } catch (const std::exception& e) {
    const TUniFailure& failure = FailureOf(e);
    if (failure.SessionLost) throw fail(e);
    if (failure.Conflict || failure.Waited || UniErrorKindOf(e) == TUniErrorKind::DuplicateKey ||
        ErrorCodeOf(e) == kRowIsReferenced) {
      // Not the row's fault: others wrote meanwhile or held a lock, or an
      // old row is in the way that could not be put out of it (one about
      // to be removed, or one a row of the table itself references). The
      // row's own write will tell.
      verdict = TVerdict::Undecided;
    } else {
      verdict = TVerdict::Refused;
      refusal = e.what();
    }
  }
  try {
    c.Rollback();
    if (insertId) c.ExecSQL("set insert_id = 0");
  } catch (const std::exception& e) {
    // A session that cannot undo its try cannot go on writing either.
    throw fail(e);
  }
  return verdict;
}

TUniDBWriter::TVerdict TUniDBWriter::TryOnCopy(std::string& refusal) {
  if (FNoCopy) return TVerdict::Taken;
  TUniConnection& c = *Connection();
  const std::string table = FSqlCreator->GetFullTableName();
  if (FCopyName.empty()) {
    const std::string name = FSqlCreator->DBHelper().GetFullTableName(TableStruct()->Schema, kCopyTable);
    try {
      c.ExecSQL("create temporary table " + name + " like " + table);
    } catch (const std::exception& e) {
      // Without a copy nothing can be tried: the table is emptied as the
      // first row is ready.
      FNoCopy = true;
      FReplaceWay = TReplaceWay::EmptyFirst;
      TLog::GetLogger()->Debug(std::string("TUniDBWriter: Replace tries no row: ") + e.what());
      return TVerdict::Taken;
    }
    FCopyName = name;
    // The load's statement, into the copy.
    std::string sql = FSqlCreator->GetInsertSql();
    sql.replace(0, ("insert into " + table).size(), "insert into " + FCopyName);
    FTryQuery = std::make_unique<TUniQuery>(&c);
    FTryQuery->Options().QueryRecCount = false;
    FTryQuery->SetSQL(sql);
  }
  try {
    BindPendingRow(*FTryQuery);
    RunPrepared(*FTryQuery);
  } catch (const std::exception& e) {
    if (FailureOf(e).SessionLost)
      throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
    // The server names the copy where it means the table.
    refusal = StringReplace(e.what(), FSqlCreator->QuoteName(kCopyTable), FSqlCreator->QuoteName(TableStruct()->TableName),
                            true);
    return TVerdict::Refused;
  }
  // Taken: the copy goes once the table is emptied.
  return TVerdict::Taken;
}

namespace {

// The first value of a query on connection, as text; nullopt for NULL.
std::optional<std::string> ScalarOf(TUniConnection& connection, const std::string& sql) {
  TUniQuery q(&connection);
  q.SetSQL(sql);
  q.Open();
  std::optional<std::string> value;
  if (!q.Eof() && !q.Fields(0).IsNull()) value = q.Fields(0).AsString();
  q.Close();
  return value;
}

// A whole number written as the server writes one, or nullopt.
std::optional<int64_t> WholeNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const int64_t n = StrToInt64Def(*text, 0);
  if (IntToStr(n) != *text) return std::nullopt;
  return n;
}

}  // namespace

int64_t TUniDBWriter::CountHeld() {
  TUniConnection& c = *Connection();
  const std::string table = FSqlCreator->GetFullTableName();
  try {
    if (const std::optional<int64_t> n = CountHeldInRanges()) return *n;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TUniDBWriter: the rows are counted at once: ") + e.what());
  }
  try {
    return WholeNumber(ScalarOf(c, "select count(*) from " + table)).value_or(-1);
  } catch (const std::exception&) {
    return -1;  // the emptying says what is wrong, if anything
  }
}

std::optional<int64_t> TUniDBWriter::CountHeldInRanges() {
  TUniConnection& c = *Connection();
  const std::string table = FSqlCreator->GetFullTableName();
  // One count reads the whole table on one thread of the server: where
  // the table is larger than the server's buffer pool that is most of
  // what a Replace takes beyond its load. A table with a key whose first
  // column holds whole numbers over a wide range is counted in ranges of
  // it side by side, each on a session of its own.
  constexpr int kParts = 4;
  constexpr int64_t kWideRange = 200000;
  const TDestTableInfo* facts = DestFacts();
  if (facts && facts->Known && !facts->Temporary && !facts->UniqueKeys.empty() && c.ProviderKind() == TDBKind::MySQL) {
    const std::string column = FSqlCreator->QuoteName(facts->UniqueKeys.front().front());
    TUniQuery q(&c);
    q.SetSQL("select min(" + column + "), max(" + column + ") from " + table);
    q.Open();
    std::optional<std::string> low, high;
    if (!q.Eof() && !q.Fields(0).IsNull() && !q.Fields(1).IsNull()) {
      low = q.Fields(0).AsString();
      high = q.Fields(1).AsString();
    }
    q.Close();
    const std::optional<int64_t> lo = WholeNumber(low), hi = WholeNumber(high);
    if (lo && hi && *hi / kParts - *lo / kParts >= kWideRange / kParts) {
      // The ranges cover every number, the first from below and the last
      // upwards, so that each row is counted once whatever it holds.
      const auto bound = [&](int i) {
        return IntToStr(static_cast<int64_t>(*lo + static_cast<__int128>(*hi - static_cast<__int128>(*lo)) * i / kParts));
      };
      std::vector<std::string> where;
      for (int i = 0; i < kParts; ++i) {
        const std::string from = column + " >= " + bound(i);
        const std::string to = i + 1 < kParts ? column + " < " + bound(i + 1) : std::string();
        where.push_back(i == 0 ? to + " or " + column + " is null" : to.empty() ? from : from + " and " + to);
      }
      std::vector<TUniConnection> sessions(kParts);
      for (TUniConnection& session : sessions) c.OpenTwin(session, TUniSessionSettings{});
      std::vector<int64_t> counts(kParts, -1);
      {
        std::vector<std::jthread> workers;
        for (int i = 0; i < kParts; ++i)
          workers.emplace_back([&, i] {
            TUniConnection::TLease lease(sessions[i]);
            try {
              counts[i] = WholeNumber(ScalarOf(sessions[i], "select count(*) from " + table + " where " + where[i]))
                              .value_or(-1);
            } catch (const std::exception&) {
              counts[i] = -1;
            }
          });
      }
      int64_t sum = 0;
      for (int64_t n : counts) sum = n < 0 || sum < 0 ? -1 : sum + n;
      if (sum >= 0) return sum;
    }
  }
  return std::nullopt;
}

bool TUniDBWriter::Truncate() {
  TUniConnection& c = *Connection();
  if (c.InTransaction()) c.Commit();
  // What the table held, for the log: truncate does not say.
  const int64_t held = CountHeld();
  try {
    c.ExecSQL(FSqlCreator->GetTruncateSql());
  } catch (const std::exception& e) {
    // Refused (a privilege, foreign keys): the rows are deleted instead.
    FTruncateRefused = true;
    FTruncateError = e.what();
    FTruncateCode = ErrorCodeOf(e);
    return false;
  }
  TellRemoved(held);
  return true;
}

void TUniDBWriter::CheckDeleteReachesNoOtherTable() {
  const TDestTableInfo* table = DestFacts();
  if (!table) return;
  const std::string name = FSqlCreator->GetFullTableName();
  const std::string head = "Replace: the table " + name + " was left as it was. ";
  if (table->ReferencesUnread)
    throw EWriterFailure(head + "Its rows would have to be deleted, and the foreign keys of other tables that name it "
                                "cannot be read: what the delete would do to their rows is not known.");
  std::string reached;
  bool others = false;
  for (const TDestTableInfo::TReference& r : table->ReferencedBy) {
    if (r.Self) continue;
    others = true;
    const std::string rule = UpperCase(Trim(r.DeleteRule));
    if (rule != "CASCADE" && rule != "SET NULL" && rule != "SET DEFAULT") continue;
    reached += (reached.empty() ? "" : ", ") + r.Table + " (ON DELETE " + rule + ")";
  }
  if (!reached.empty())
    throw EWriterFailure(head + "Truncate is refused for a table that other tables reference, and deleting its rows "
                                "would also delete or change rows of those tables: " + reached + ".");
  if (FTruncateRefused && FTruncateCode == kTruncateReferenced && !others)
    throw EWriterFailure(head + "Truncate was refused for a table that another table references (" + FTruncateError +
                         "), and that table's foreign key is not shown to the logon's user: what deleting the rows "
                         "would do to its rows is not known.");
}

bool TUniDBWriter::OpenDelete() {
  TUniConnection& c = *Connection();
  CheckDeleteReachesNoOtherTable();
  if (c.InTransaction()) c.Commit();
  try {
    c.StartTransaction();
    FRemoved = c.ExecSQL(FSqlCreator->GetDeleteSql());
  } catch (const std::exception& e) {
    try {
      if (c.InTransaction()) c.Rollback();
    } catch (const std::exception&) {
    }
    const std::string message = e.what();
    if (c.ProviderKind() == TDBKind::DBF && message.find("Cannot open file") != std::string::npos) return false;
    throw EWriterFailure(FSqlCreator->GetDeleteSql() + "\r\n" + message);
  }
  FDeleteOpen = true;
  return true;
}

bool TUniDBWriter::WriteWithDelete(int64_t row) {
  TUniConnection& c = *Connection();
  if (!FDeleteOpen) {
    if (!OpenDelete()) {
      FEmptyPending = false;
      return false;
    }
    const TDestTableInfo* table = DestFacts();
    if (table && table->Known && !table->FactsUnread && !table->Transactional) {
      // An engine that cannot undo deleted the rows for good: the table is
      // emptied, and the row is written as any other.
      c.Commit();
      FDeleteOpen = false;
      FEmptyPending = false;
      TellRemoved(FRemoved);
      return false;
    }
  }
  try {
    RunPrepared(*FRowQuery);
  } catch (const std::exception& e) {
    if (FailureOf(e).SessionLost) {
      FDeleteOpen = false;
      throw EWriterFailure(std::string("The table could not be emptied for Replace: ") + e.what());
    }
    // Refused. The delete stays, for the next row, unless the failure ended
    // its transaction: the old rows are back then. Either way the row was
    // written once, as any load writes it, and is not written again.
    bool open = false;
    try {
      open = c.ServerInTransaction();
    } catch (const std::exception&) {
    }
    if (!open) AbandonPending();
    RejectPendingRow(row, e.what());
  }
  try {
    c.Commit();
  } catch (const std::exception& e) {
    AbandonPending();
    if (FailureOf(e).SessionLost)
      throw EWriterFailure("The answer to the commit that emptied the table for Replace, with its first row, was lost: " +
                           std::string(e.what()));
    RejectPendingRow(row, std::string("The row was not committed: ") + e.what());
  }
  FDeleteOpen = false;
  FEmptyPending = false;
  TellRemoved(FRemoved);
  return true;
}

void TUniDBWriter::EmptyNow() {
  if (FReplaceWay != TReplaceWay::DeleteWithFirstRow && !FTruncateRefused && Truncate()) {
    DropCopy();
    FEmptyPending = false;
    return;
  }
  FEmptyPending = false;
  if (!FDeleteOpen && !OpenDelete()) return;
  try {
    Connection()->Commit();
  } catch (const std::exception& e) {
    AbandonPending();
    throw EWriterFailure(FSqlCreator->GetDeleteSql() + "\r\n" + e.what());
  }
  FDeleteOpen = false;
  TellRemoved(FRemoved);
}

void TUniDBWriter::AbandonPending() noexcept {
  if (FDeleteOpen) {
    FDeleteOpen = false;
    try {
      if (TUniConnection* c = Connection()) c->Rollback();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("TUniDBWriter: the delete for Replace was not rolled back: ") + e.what());
    }
  }
  DropCopy();
}

void TUniDBWriter::DropCopy() noexcept {
  if (FCopyName.empty()) return;
  FTryQuery.reset();
  try {
    if (TUniConnection* c = Connection()) c->ExecSQL("drop temporary table if exists " + FCopyName);
  } catch (const std::exception&) {
    // it goes with the session
  }
  FCopyName.clear();
}

void TUniDBWriter::EndEmptySource() {
  if (FEmptyPending) EmptyNow();
}

std::string TUniDBWriter::ReplacedTableState() {
  if (!FEmptied) return {};
  const std::string table = FSqlCreator->GetFullTableName();
  const auto count = [&table](TUniConnection& c) {
    return WholeNumber(ScalarOf(c, "select count(*) from " + table)).value_or(-1);
  };
  int64_t n = -1;
  std::string why;
  TUniConnection* c = Connection();
  try {
    if (c && c->Connected()) n = count(*c);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (n < 0 && c && c->ProviderKind() == TDBKind::MySQL) {
    // The writer's session is lost: another one counts.
    try {
      TUniConnection twin;
      c->OpenTwin(twin, TUniSessionSettings{});
      n = count(twin);
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (n < 0) return "Replace: how many rows the table " + table + " holds now could not be counted: " + why;
  return "Replace: the table " + table + " now holds " + IntToStr(n) + (n == 1 ? " row." : " rows.");
}

void TUniDBWriter::BeforeWork() {
  AbandonPending();
  FRowIndex = 0;
  FCancelled = false;
  FEmptyPending = false;
  FEmptied = false;
  FTruncateRefused = false;
  FTruncateError.clear();
  FTruncateCode = 0;
  FRowQuery.reset();
  FTryQuery.reset();
  FTryInsert = false;
  FNoCopy = false;
  FNotice.clear();
  if (GetFieldNames().Empty()) throw Exception("FieldNames is not init.");
  BeforeWorkHook();
  if (FCancelled) return;
  // "Replace" empties the table when the first row is ready to be written
  // (or the source turns out empty), never before: a load that writes no
  // row leaves the table as it was.
  FEmptyPending = LoadTypeOf(GetLoadType()) == TLoadType::Replace;
  BeforeExecutorHook();
  try {
    if (!FForcedWriteMethod)
      ChooseWriteMethod();
    else
      FWriteMethod = FForcedWriteMethod;
    FExecutor = MakeExecutor();
    FExecutor->SetSqlCreator(FSqlCreator.get());
    FExecutor->SetFieldNames(&GetFieldNames());
    FExecutor->SetConnection(FQuery.get());
    // The executor asks through the writer, whose hooks the run sets and
    // clears item by item: an executor that outlives the run (a stopped
    // run ends without AfterWork) asks no run that is gone.
    FExecutor->SetErrorAllowance([this]() -> int64_t { return ErrorAllowance() ? ErrorAllowance()() : -1; });
    FExecutor->SetPerhapsCommittedReceiver(
        [this](const std::vector<int64_t>& rows, const std::vector<std::string>& texts, const std::string& reason,
               const std::string& transaction) { return TellPerhapsCommitted(rows, texts, reason, transaction); });
    FExecutor->SetNoticeOutput([this](const std::string& line, bool error) { Notice(line, error); });
    FExecutor->SetWaitCheck([this] { return WaitCheck() && WaitCheck()(); });
    FExecutor->SetRowNumbering([this](int64_t row) { return RowNumbering() ? RowNumbering()(row) : row; });
    FExecutor->SetCommitDecider(&FDecider);
    ConfigureExecutor(*FExecutor);
    FExecutor->BeforeWork();
    if (FEmptyPending) {
      FReplaceWay = ReplaceWayFor(DestFacts(), GetFieldNames());
      static const char* const kWayNames[] = {"try then truncate", "try on a copy then truncate", "empty first",
                                              "delete with the first row"};
      TLog::GetLogger()->Debug(std::string("TUniDBWriter.Replace: ") + kWayNames[static_cast<int>(FReplaceWay)]);
    }
  } catch (...) {
    // No work follows: what the hook changed is undone now.
    FExecutor.reset();
    FDecider.End();
    AfterWorkHook();
    throw;
  }
}

void TUniDBWriter::AfterWork() {
  // No row was taken: the table keeps its rows.
  AbandonPending();
  int64_t perhaps = 0;
  std::string perhapsText;
  if (FExecutor) {
    try {
      FExecutor->AfterWork();
    } catch (...) {
      FExecutor.reset();
      FDecider.End();
      AfterWorkHook();
      throw;
    }
    perhaps = FExecutor->UntoldPerhapsCommittedRows();
    perhapsText = FExecutor->UntoldPerhapsCommittedText();
    FExecutor.reset();
  }
  FDecider.End();
  AfterWorkHook();
  // Rows whose outcome is unknown and that no one took are neither counted
  // as rejected nor reported as written: the work has not ended well, and
  // the failure names them.
  if (perhaps > 0)
    throw EWriterFailure(IntToStr(perhaps) + (perhaps == 1 ? " row was" : " rows were") +
                         " sent with a commit whose answer was lost, and whether they are in the table could not be "
                         "found out:\r\n" + perhapsText);
}

void TUniDBWriter::NewRow() {
  CheckExecutor().NewRow();
  if (FEmptyPending) {
    const size_t n = static_cast<size_t>(GetFieldCount());
    FPendingValues.assign(n, std::string());
    FPendingGiven.assign(n, 0);
  }
}

void TUniDBWriter::SetValue(int i, std::string_view value) {
  CheckExecutor().SetValue(FRowIndex, i, value);
  if (FEmptyPending && i >= 0 && static_cast<size_t>(i) < FPendingValues.size()) {
    FPendingValues[static_cast<size_t>(i)].assign(value.data(), value.size());
    FPendingGiven[static_cast<size_t>(i)] = 1;
  }
}

void TUniDBWriter::Write() {
  // The row is handed over even when the write fails: the next row gets the
  // next number.
  const int64_t row = FRowIndex++;
  TDBWriteExecutor& executor = CheckExecutor();
  if (FEmptyPending && WritePendingRow(row)) return;
  executor.Write(row);
}

void TUniDBWriter::FlushBatch() {
  CheckExecutor().Flush();
  FRowIndex = 0;
}

bool TUniDBWriter::IsBatchWriter() {
  return FWriteMethod != TWriteMethod::OneByOne && FWriteMethod != TWriteMethod::SimpleUpsert;
}

std::string TUniDBWriter::TakeNotice() {
  std::string notice = std::exchange(FNotice, std::string());
  const int64_t n = FExecutor ? FExecutor->TakeUnmatchedRowCount() : 0;
  if (n == 0) return notice;
  if (!notice.empty()) notice += "\r\n";
  return notice + IntToStr(n) + (n == 1 ? " row" : " rows") + " matched no row of the table " +
         FSqlCreator->GetFullTableName() + " by the update key and changed nothing.";
}

std::string TUniDBWriter::GetDescription() { return "To Table: " + FSqlCreator->GetFullTableName(); }
