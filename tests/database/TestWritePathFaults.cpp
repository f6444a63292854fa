// The MySQL writer's session pool when the network fails under it: the
// writer's logon goes through the tests' TCP proxy, so the further sessions
// the pool opens (twins of the logon) go through it too, and the proxy's
// rules lose a commit's answer, hold it back past the read timeout or cut a
// session before its commit. What reaches the table is checked through an
// independent client; the rejected rows, the counts and the log lines
// through the writer's own answers. Beside them: how many sessions a
// destination gets, a load inside the caller's transaction, a logon
// closed in the middle of a load, and repeated keys on 3 sessions and on 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "DatabaseTestConnection.h"
#include "TestFileLock.h"
#include "TestTcpProxy.h"
#include "UCommitDecider.h"
#include "UProcessInfo.h"
#include "UUniTwoPhase.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UDestTableInfo.h"
#include "ULoaderExecutor.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniQuery.h"
#include "UWriterFailure.h"
#include "WriterTestRuns.h"

namespace {

using WriterTestRuns::BadLine;
using WriterTestRuns::NumberedRows;
using WriterTestRuns::TLogLines;
using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

// Drives a batch writer the way the record loop does (see WriterTestRuns);
// ErrorText is every write error text, in the order raised.
TRunResult RunRows(TDataWriter& w, const TRows& rows, bool beginAndEnd = true, bool flush = true) {
  WriterTestRuns::TRunWay way;
  way.BeginAndEnd = beginAndEnd;
  way.Flush = flush;
  way.EveryErrorText = true;
  return WriterTestRuns::RunRows(w, rows, way);
}


// A scratch database, the database kinds' date parsers, the log's lines,
// and a MySQL writer for one table on a logon of the test's choice: the
// fixture's direct connection, or one through a TCP proxy in front of the
// server.
class WritePathFaults : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FDb = std::make_unique<TScratchMySQL>("wpf", ServerPort());
    FLog = std::make_unique<TLogLines>();
  }
  void TearDown() override {
    FWriter.reset();
    FProxied.reset();
    FProxy.reset();
    FLog.reset();
    // A transaction of the test's left prepared (its session partitioned
    // away) would hold the scratch tables' metadata lock: it goes first.
    if (FDb) RollBackProgramsPrepared();
    FDb.reset();
  }

  // Rolls back this process's prepared transactions once no session holds
  // them (a few seconds at most).
  void RollBackProgramsPrepared() {
    for (int i = 0; i < 50 && !ProgramsPrepared().empty(); ++i) {
      const std::string ids = ProgramsPrepared();
      for (size_t at = 0, end; (end = ids.find(' ', at)) != std::string::npos; at = end + 1) {
        try {
          Check().Exec("xa rollback '" + ids.substr(at, end - at) + "'");
        } catch (const std::exception&) {
          // still its session's
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The server the test writes to: the tests' own, unless a test's
  // fixture says another.
  virtual int ServerPort() const { return TTestDb::Port(); }
  TTestMariaDb& Check() { return FDb->Checker(); }
  TUniConnection& Conn() { return FDb->Connection(); }
  std::string Scalar(const std::string& sql) { return Check().Scalar(sql); }
  std::string T(const std::string& table) { return "`" + FDb->Database() + "`.`" + table + "`"; }

  // The writer's logon through a new proxy: the proxy's connection 1,
  // waiting readTimeout seconds for an answer.
  // greetingShift: the proxy gives every session a number of its own (see
  // TTestTcpProxy::ShiftGreetingNumbers).
  TUniConnection& ProxiedLogon(int64_t readTimeout = TUniTimeouts().ReadSeconds, uint32_t greetingShift = 0) {
    FProxy = std::make_unique<TTestTcpProxy>(TTestDb::Host(), ServerPort());
    FProxy->ShiftGreetingNumbers(greetingShift);
    FProxied = std::make_unique<TUniConnection>();
    TScratchMySQL::Configure(*FProxied);
    FProxied->SetServer("127.0.0.1");
    FProxied->SetPort(FProxy->Port());
    FProxied->SetDatabase(FDb->Database());
    TUniTimeouts timeouts;
    timeouts.ReadSeconds = readTimeout;
    FProxied->SetTimeouts(timeouts);
    FProxied->Connect();
    EXPECT_EQ(FProxy->Connections(), 1);
    return *FProxied;
  }

  // The writer, made through the factory, for table as the user names it
  // (perhaps back-quoted) on logon, with the columns and types of the table
  // plain as logon sees it.
  TUniDBWriter& Writer(TUniConnection& logon, const std::string& table, const std::string& method, int sessions,
                       const std::string& plain = "") {
    const std::string name = plain.empty() ? table : plain;
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = table;
    FStruct->LoadType = "Append";
    WriterTestRuns::ReadTableColumns(*FStruct, logon, Check(), FDb->Database(), name);
    FWriter = WriterTestRuns::FactoryWriter(logon);
    EXPECT_NE(dynamic_cast<TMysqlWriter*>(FWriter.get()), nullptr);
    FWriter->SetTableStruct(FStruct.get());
    FWriter->SetWriteMethod(WriteMethodOf(method));
    EXPECT_TRUE(WriteMethodOf(method)) << method;
    FWriter->SetWriteSessions(sessions);
    return *FWriter;
  }

  int SessionCount(TUniDBWriter& w) {
    if (auto* b = dynamic_cast<TBatchOperateExecutor*>(w.Executor())) return b->SessionCount();
    if (auto* l = dynamic_cast<TLoaderExecutor*>(w.Executor())) return l->SessionCount();
    ADD_FAILURE() << "the executor is neither batch_operate nor loader: "
                  << (w.WriteMethod() ? WriteMethodText(*w.WriteMethod()) : std::string("(none)"));
    return -1;
  }

  // Re-opens the writer's executor as on a server that keeps no prepared
  // transaction (a cluster node): a lost commit answer is then decided by
  // looking the rows up, where that is exact.
  void WithoutTwoPhase(TUniDBWriter& w) { WriterTestRuns::AsOnANodeWithoutTwoPhase(w, FPlainTable); }

  // Counts every KILL statement a session through the proxy sends: the
  // lost commit's handling ends no session (behind a proxy that spreads
  // sessions over servers a thread id names another client's session).
  int WatchKills() {
    return FProxy->AddRule(TProxyConnections::Any(), TProxyTrigger::Query("KILL"), TProxyFault::HoldCommand(0), true);
  }

  // The ids of this process's transactions that the server lists as
  // prepared, each followed by a blank (other tests' processes may write
  // beside it).
  std::string ProgramsPrepared() {
    const std::string mine =
        "tabulon." + TTransactionName::HostPart(HostName()) + "." + IntToStr(CurrentProcessId()) + ".";
    std::string ids;
    for (const auto& row : Check().Query("xa recover"))
      if (row[3] && row[3]->starts_with(mine)) ids += *row[3] + " ";
    return ids;
  }

  // Table t holds the rows of NumberedRows(n), each once.
  void ExpectEveryRowOnce(const std::string& table, int n) {
    EXPECT_EQ(Scalar("select count(*) from " + T(table)), IntToStr(n));
    EXPECT_EQ(Scalar("select count(distinct id) from " + T(table)), IntToStr(n));
    EXPECT_EQ(Scalar("select concat(min(id), '..', max(id)) from " + T(table)), "0.." + IntToStr(n - 1));
    EXPECT_EQ(Scalar("select count(*) from " + T(table) + " where name <> concat('n', id) or name is null"), "0");
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::unique_ptr<TScratchMySQL> FDb;
  std::unique_ptr<TLogLines> FLog;
  std::unique_ptr<TTestTcpProxy> FProxy;
  std::unique_ptr<TUniConnection> FProxied;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
  TDestTableInfo FPlainTable;
};

// A commit of a further session whose answer does not come back: lost on
// the way, or held back longer than the session waits for an answer.
struct TLostAnswerCase {
  const char* Name;
  int64_t ReadTimeout;  // the logon's
  TProxyFault Fault;
};

class LostAnswer : public WritePathFaults, public ::testing::WithParamInterface<TLostAnswerCase> {};

std::string LostAnswerName(const ::testing::TestParamInfo<TLostAnswerCase>& info) { return info.param.Name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, LostAnswer,
    ::testing::Values(TLostAnswerCase{"Cut", TUniTimeouts().ReadSeconds, TProxyFault::CutAfterServerAnswers()},
                      TLostAnswerCase{"HeldPastTheReadTimeout", 2, TProxyFault::HoldAnswer(5000)}),
    LostAnswerName);

TEST_P(LostAnswer, AKeyedBatchIsLookedUpAndCountedWrittenOnce) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
  TUniConnection& logon = ProxiedLogon(GetParam().ReadTimeout);
  const int rule =
      FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Query("COMMIT"), GetParam().Fault);
  const int kills = WatchKills();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  const auto start = std::chrono::steady_clock::now();
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 3);
  // The logon's, the one that ends statements on Stop, and two more.
  EXPECT_EQ(FProxy->Connections(), 4);
  const TRows rows = NumberedRows(6000);
  const TRunResult r = RunRows(w, rows, false);
  EXPECT_EQ(w.Executor()->PerhapsCommittedRows(), 0);
  const std::string batch = IntToStr(w.Executor()->TransactionRows());
  EXPECT_NO_THROW(w.AfterWork());
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(r.BadText, "");
  EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors.front();
  ExpectEveryRowOnce("t", 6000);
  EXPECT_EQ(FLog->Count("Write session 2 was lost"), 1) << FLog->Text();
  // The lost batch was looked up by its key, and found whole.
  EXPECT_EQ(FLog->Count("the server's answer to a commit was lost"), 1) << FLog->Text();
  EXPECT_EQ(FLog->Count(batch + " of its " + batch + " rows are in the table"), 1) << FLog->Text();
  EXPECT_EQ(FLog->Count("Perhaps committed"), 0) << FLog->Text();
  EXPECT_EQ(FProxy->Fired(kills), 0);
  // A held answer is given up after the read timeout, not waited for.
  if (GetParam().Fault.Kind == TProxyFault::TKind::HoldAnswer) {
    EXPECT_LT(took, std::chrono::milliseconds(GetParam().Fault.HoldMs)) << FLog->Text();
  }
  EXPECT_EQ(ProgramsPrepared(), "");
}

namespace {

// A two-phase commit of a further session that is cut: its prepare or its
// commit, before the server receives it or after the server answered.
struct TLostPhaseCase {
  const char* Name;
  const char* Statement;  // the statement cut
  TProxyFault Fault;
  bool Stored;  // whether the server had committed or prepared the transaction
};

class LostPhase : public WritePathFaults, public ::testing::WithParamInterface<TLostPhaseCase> {};

std::string LostPhaseName(const ::testing::TestParamInfo<TLostPhaseCase>& info) { return info.param.Name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, LostPhase,
    ::testing::Values(TLostPhaseCase{"PrepareCutBeforeTheServer", "XA PREPARE", TProxyFault::CutBeforeForward(), false},
                      TLostPhaseCase{"PrepareCutAfterTheServer", "XA PREPARE", TProxyFault::CutAfterServerAnswers(), true},
                      TLostPhaseCase{"CommitCutBeforeTheServer", "XA COMMIT", TProxyFault::CutBeforeForward(), true},
                      TLostPhaseCase{"CommitCutAfterTheServer", "XA COMMIT", TProxyFault::CutAfterServerAnswers(), true}),
    LostPhaseName);

// Without a key no look-up can tell what became of a batch or portion whose
// commit answer was lost: the server's prepared transactions do. Every row
// is stored once, none is rejected or left undecided, and no session is
// ended from outside.
TEST_P(LostPhase, AKeylessTableGetsEveryRowOnce) {
  constexpr int kRows = 20000;
  for (const std::string method : {"batch_operate", "loader"}) {
    SCOPED_TRACE(method);
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int, name varchar(20)) engine=InnoDB");
    FWriter.reset();
    FLog = std::make_unique<TLogLines>();
    TUniConnection& logon = ProxiedLogon();
    const int rule = FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Query(GetParam().Statement),
                                     GetParam().Fault);
    const int kills = WatchKills();
    TTestMariaDb bystander;  // another client's session
    TUniDBWriter& w = Writer(logon, "t", method, 3);
    w.BeforeWork();
    ASSERT_EQ(SessionCount(w), 3);
    const TRunResult r = RunRows(w, NumberedRows(kRows), false);
    EXPECT_EQ(w.Executor()->PerhapsCommittedRows(), 0);
    EXPECT_NO_THROW(w.AfterWork());
    EXPECT_EQ(FProxy->Fired(rule), 1);
    EXPECT_EQ(r.ErrorRows, 0);
    EXPECT_EQ(r.BadText, "");
    EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors.front();
    ExpectEveryRowOnce("t", kRows);
    EXPECT_EQ(FLog->Count("Write session 2 was lost"), 1) << FLog->Text();
    EXPECT_EQ(FLog->Count(GetParam().Stored ? "the server committed its transaction."
                                            : "the server did not commit its transaction: its rows are written again."),
              1)
        << FLog->Text();
    EXPECT_EQ(FLog->Count("Perhaps committed"), 0) << FLog->Text();
    EXPECT_EQ(FProxy->Fired(kills), 0);
    EXPECT_EQ(bystander.Scalar("select 1"), "1");
    // No transaction of the program is left prepared on the server.
    EXPECT_EQ(ProgramsPrepared(), "");
    // No transaction of the load is left holding the table's rows (a
    // prepared one nobody decided would): a read that waits for no lock.
    EXPECT_NO_THROW(Scalar("select count(*) from " + T("t") + " lock in share mode nowait"));
    FWriter.reset();
    FProxied.reset();
    FProxy.reset();
  }
}

namespace {

// A table whose key the server stores otherwise than it was sent (a
// trigger, a FLOAT that rounds), on a server that keeps no prepared
// transaction (or, TwoPhase, on one that does), with the commit of one
// transaction cut: the second session's first, or where the table is
// written on one session (a trigger), the logon's own first.
struct TStoredKeyCase {
  const char* Name;
  const char* Create;  // %s: the table; columns k (the key) and name
  const char* Trigger;  // %s: the table; or null
  std::string (*Key)(int row);
  bool TwoPhase;
  bool CutAfter;  // after the server committed (else before it received the commit)
  bool Decided;   // the look-up (or the prepared transaction) can tell
};

std::string FloatKey(int row) { return IntToStr(row) + ".1"; }
// An auto-increment key every row gives as 0: the server numbers the rows.
std::string ZeroKey(int) { return "0"; }
constexpr const char* kAutoIncrementTable =
    "create table %s (k int auto_increment primary key, name varchar(20)) engine=InnoDB";
// Lower case: the trigger stores it in upper case, and the binary key
// tells the two apart.
std::string LowerKey(int row) { return "k" + IntToStr(row); }

constexpr const char* kBinaryKeyTable =
    "create table %s (k varbinary(20) primary key, name varchar(20)) engine=InnoDB";
constexpr const char* kUpperKeyTrigger =
    "create trigger %s_k before insert on %s for each row set new.k = upper(convert(new.k using latin1))";

class StoredKey : public WritePathFaults, public ::testing::WithParamInterface<TStoredKeyCase> {};

std::string StoredKeyName(const ::testing::TestParamInfo<TStoredKeyCase>& info) { return info.param.Name; }


}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, StoredKey,
    ::testing::Values(
        TStoredKeyCase{"FloatCutAfter", "create table %s (k float primary key, name varchar(20)) engine=InnoDB",
                       nullptr, FloatKey, false, true, true},
        TStoredKeyCase{"FloatCutBefore", "create table %s (k float primary key, name varchar(20)) engine=InnoDB",
                       nullptr, FloatKey, false, false, true},
        TStoredKeyCase{"TriggerCutAfter", kBinaryKeyTable, kUpperKeyTrigger, LowerKey, false, true, false},
        TStoredKeyCase{"TriggerCutBefore", kBinaryKeyTable, kUpperKeyTrigger, LowerKey, false, false, false},
        TStoredKeyCase{"TriggerTwoPhaseCutAfter", kBinaryKeyTable, kUpperKeyTrigger, LowerKey, true, true, true},
        TStoredKeyCase{"TriggerTwoPhaseCutBefore", kBinaryKeyTable, kUpperKeyTrigger, LowerKey, true, false, true},
        // The keys sent (0) are not the keys stored: no look-up decides.
        TStoredKeyCase{"AutoIncrementZeroCutAfter", kAutoIncrementTable, nullptr, ZeroKey, false, true, false},
        TStoredKeyCase{"AutoIncrementZeroCutBefore", kAutoIncrementTable, nullptr, ZeroKey, false, false, false},
        TStoredKeyCase{"AutoIncrementZeroTwoPhaseCutAfter", kAutoIncrementTable, nullptr, ZeroKey, true, true, true},
        TStoredKeyCase{"AutoIncrementZeroTwoPhaseCutBefore", kAutoIncrementTable, nullptr, ZeroKey, true, false,
                       true}),
    StoredKeyName);

// The look-up compares the values as the table stored them, and decides
// only where that is exact: no row is written twice (in the table and
// rejected as a duplicate); rows it cannot decide are named perhaps
// committed, neither written again nor rejected, and the run fails. A lost
// session (the logon's too) is replaced and the run goes on.
TEST_P(StoredKey, ALostCommitWritesNoRowTwice) {
  constexpr int kRows = 20000;
  const TStoredKeyCase& c = GetParam();
  Check().Exec(StringReplace(c.Create, "%s", T("t"), true));
  if (c.Trigger) Check().Exec("use `" + FDb->Database() + "`");
  if (c.Trigger) Check().Exec(StringReplace(c.Trigger, "%s", "t", true));
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  w.BeforeWork();
  if (!c.TwoPhase) WithoutTwoPhase(w);
  // A table with triggers is written on the logon's session alone.
  const int sessions = c.Trigger ? 1 : 3;
  ASSERT_EQ(w.Executor()->WritePlan().Sessions, sessions);
  ASSERT_EQ(SessionCount(w), sessions);
  // Alone, the logon's session (the proxy's connection 1) commits the
  // first transaction first; else the second session's first commit is
  // the second transaction's.
  const int rule = FProxy->AddRule(sessions == 1 ? TProxyConnections::Only(1) : TProxyConnections::From(2),
                                   TProxyTrigger::Query(c.TwoPhase ? "XA COMMIT" : "COMMIT"),
                                   c.CutAfter ? TProxyFault::CutAfterServerAnswers() : TProxyFault::CutBeforeForward());
  const int kills = WatchKills();
  TRows rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({c.Key(i), "n" + IntToStr(i)});
  const TRunResult r = RunRows(w, rows, false);
  const int64_t batch = w.Executor()->TransactionRows();
  const int64_t cut = sessions == 1 ? 0 : batch;  // the cut transaction's first row
  const int64_t perhaps = w.Executor()->PerhapsCommittedRows();
  const std::string perhapsText = w.Executor()->UntoldPerhapsCommittedText();
  bool failed = false;
  try {
    w.AfterWork();
  } catch (const std::exception& e) {
    failed = true;
    EXPECT_FALSE(c.Decided) << e.what();
  }
  EXPECT_EQ(failed, !c.Decided);
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(FProxy->Fired(kills), 0);
  const std::string lost = "Write session " + IntToStr(sessions == 1 ? 1 : 2);
  EXPECT_EQ(FLog->Count(lost + " was lost"), 1) << FLog->Text();
  EXPECT_EQ(FLog->Count(lost + " was opened again."), 1) << FLog->Text();
  EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 500);
  EXPECT_EQ(r.BadText.substr(0, 300), "");
  ASSERT_GT(batch, 0);
  ASSERT_LT(cut + batch, kRows);
  EXPECT_EQ(perhaps, c.Decided ? 0 : batch);
  if (!c.Decided) {
    // The rows named are the cut transaction's.
    auto named = [&](int64_t row) {
      std::string line = BadLine(rows[static_cast<size_t>(row)]);
      if (line.ends_with("\r\n")) line.resize(line.size() - 2);
      return perhapsText.find("Perhaps committed: " + line + "\r\n") != std::string::npos;
    };
    EXPECT_TRUE(named(cut)) << perhapsText.substr(0, 300);
    EXPECT_TRUE(named(cut + batch - 1)) << perhapsText.substr(0, 300);
    EXPECT_FALSE(named(cut + batch)) << perhapsText.substr(0, 300);
  }
  // Committed, or not: then written again where it was decided.
  const int64_t stored = c.CutAfter || c.Decided ? kRows : kRows - batch;
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(stored));
  EXPECT_EQ(Scalar("select count(distinct name) from " + T("t")), IntToStr(stored));
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where cast(substr(name, 2) as unsigned) between " +
                   IntToStr(cut) + " and " + IntToStr(cut + batch - 1)),
            IntToStr(stored == kRows ? batch : 0));
  if (c.Trigger) {
    // Every key as the trigger stored it.
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where k = concat('K', substr(name, 2))"), IntToStr(stored));
  }
  if (!c.TwoPhase && c.Decided) {
    EXPECT_EQ(FLog->Count(IntToStr(batch) + " of its " + IntToStr(batch) + " rows are in the table"), c.CutAfter ? 1 : 0)
        << FLog->Text();
  }
  EXPECT_EQ(ProgramsPrepared(), "");
}

TEST_F(WritePathFaults, ASessionLostBeforeItsCommitHasItsBatchWrittenOnTheOthers) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 3);
  EXPECT_EQ(FProxy->Connections(), 4);
  // Counted from now: the lock wait setting, the transaction's start, then
  // the first execution of the batch's rows.
  const int rule =
      FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Command(3), TProxyFault::CutBeforeForward());
  const TRunResult r = RunRows(w, NumberedRows(6000), false);
  EXPECT_EQ(w.Executor()->PerhapsCommittedRows(), 0);
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(r.BadText, "");
  EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors.front();
  ExpectEveryRowOnce("t", 6000);
  // The rule fires on whichever further session gets there first.
  EXPECT_EQ(FLog->Count("was lost"), 1) << FLog->Text();
  EXPECT_EQ(FLog->Count("Write session 2 was lost") + FLog->Count("Write session 3 was lost"), 1) << FLog->Text();
}

namespace {

// A setting of the logon's session that changes what a row becomes, and a
// column whose stored value shows it: filled by the server (a default, an
// auto-increment) or from the value the rows give.
struct TLogonSettingCase {
  const char* Name;
  const char* Assignment;  // set on the logon's session
  const char* Probe;       // the definition of column p
  const char* Given;       // the rows' value of p; null: the writer leaves p out
  const char* Stored;      // what is compared of each stored row: an expression over p
  const char* Expected;    // its value on every row the logon's session writes
};

class LogonSetting : public WritePathFaults, public ::testing::WithParamInterface<TLogonSettingCase> {};

std::string LogonSettingName(const ::testing::TestParamInfo<TLogonSettingCase>& info) { return info.param.Name; }

}  // namespace

// The tests' server keeps no binary log: there the rows keep the session's
// replication settings in a default (a row of a session that logs nothing,
// or logs it as another server's, would reach no replica, or other ones).
INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, LogonSetting,
    ::testing::Values(
        TLogonSettingCase{"TimeZone", "time_zone = '+05:00'", "p timestamp null", "2024-06-01 12:00:00",
                          "unix_timestamp(p)", "1717225200"},
        TLogonSettingCase{"AutoIncrementIncrement", "auto_increment_increment = 7",
                          "p int not null auto_increment unique", nullptr, "p % 7", "1"},
        TLogonSettingCase{"AutoIncrementOffset", "auto_increment_increment = 7, auto_increment_offset = 3",
                          "p int not null auto_increment unique", nullptr, "p % 7", "3"},
        TLogonSettingCase{"CheckConstraintChecks", "check_constraint_checks = 0", "p int check (p > 0)", "-1", "p",
                          "-1"},
        TLogonSettingCase{"LcTimeNames", "lc_time_names = 'de_DE'",
                          "p varchar(20) default (date_format('2024-03-05', '%M'))", nullptr, "p", "März"},
        TLogonSettingCase{"DefaultWeekFormat", "default_week_format = 1", "p int default (week('2024-01-01'))",
                          nullptr, "p", "1"},
        TLogonSettingCase{"Timestamp", "timestamp = 1000000000.5", "p datetime(6) default current_timestamp(6)",
                          nullptr, "unix_timestamp(p)", "1000000000.500000"},
        TLogonSettingCase{"SqlLogBin", "sql_log_bin = 0", "p int default (@@session.sql_log_bin)", nullptr, "p",
                          "0"},
        TLogonSettingCase{"BinlogFormat", "binlog_format = 'ROW'", "p varchar(10) default (@@session.binlog_format)",
                          nullptr, "p", "ROW"},
        TLogonSettingCase{"SkipReplication", "skip_replication = 1", "p int default (@@session.skip_replication)",
                          nullptr, "p", "1"},
        TLogonSettingCase{"GtidDomainId", "gtid_domain_id = 7", "p int default (@@session.gtid_domain_id)", nullptr,
                          "p", "7"},
        TLogonSettingCase{"ServerId", "server_id = 4242", "p int default (@@session.server_id)", nullptr, "p",
                          "4242"}),
    LogonSettingName);

// Rows written on 2 sessions, the further one cut before its first batch
// reaches the server and opened again, are stored as the logon's session
// alone stores them with the same setting. Three transactions' rows: the
// second goes to the further session.
TEST_P(LogonSetting, ARowOnAReopenedSessionIsStoredAsOnTheLogonsAlone) {
  const TLogonSettingCase& c = GetParam();
  for (const char* table : {"alone", "cut"})
    Check().Exec("create table " + T(table) + " (id int primary key, name varchar(20), " + c.Probe +
                 ") engine=InnoDB");
  TUniConnection& logon = ProxiedLogon();
  logon.ExecSQL(std::string("set session ") + c.Assignment);
  TRows rows = NumberedRows(2 * TBatchOperateExecutor::TransactionRowsFor(1000) + 1000);
  if (c.Given)
    for (TRow& row : rows) row.push_back(c.Given);
  auto load = [&](const char* table, int sessions) {
    TUniDBWriter& w = Writer(logon, table, "batch_operate", sessions);
    if (!c.Given) FStruct->FieldNames.Delete(FStruct->FieldNames.IndexOf("p"));
    return RunRows(w, rows);
  };
  // Each stored row's id and compared value, as a derived table (id, v).
  auto stored = [&](const char* table) {
    return "(select id, " + std::string(c.Stored) + " as v from " + T(table) + ")";
  };

  const TRunResult alone = load("alone", 1);
  // The logon's, and the one that ends statements on Stop.
  EXPECT_EQ(FProxy->Connections(), 2);
  const int cut =
      FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Execution(1), TProxyFault::CutBeforeForward());
  const TRunResult reopened = load("cut", 2);
  EXPECT_EQ(FProxy->Fired(cut), 1);
  EXPECT_EQ(FLog->Count("Write session 2 was opened again"), 1) << FLog->Text();

  // The setting shows on the logon's own rows.
  const int64_t all = static_cast<int64_t>(rows.size());
  EXPECT_EQ(Scalar("select count(*) from " + stored("alone") + " a where v = '" + c.Expected + "'"), IntToStr(all));
  EXPECT_EQ(alone.ErrorRows, 0);
  // The same rows, each with the same value.
  EXPECT_EQ(reopened.ErrorRows, alone.ErrorRows);
  EXPECT_EQ(Scalar("select count(*) from " + T("cut")), Scalar("select count(*) from " + T("alone")));
  EXPECT_EQ(Scalar("select ifnull(left(group_concat(concat(c.id, ': ', ifnull(c.v, 'NULL'), ' against ', "
                   "ifnull(a.v, 'none')) order by c.id separator '; '), 300), '') from " +
                   stored("cut") + " c left join " + stored("alone") + " a on a.id = c.id where not (c.v <=> a.v)"),
            "");
}

// How many sessions a destination gets, and the rows all arrive.
TEST_F(WritePathFaults, SessionsFollowTheDestination) {
  struct TCase {
    const char* Name;
    const char* Create;  // %s: the table
    bool OnLogon;        // created by the logon's session (a temporary table)
    std::string WriterName;
    int Wanted;
    int Expected;
  };
  const std::vector<TCase> cases = {
      {"plain name", "create table %s (id int primary key, name varchar(20)) engine=InnoDB", false, "t", 3, 3},
      {"back-quoted name", "create table %s (id int primary key, name varchar(20)) engine=InnoDB", false, "`t`", 3, 3},
      {"MyISAM", "create table %s (id int primary key, name varchar(20)) engine=MyISAM", false, "t", 3, 1},
      {"MyISAM, its comment naming InnoDB",
       "create table %s (id int primary key, name varchar(20)) engine=MyISAM comment='legacy: move to ENGINE=InnoDB "
       "in May'",
       false, "t", 3, 1},
      {"MEMORY, its comment naming InnoDB",
       "create table %s (id int primary key, name varchar(20)) engine=MEMORY comment='legacy: move to ENGINE=InnoDB "
       "in May'",
       false, "t", 3, 1},
      {"temporary", "create temporary table %s (id int primary key, name varchar(20)) engine=InnoDB", true, "t", 3,
       1},
      {"one wanted", "create table %s (id int primary key, name varchar(20)) engine=InnoDB", false, "t", 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    Conn().ExecSQL("drop temporary table if exists t");
    Check().Exec("drop table if exists " + T("t"));
    if (c.OnLogon)
      Conn().ExecSQL(StringReplace(c.Create, "%s", "t", true));
    else
      Check().Exec(StringReplace(c.Create, "%s", T("t"), true));
    TUniDBWriter& w = Writer(Conn(), c.WriterName, "batch_operate", c.Wanted, "t");
    w.BeforeWork();
    EXPECT_EQ(SessionCount(w), c.Expected);
    const TRunResult r = RunRows(w, NumberedRows(2500), false);
    w.AfterWork();
    EXPECT_EQ(r.ErrorRows, 0);
    EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors.front();
    TUniQuery q(&Conn());
    q.SetSQL("select count(*), count(distinct id), sum(name = concat('n', id)) from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString() + " " + q.Fields(1).AsString() + " " + q.Fields(2).AsString(),
              "2500 2500 2500");
    q.Close();
  }
  Conn().ExecSQL("drop temporary table if exists t");
}

// A table is written as its engine is, whatever its comment says: a
// MyISAM or MEMORY table whose comment names InnoDB cannot undo a failed
// statement, so the writer writes it one row at a time. Among 6,000 rows
// into a keyless one, the rows its CHECK refuses are rejected and every
// other row is stored once.
TEST_F(WritePathFaults, ATableIsWrittenAsItsEngineNotItsCommentSays) {
  for (const std::string engine : {"MyISAM", "MEMORY"}) {
    SCOPED_TRACE(engine);
    FWriter.reset();
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int, name varchar(20), constraint named check (name like 'n%')) "
                 "engine=" + engine + " comment='legacy: move to ENGINE=InnoDB in May'");
    TUniDBWriter& w = Writer(Conn(), "t", "batch_operate", 3);
    w.SetWriteMethod(std::nullopt);  // the writer's own choice
    w.BeforeWork();
    EXPECT_EQ(w.WriteMethod(), TWriteMethod::OneByOne);
    EXPECT_EQ(w.Executor()->WritePlan().Sessions, 1);
    TRows rows = NumberedRows(6000);
    const std::vector<int64_t> refused = {7, 1500, 1501, 4999, 5999};
    for (int64_t at : refused) rows[static_cast<size_t>(at)][1] = "refused";
    const TRunResult r = RunRows(w, rows, false);
    w.AfterWork();
    // Row by row, a refused row's own Write raises.
    EXPECT_EQ(WriterTestRuns::RowsNotTaken(r, rows.size()), refused) << r.ErrorText.substr(0, 1000);
    EXPECT_EQ(r.ErrorRows, 5);
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), "5995");
    EXPECT_EQ(Scalar("select count(distinct id) from " + T("t")), "5995");
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id in (7, 1500, 1501, 4999, 5999)"), "0");
  }
}

// A load on a connection that holds a transaction open is refused before
// any row is written: its batches would commit (or undo) the caller's work
// with their own. The caller's transaction stays as it was, whether the
// caller began it through the connection or with a statement.
TEST_F(WritePathFaults, ALoadInTheCallersTransactionIsRefusedAndLeavesItAsItWas) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(5)) engine=InnoDB");
  for (const bool byStatement : {false, true}) {
    SCOPED_TRACE(byStatement ? "begun by a statement" : "begun through the connection");
    if (byStatement)
      Conn().ExecSQL("start transaction");
    else
      Conn().StartTransaction();
    Conn().ExecSQL("insert into t values (-1, 'own')");
    TUniDBWriter& w = Writer(Conn(), "t", "batch_operate", 3);
    const std::string error = ErrorOf([&] { w.BeforeWork(); });
    EXPECT_NE(error.find("holds a transaction open"), std::string::npos) << error;
    EXPECT_TRUE(Conn().ServerInTransaction());
    {
      TUniQuery q(&Conn());
      q.SetSQL("select count(*), sum(id = -1 and name = 'own') from t");
      q.Open();
      EXPECT_EQ(q.Fields(0).AsString() + " " + q.Fields(1).AsString(), "1 1");
      q.Close();
    }
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), "0");  // nothing committed
    FWriter.reset();
    if (byStatement)
      Conn().ExecSQL("rollback");
    else
      Conn().Rollback();
    EXPECT_FALSE(Conn().ServerInTransaction());
  }
}

// What the writer sets on the logon's session for its batches (a short
// lock wait while they run side by side) does not outlive the work: the
// logon's own value is back after a load, after a second one, after one
// whose rows are refused and written again one by one, and after one given
// up halfway.
TEST_F(WritePathFaults, TheLogonsLockWaitIsItsOwnAfterEveryLoad) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(5)) engine=InnoDB");
  Conn().ExecSQL("set session innodb_lock_wait_timeout = 30");
  auto lockWait = [&] {
    TUniQuery q(&Conn());
    q.SetSQL("select @@session.innodb_lock_wait_timeout");
    q.Open();
    const std::string v = q.Fields(0).AsString();
    q.Close();
    return v;
  };
  auto rowsFrom = [](int first, int n) {
    TRows rows;
    for (int i = first; i < first + n; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i % 1000)});
    return rows;
  };
  TRows refused = rowsFrom(10000, 3000);
  refused[100][0] = "10001";    // repeats an earlier row
  refused[2000][0] = "0";       // repeats a row of the first load
  struct TCase {
    const char* Name;
    TRows Rows;
    bool Finish;  // the work ends as it should (else the writer is dropped halfway)
  };
  const std::vector<TCase> cases = {
      {"a load", rowsFrom(0, 3000), true},
      {"a second load", rowsFrom(3000, 3000), true},
      {"rows refused", refused, true},
      {"given up halfway", rowsFrom(20000, 2500), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TUniDBWriter& w = Writer(Conn(), "t", "batch_operate", 3);
    w.BeforeWork();
    EXPECT_EQ(SessionCount(w), 3);
    RunRows(w, c.Rows, false, c.Finish);
    if (c.Finish) w.AfterWork();
    FWriter.reset();
    EXPECT_EQ(lockWait(), "30");
    EXPECT_FALSE(Conn().ServerInTransaction());
  }
}

// The logon's connection closed while a load runs: the next write or flush
// fails with a clear error. A row the writer took is in the table or comes
// back rejected (from a write, the flush or the end of the work), never
// both, never neither.
TEST_F(WritePathFaults, ALogonClosedInTheMiddleOfALoadFailsTheNextCall) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
  const TRows rows = NumberedRows(3000);
  TUniDBWriter& w = Writer(Conn(), "t", "batch_operate", 3);
  w.BeforeWork();
  // Two batches sealed, the third one filled half.
  const TRows first(rows.begin(), rows.begin() + 2500);
  const TRows rest(rows.begin() + 2500, rows.end());
  const TRunResult before = RunRows(w, first, false, false);
  EXPECT_EQ(before.ErrorRows, 0);
  ASSERT_EQ(before.Taken.size(), first.size());
  Conn().Disconnect();
  const TRunResult after = RunRows(w, rest, false, true);
  ASSERT_FALSE(after.WriteErrors.empty()) << "neither a write nor the flush failed";
  // The rows that could not be written say why.
  EXPECT_NE(after.ErrorText.find("The connection was closed"), std::string::npos) << after.ErrorText.substr(0, 500);
  std::set<int64_t> rejected(after.Rejected.begin(), after.Rejected.end());
  const std::string end = ErrorOf([&] {
    try {
      w.AfterWork();
    } catch (const ERowsRejected& e) {
      rejected.insert(e.Rows().begin(), e.Rows().end());
      throw;
    }
  });
  std::set<int64_t> inTable;
  for (const auto& row : Check().Query("select id from " + T("t"))) inTable.insert(StrToInt64Def(*row[0], -1));
  std::vector<int64_t> taken;  // the writer numbers them on from the first row
  for (size_t k : before.Taken) taken.push_back(static_cast<int64_t>(k));
  for (size_t k : after.Taken) taken.push_back(static_cast<int64_t>(first.size() + k));
  std::string lost, twice;
  int64_t lostCount = 0;
  for (int64_t n : taken) {
    const bool written = inTable.count(n) > 0, refused = rejected.count(n) > 0;
    if (!written && !refused) {
      lost += " " + IntToStr(n);
      ++lostCount;
    }
    if (written && refused) twice += " " + IntToStr(n);
  }
  for (int64_t n : rejected)
    if (inTable.count(n) && std::find(taken.begin(), taken.end(), n) == taken.end()) twice += " " + IntToStr(n);
  EXPECT_EQ(lost.substr(0, 200), "") << "taken rows neither in the table nor rejected: " << lostCount
                                     << "; the end of the work said: " << end << "\nlog:\n"
                                     << FLog->Text().substr(0, 3000);
  EXPECT_EQ(twice.substr(0, 200), "") << "rows both in the table and rejected";
  FWriter.reset();
}

TEST_F(WritePathFaults, RepeatedKeysAreRejectedAlikeOnThreeSessionsAndOnOne) {
  TRows rows = NumberedRows(3000);
  for (int i = 0; i < 3000; ++i) {
    if (i % 100 == 50) rows[static_cast<size_t>(i)][0] = IntToStr(i - 37);
    if (i % 100 == 80) rows[static_cast<size_t>(i)][0] = IntToStr(i >= 1500 ? i - 1499 : i - 77);
  }
  std::vector<int64_t> expectedRejected;
  std::string expectedBad;
  std::map<std::string, std::string> expectedTable;  // id: name, first occurrences
  for (int i = 0; i < 3000; ++i) {
    const TRow& row = rows[static_cast<size_t>(i)];
    if (!expectedTable.emplace(*row[0], *row[1]).second) {
      expectedRejected.push_back(i);
      expectedBad += BadLine(row);
    }
  }
  ASSERT_EQ(expectedRejected.size(), 60u);

  struct TOutcome {
    TRunResult Run;
    std::vector<std::vector<std::optional<std::string>>> Table;
  };
  std::vector<TOutcome> outcomes;
  for (const int sessions : {3, 1}) {
    SCOPED_TRACE(IntToStr(sessions) + " sessions");
    const std::string table = "t" + IntToStr(sessions);
    Check().Exec("create table " + T(table) + " (id int primary key, name varchar(20)) engine=InnoDB");
    TUniDBWriter& w = Writer(Conn(), table, "batch_operate", sessions);
    w.BeforeWork();
    EXPECT_EQ(SessionCount(w), sessions);
    TOutcome o;
    o.Run = RunRows(w, rows, false);
    w.AfterWork();
    o.Table = Check().Query("select id, name from " + T(table) + " order by id");
    const TRunResult& r = o.Run;
    EXPECT_EQ(r.ErrorRows, 60);
    EXPECT_EQ(r.Rejected, expectedRejected);
    EXPECT_EQ(r.BadText, expectedBad);
    // The write errors: one entry "At: n, ..." per rejected row, up to 50.
    std::vector<int64_t> numbers;
    std::vector<std::string> entries;
    for (size_t at = 0; (at = r.ErrorText.find("At: ", at)) != std::string::npos; at += 4) {
      if (at > 0 && r.ErrorText[at - 1] != '\n') continue;
      numbers.push_back(StrToInt64Def(r.ErrorText.substr(at + 4, r.ErrorText.find(',', at) - at - 4), -1));
      const size_t next = r.ErrorText.find("\nAt: ", at);
      entries.push_back(r.ErrorText.substr(at, next == std::string::npos ? std::string::npos : next - at));
    }
    EXPECT_EQ(numbers, std::vector<int64_t>(expectedRejected.begin(), expectedRejected.begin() + 50));
    for (const std::string& e : entries) EXPECT_NE(e.find("Duplicate entry"), std::string::npos) << e;
    ASSERT_EQ(o.Table.size(), expectedTable.size());
    for (const auto& row : o.Table) EXPECT_EQ(expectedTable[*row[0]], *row[1]) << *row[0];
    outcomes.push_back(std::move(o));
  }
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].Run.Rejected, outcomes[1].Run.Rejected);
  EXPECT_EQ(outcomes[0].Run.BadText, outcomes[1].Run.BadText);
  EXPECT_EQ(outcomes[0].Table, outcomes[1].Table);
  EXPECT_EQ(StringReplace(outcomes[0].Run.ErrorText, "`t3`", "`t1`", true), outcomes[1].Run.ErrorText);
}

// An account the server gives few connections: the connection that ends
// statements on Stop is opened first, the pool writes on the sessions it
// got, says once that the others could not be opened, and every row
// arrives.
TEST_F(WritePathFaults, AServerThatRefusesFurtherSessionsLeavesThePoolWithTheOnesItGave) {
  struct TCase {
    int Limit;
    int Sessions;
    const char* Refused;
    const char* WrittenOn;
  };
  for (const TCase& c : {TCase{3, 2, "Write session 3 of 3 could not be opened", "the rows are written on 2 sessions."},
                         TCase{2, 1, "Write session 2 of 3 could not be opened", "the rows are written on 1 session."}}) {
    SCOPED_TRACE(IntToStr(c.Limit) + " connections");
    FWriter.reset();
    FLog = std::make_unique<TLogLines>();
    Check().Exec("drop user if exists 'lim'@'%'");
    Check().Exec("CREATE USER 'lim'@'%' IDENTIFIED BY 'pw' WITH MAX_USER_CONNECTIONS " + IntToStr(c.Limit));
    const TOnExit dropUser([this] { Check().Exec("drop user if exists 'lim'@'%'"); });
    Check().Exec("grant all on `" + FDb->Database() + "`.* to 'lim'@'%'");
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
    TUniConnection logon;
    TScratchMySQL::Configure(logon);
    logon.SetUsername("lim");
    logon.SetPassword("pw");
    logon.SetDatabase(FDb->Database());
    logon.Connect();
    const TOnExit releaseWriter([this] { FWriter.reset(); });  // before the logon goes
    TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
    w.BeforeWork();
    auto* executor = dynamic_cast<TBatchOperateExecutor*>(w.Executor());
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(executor->SessionCount(), c.Sessions);
    const TRunResult r = RunRows(w, NumberedRows(5000), false);
    EXPECT_NO_THROW(w.AfterWork());
    EXPECT_EQ(r.ErrorRows, 0);
    EXPECT_EQ(r.BadText, "");
    EXPECT_TRUE(r.Rejected.empty());
    EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors.front();
    ExpectEveryRowOnce("t", 5000);
    EXPECT_EQ(FLog->Count("could not be opened"), 1) << FLog->Text();
    EXPECT_EQ(FLog->Count(c.Refused), 1) << FLog->Text();
    EXPECT_EQ(FLog->Count(c.WrittenOn), 1) << FLog->Text();
  }
}

// The rows held in batches (batch_operate) or collected for the next
// portion (loader) keep to the buffer bound even where the packet limit
// would let a batch grow far larger: 3000 rows of about 4 KB each.
TEST_F(WritePathFaults, TheBytesHeldInBatchesKeepToTheBufferBoundWhateverThePacketLimit) {
  constexpr int64_t kBuffer = 4LL << 20, kPacket = 512LL << 20;
  constexpr int kRows = 3000, kSessions = 3;
  constexpr size_t kText = 4000;
  const int64_t rowBytes = static_cast<int64_t>(kText);  // no row binds fewer
  TRows rows;
  for (int i = 0; i < kRows; ++i)
    rows.push_back({IntToStr(i), IntToStr(i) + ":" + std::string(kText, static_cast<char>('a' + i % 26))});
  for (const std::string method : {"batch_operate", "loader"}) {
    SCOPED_TRACE(method);
    FWriter.reset();
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int primary key, name varchar(4100)) engine=InnoDB");
    TUniDBWriter& w = Writer(Conn(), "t", method, kSessions);
    w.BeforeWork();
    TDBWriteExecutor& e = *w.Executor();
    e.SetPacketLimit(kPacket);
    e.SetBufferBytes(kBuffer);
    auto* batch = dynamic_cast<TBatchOperateExecutor*>(&e);
    auto* loader = dynamic_cast<TLoaderExecutor*>(&e);
    ASSERT_TRUE(batch || loader);
    EXPECT_EQ(SessionCount(w), kSessions);
    // The bytes the buffered rows may take: the whole bound for the
    // batches (a slot per session, the one being filled and the rows
    // written again share it), a portion's share for the loader's rows.
    int64_t bound = kBuffer;
    if (batch) {
      EXPECT_LE(batch->ByteLimit(), kBuffer / (batch->SessionCount() + 1));
      // A value is held three times: in the arrays, in the record list and
      // in the statement being sent.
      EXPECT_EQ(batch->ByteLimit(), kBuffer / (3 * (kSessions + 2)));
    } else {
      bound = kBuffer / (kSessions + 1);
    }
    int64_t most = 0;
    std::vector<std::string> errors;
    for (const TRow& row : rows) {
      try {
        w.NewRow();
        w.SetValue(0, *row[0]);
        w.SetValue(1, *row[1]);
        w.Write();
      } catch (const std::exception& ex) {
        errors.push_back(ex.what());
      }
      most = std::max(most, batch ? batch->BufferedRows() : loader->BufferedRows());
    }
    try {
      w.FlushBatch();
    } catch (const std::exception& ex) {
      errors.push_back(ex.what());
    }
    const int64_t portions = loader ? loader->PortionCount() : 0;
    EXPECT_NO_THROW(w.AfterWork());
    EXPECT_TRUE(errors.empty()) << errors.front().substr(0, 500);
    EXPECT_GT(most, 0);
    EXPECT_LE(most * rowBytes, bound + rowBytes) << most << " rows buffered";
    // Cut by bytes, not at 2000 rows.
    if (loader) {
      EXPECT_GE(portions, kRows * rowBytes / (bound + rowBytes)) << portions << " portions";
    }
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(kRows));
    EXPECT_EQ(Scalar("select count(*) from " + T("t") +
                     " where name = concat(id, ':', repeat(char(97 + id % 26 using utf8mb4), " +
                     IntToStr(static_cast<int64_t>(kText)) + "))"),
              IntToStr(kRows));
    FWriter.reset();
  }
}

// A statement that gets no answer within the logon's ReadTimeout (one of
// its rows waits for a lock another client holds: the parent row its
// foreign key names) fails its own rows only: the slow row is rejected with
// the timeout's message, every other row is stored, the sessions lost on
// the way are opened again (the logon's too), and the log tells each loss;
// on 3 sessions side by side and on 1.
TEST_F(WritePathFaults, AStatementPastTheReadTimeoutRejectsItsSlowRowAlone) {
  constexpr int kRows = 6000;
  constexpr size_t kSlow = 2500;
  Check().Exec("create table " + T("parent") + " (id int primary key) engine=InnoDB");
  Check().Exec("insert into " + T("parent") + " select seq from " + T("seq_0_to_" + IntToStr(kRows - 1)));
  for (const int sessions : {3, 1}) {
    SCOPED_TRACE(IntToStr(sessions) + " sessions");
    FWriter.reset();
    FLog = std::make_unique<TLogLines>();
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20), p int, foreign key (p) references " +
                 T("parent") + " (id)) engine=InnoDB");
    TUniConnection holder;
    TScratchMySQL::Configure(holder);
    holder.SetDatabase(FDb->Database());
    holder.Connect();
    holder.StartTransaction();
    holder.ExecSQL("select id from parent where id = " + IntToStr(static_cast<int64_t>(kSlow)) + " for update");
    TUniConnection& logon = ProxiedLogon(1);
    TRows rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i), IntToStr(i)});
    TUniDBWriter& w = Writer(logon, "t", "batch_operate", sessions);
    w.BeforeWork();
    EXPECT_EQ(SessionCount(w), sessions);
    ASSERT_TRUE(w.Executor()->WritePlan().RunAgain);
    const TRunResult r = RunRows(w, rows, false);
    EXPECT_NO_THROW(w.AfterWork());
    holder.Rollback();
    EXPECT_EQ(r.Rejected, (std::vector<int64_t>{static_cast<int64_t>(kSlow)})) << r.ErrorText.substr(0, 1000);
    EXPECT_EQ(r.ErrorRows, 1);
    EXPECT_EQ(r.BadText, BadLine(rows[kSlow]));
    EXPECT_NE(r.ErrorText.find("no answer in time"), std::string::npos) << r.ErrorText.substr(0, 1000);
    EXPECT_EQ(r.ErrorText.find("No write session is left"), std::string::npos) << r.ErrorText.substr(0, 1000);
    EXPECT_EQ(r.ErrorText.find("take the oldest batch's outcome first"), std::string::npos);
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(kRows - 1));
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id = 2500"), "0");
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where name <> concat('n', id) or p <> id"), "0");
    // Every session lost (a commit's answer may be lost too, on a busy
    // machine: it is decided) is opened again.
    const int lost = FLog->Count("was lost (") - FLog->Count("commit was lost (");
    EXPECT_GE(lost, 1) << FLog->Text();
    EXPECT_EQ(lost, FLog->Count("was opened again")) << FLog->Text();
    FWriter.reset();
    FProxied.reset();
    FProxy.reset();
  }
}

// Stop while a row waits for a lock another client holds: the statements
// that wait are ended within seconds (KILL QUERY, from a connection opened
// with the write sessions: at the account's connection limit one of them
// gives way to it), the rows not written are rejected, never counted as
// written, and every other row taken is stored once; the logon's lock wait
// is its own afterwards. Where the number the server knows a session by is
// not the one its connection got at logon (a proxy that answers the logon
// itself), no statement is ended (the number might name another client's
// session): the log says so, and the run ends when the wait does.
TEST_F(WritePathFaults, StopEndsTheStatementsThatWaitWithinSeconds) {
  struct TCase {
    const char* Name;
    int Sessions;
    int AccountLimit;   // the logon's account's connections at most (0: no limit)
    bool ProxyNumbers;  // a proxy gives the sessions numbers of its own
  };
  const TCase cases[] = {
      {"3 sessions", 3, 0, false},
      {"1 session", 1, 0, false},
      {"an account with no connection to spare", 3, 2, false},
      {"numbers given by a proxy", 3, 0, true},
  };
  Check().Exec("drop user if exists 'lim'@'%'");
  const TOnExit dropUser([this] { Check().Exec("drop user if exists 'lim'@'%'"); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    FProxied.reset();
    FProxy.reset();
    FLog = std::make_unique<TLogLines>();
    Check().Exec("drop table if exists " + T("t"));
    Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
    TUniConnection holder;
    TScratchMySQL::Configure(holder);
    holder.SetDatabase(FDb->Database());
    holder.Connect();
    holder.StartTransaction();
    holder.ExecSQL("insert into t values (2500, 'held')");
    TUniConnection limited;
    TUniConnection* logon = &Conn();
    if (c.AccountLimit > 0) {
      Check().Exec("drop user if exists 'lim'@'%'");
      Check().Exec("create user 'lim'@'%' identified by 'pw' with max_user_connections " + IntToStr(c.AccountLimit));
      Check().Exec("grant all on `" + FDb->Database() + "`.* to 'lim'@'%'");
      TScratchMySQL::Configure(limited);
      limited.SetUsername("lim");
      limited.SetPassword("pw");
      limited.SetDatabase(FDb->Database());
      limited.Connect();
      logon = &limited;
    } else if (c.ProxyNumbers) {
      logon = &ProxiedLogon(TUniTimeouts().ReadSeconds, 1000000);
    }
    const int kills = c.ProxyNumbers ? WatchKills() : 0;
    // Without an end from outside the statement waits 4 s for the lock.
    const int lockWait = c.ProxyNumbers ? 4 : 50;
    logon->ExecSQL("set session innodb_lock_wait_timeout = " + IntToStr(lockWait));
    const TOnExit releaseWriter([this] { FWriter.reset(); });  // before the logon goes
    TUniDBWriter& w = Writer(*logon, "t", "batch_operate", c.Sessions);
    const auto start = std::chrono::steady_clock::now();
    int asked = 0;
    // The record loop's pump: the user presses Stop a moment after the
    // wait began.
    w.SetWaitCheck([&] {
      ++asked;
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3500);
    });
    w.BeforeWork();
    EXPECT_EQ(SessionCount(w), c.AccountLimit == 2 ? 1 : c.Sessions);
    const TRows rows = NumberedRows(6000);
    TRunResult r = RunRows(w, rows, false);
    try {
      w.AfterWork();
    } catch (const ERowsRejected& e) {
      r.Rejected.insert(r.Rejected.end(), e.Rows().begin(), e.Rows().end());
      r.ErrorText += e.GetErrorText();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    FWriter.reset();
    EXPECT_GT(asked, 0);
    EXPECT_LT(took, std::chrono::seconds(12));
    holder.Rollback();
    std::set<int64_t> inTable;
    for (const auto& row : Check().Query("select id from " + T("t"))) inTable.insert(StrToInt64Def(*row[0], -1));
    const std::set<int64_t> rejected(r.Rejected.begin(), r.Rejected.end());
    EXPECT_EQ(rejected.size(), r.Rejected.size());
    EXPECT_TRUE(rejected.count(2500));
    EXPECT_FALSE(inTable.count(2500));
    for (int64_t n = 0; n < 6000; ++n)
      EXPECT_NE(inTable.count(n) > 0, rejected.count(n) > 0) << "row " << n;
    EXPECT_NE(r.ErrorText.find("the run was stopped"), std::string::npos) << r.ErrorText.substr(0, 1000);
    if (c.ProxyNumbers) {
      EXPECT_EQ(FProxy->Fired(kills), 0);
      EXPECT_GE(FLog->Count("something between answers for the server): the run ends when it does."), 1)
          << FLog->Text();
      EXPECT_GE(took, std::chrono::milliseconds(lockWait * 1000 - 500)) << "ended before the wait did";
    } else {
      EXPECT_EQ(FLog->Count("was not ended"), 0) << FLog->Text();
      EXPECT_LT(took, std::chrono::seconds(8));
    }
    if (c.AccountLimit == 2) {
      EXPECT_EQ(FLog->Count("The connection that ends statements on Stop could not be opened"), 0) << FLog->Text();
      EXPECT_EQ(FLog->Count("Write session 2 of 3 could not be opened"), 1) << FLog->Text();
    }
    TUniQuery q(logon);
    q.SetSQL("select @@session.innodb_lock_wait_timeout");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), IntToStr(lockWait));
    q.Close();
  }
}

// A destination that lives in the logon's session (a temporary table that
// hides a base table of the same name) goes with that session: once it is
// lost, no other session takes its place (it would write into the base
// table), the work fails, the rows not committed are rejected, and the rows
// committed to the temporary table before are named lost, each counted once.
TEST_F(WritePathFaults, ATemporaryTableLostWithItsSessionFailsTheWorkAndNamesItsRowsLost) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
  TUniConnection& logon = ProxiedLogon();
  logon.ExecSQL("create temporary table t (id int primary key, name varchar(20)) engine=InnoDB");
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 1);
  const int64_t batch = w.Executor()->TransactionRows();
  // The second transaction's commit is answered and the answer lost: the
  // first one's rows are in the temporary table by then.
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("COMMIT", 2),
                                   TProxyFault::CutAfterServerAnswers());
  const TRows rows = NumberedRows(static_cast<int>(4 * batch));
  TRunResult r = RunRows(w, rows, false);
  const std::string end = ErrorOf([&] {
    try {
      w.AfterWork();
    } catch (const ERowsRejected& e) {
      r.Rejected.insert(r.Rejected.end(), e.Rows().begin(), e.Rows().end());
      r.BadText += e.GetBadRowsText();
      throw;
    }
  });
  EXPECT_NE(end, "") << "the work ended well";
  EXPECT_EQ(FProxy->Fired(rule), 1);
  // The logon's and the one that ends statements on Stop: none took the
  // lost one's place.
  EXPECT_EQ(FProxy->Connections(), 2) << "a session took the lost one's place";
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "0") << "rows reached the base table";
  EXPECT_EQ(FLog->Count("was opened again"), 0) << FLog->Text();
  // Every row the writer took is rejected or named lost, once.
  const std::set<int64_t> rejected(r.Rejected.begin(), r.Rejected.end());
  EXPECT_EQ(rejected.size(), r.Rejected.size());
  for (size_t k : r.Taken) EXPECT_TRUE(rejected.count(static_cast<int64_t>(k))) << "row " << k << " counted written";
  // The first transaction's rows are named lost; the second one's, and the
  // rows after it, are rejected with their text.
  EXPECT_EQ(FLog->Count("the " + IntToStr(batch) + " rows written to it before are lost (records 0 to " +
                        IntToStr(batch - 1) + ")"),
            1)
      << FLog->Text();
  EXPECT_EQ(r.BadText.find(BadLine(rows[0])), std::string::npos);
  EXPECT_NE(r.BadText.find(BadLine(rows[static_cast<size_t>(batch)])), std::string::npos);
  EXPECT_NE(r.BadText.find(BadLine(rows[static_cast<size_t>(2 * batch - 1)])), std::string::npos);
}

namespace {

// The number of a process that ran on this host and is gone.
int64_t GoneProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

// The tests of the prepared transactions runs leave behind: on the second
// server, one at a time, since any load on a server ends those of runs that
// are gone, whoever's test ran it.
class PreparedLeftovers : public WritePathFaults {
protected:
  void SetUp() override {
    REQUIRE_TEST_SOLO_DB();
    FLock = std::make_unique<TTestFileLock>("solo-server");
    WritePathFaults::SetUp();
  }
  int ServerPort() const override { return TTestSoloDb::Port(); }
  std::unique_ptr<TTestFileLock> FLock;
};

// Prepared transactions that runs of the program left behind (killed
// between prepare and commit) are committed at the start of the next load
// and told in its log: those of runs that are gone only (this host's
// processes that ended, other hosts' runs whose lock no session holds).
// Those of runs that live, and other programs' transactions, stay.
TEST_F(PreparedLeftovers, PreparedTransactionsOfRunsThatAreGoneAreCommittedByTheNextLoad) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=InnoDB");
  const std::string host = TTransactionName::HostPart(HostName());
  ASSERT_NE(host, "elsewhere");
  struct TCase {
    const char* Name;
    std::string Xid;
    bool Ended;
  };
  const std::vector<TCase> cases = {
      {"this host, its process gone", "tabulon." + host + "." + IntToStr(GoneProcessId()) + ".0000000a.1", true},
      {"this host, its process running", "tabulon." + host + "." + IntToStr(::getppid()) + ".0000000b.1", false},
      {"another host, its run's lock held", "tabulon.elsewhere.4242.0000000c.1", false},
      {"another host, no lock held", "tabulon.elsewhere.4242.0000000d.1", true},
      {"another program's", "tabulon-like.xid.1", false},
  };
  // The run of the third case lives on: a session holds its lock.
  TTestMariaDb elsewhere(TTestDb::Host(), ServerPort());
  EXPECT_EQ(elsewhere.Scalar("select get_lock('tabulon.elsewhere.4242.0000000c', 0)"), "1");
  for (size_t i = 0; i < cases.size(); ++i) {
    // Prepared by a session that goes: the transaction stays, detached.
    TUniConnection left;
    Conn().OpenTwin(left);
    TUniTwoPhase twoPhase(left);
    twoPhase.Start(cases[i].Xid);
    left.ExecSQL("insert into t values (" + IntToStr(static_cast<int64_t>(i) + 1) + ", 'left')");
    twoPhase.Prepare(cases[i].Xid);
  }
  const TOnExit rollBack([&] {
    for (const TCase& c : cases) {
      try {
        Check().Exec("xa rollback '" + c.Xid + "'");
      } catch (const std::exception&) {
      }
    }
  });
  TUniDBWriter& w = Writer(Conn(), "t", "batch_operate", 1);
  TRows rows;
  for (int i = 100; i < 110; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i)});
  const TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.ErrorRows, 0);
  std::string prepared;
  for (const auto& row : Check().Query("xa recover")) prepared += *row[3] + " ";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(FLog->Count("the prepared transaction '" + cases[i].Xid + "' that a run of the program left"),
              cases[i].Ended ? 1 : 0)
        << FLog->Text();
    EXPECT_EQ(prepared.find(cases[i].Xid + " ") != std::string::npos, !cases[i].Ended) << prepared;
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id = " + IntToStr(static_cast<int64_t>(i) + 1)),
              cases[i].Ended ? "1" : "0");
  }
  EXPECT_EQ(FLog->Count("was committed: its rows are in the table."), 2) << FLog->Text();
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id >= 100"), "10");
}

// A prepared transaction whose session the server keeps after its client
// lost it (a network partition) cannot be decided while the server holds
// it: its rows are perhaps committed, named with the transaction that holds
// them, and the work fails. Once the server lets go of the session, the
// next load commits it, and every row is in the table once.
TEST_F(PreparedLeftovers, APreparedTransactionHeldByAPartitionedSessionIsCommittedByTheNextLoad) {
  constexpr int kRows = 20000;
  Check().Exec("create table " + T("t") + " (id int, name varchar(20)) engine=InnoDB");
  Check().Exec("create table " + T("u") + " (id int, name varchar(20)) engine=InnoDB");
  TUniConnection& logon = ProxiedLogon();
  const int rule =
      FProxy->AddRule(TProxyConnections::From(2), TProxyTrigger::Query("XA COMMIT"), TProxyFault::Partition());
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  TWriteSettings settings = w.WriteSettings();
  settings.DecideSeconds = 2;
  w.SetWriteSettings(settings);
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 3);
  ASSERT_TRUE(w.CommitDecider().TwoPhase());
  const TRunResult r = RunRows(w, NumberedRows(kRows), false);
  const int64_t batch = w.Executor()->TransactionRows();
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(w.Executor()->PerhapsCommittedRows(), batch);
  const std::string perhaps = w.Executor()->UntoldPerhapsCommittedText();
  EXPECT_NE(ErrorOf([&] { w.AfterWork(); }), "");
  const std::string held = ProgramsPrepared();
  ASSERT_NE(held, "");
  const std::string xid = held.substr(0, held.find(' '));
  EXPECT_EQ(held, xid + " ");
  EXPECT_NE(perhaps.find("the prepared transaction '" + xid + "' holds them"), std::string::npos)
      << perhaps.substr(0, 500);
  EXPECT_EQ(FLog->Count("its transaction '" + xid + "' is still held by the lost session after 2 seconds"), 1)
      << FLog->Text();
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(kRows - batch));
  // The partition ends: the server lets go of the session.
  FWriter.reset();
  FProxied.reset();
  FProxy.reset();
  // The next load, into another table, ends it.
  bool ended = false;
  for (int attempt = 0; attempt < 50 && !ended; ++attempt) {
    FLog = std::make_unique<TLogLines>();
    TUniDBWriter& next = Writer(Conn(), "u", "batch_operate", 1);
    const TRunResult n = RunRows(next, NumberedRows(10));
    EXPECT_EQ(n.ErrorRows, 0);
    ended = FLog->Count("the prepared transaction '" + xid + "' that a run of the program left") == 1;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(ProgramsPrepared(), "");
  ExpectEveryRowOnce("t", kRows);
}

// The loader writes a portion the server refused again row by row, through
// a row-by-row writer of its own: a commit of that writer whose fate the
// server cannot tell (its session is held past the time the decision
// waits) leaves its rows perhaps committed, told as the loader's own (never
// counted written), and the work fails naming them.
TEST_F(WritePathFaults, TheLoadersRowsWrittenAgainWhoseCommitCannotBeDecidedArePerhapsCommitted) {
  Check().Exec("create table " + T("t") +
               " (id int, name varchar(5), constraint not_120 check (id <> 120)) engine=InnoDB");
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "loader", 1);
  TWriteSettings settings = w.WriteSettings();
  settings.DecideSeconds = 2;
  w.SetWriteSettings(settings);
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 1);
  ASSERT_TRUE(w.CommitDecider().TwoPhase());
  // The portion is refused (its transaction rolled back), so the first
  // XA COMMIT of the logon's session is that of the rows written again (a
  // commit every 50 rows).
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("XA COMMIT"),
                                   TProxyFault::Partition());
  // Row 120 is skipped by the load, with a warning: the portion is written
  // again.
  const TRows rows = NumberedRows(300);
  const TRunResult r = RunRows(w, rows, false);
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(dynamic_cast<TLoaderExecutor&>(*w.Executor()).ReplayedPortionCount(), 1);
  EXPECT_EQ(w.Executor()->PerhapsCommittedRows(), 50) << FLog->Text();
  const std::string perhaps = w.Executor()->UntoldPerhapsCommittedText();
  EXPECT_NE(perhaps.find("Perhaps committed: " + BadLine(rows[0]).substr(0, 8)), std::string::npos)
      << perhaps.substr(0, 300);
  EXPECT_NE(perhaps.find("the prepared transaction 'tabulon."), std::string::npos) << perhaps.substr(0, 300);
  EXPECT_NE(ErrorOf([&] { w.AfterWork(); }), "");
  // The other rows went on a session that took the lost one's place: each
  // row but the refused one and those perhaps committed is in the table
  // once, and none is both in the table and rejected.
  EXPECT_EQ(r.Rejected, (std::vector<int64_t>{120}));
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id >= 50"), "249");
  EXPECT_EQ(Scalar("select count(distinct id) from " + T("t") + " where id >= 50"), "249");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id < 50"), "0");
}

namespace {

// A table with an AFTER INSERT trigger that counts its firings in a table
// no rollback reaches (MyISAM), written on the logon's session (through
// the proxy), and a cut of that session: a statement of rows the server ran
// whose answer is lost, or a prepare that never reaches the server.
struct TTriggerCutCase {
  const char* Name;
  TProxyTrigger Trigger;
  TProxyFault Fault;
  bool TwoPhase;
  int64_t FiredBeforeTheCut;  // rows of the cut transaction whose triggers fired, in parts of 750
};

class TriggerCut : public WritePathFaults, public ::testing::WithParamInterface<TTriggerCutCase> {};

std::string TriggerCutName(const ::testing::TestParamInfo<TTriggerCutCase>& info) { return info.param.Name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, TriggerCut,
    ::testing::Values(
        // The first transaction's second part ran on the server, and its
        // answer was lost: the session, and its transaction, went.
        TTriggerCutCase{"LostBeforeItsCommit", TProxyTrigger::Execution(2), TProxyFault::CutAfterServerAnswers(),
                        true, 1500},
        // The first transaction's prepare never reached the server: the
        // server did not commit it.
        TTriggerCutCase{"NotCommitted", TProxyTrigger::Query("XA PREPARE"), TProxyFault::CutBeforeForward(), true,
                        3000}),
    TriggerCutName);

// Rows that ran in a transaction the server ended, or did not commit, are
// never run again on a table with triggers: they are rejected with its
// message, and each trigger fired exactly once for each row that ran.
TEST_P(TriggerCut, RowsOfATransactionTheServerEndedAreNotRunAgain) {
  constexpr int kRows = 6000;
  const TTriggerCutCase& c = GetParam();
  Check().Exec("create table " + T("fired") + " (k int primary key, c int not null) engine=MyISAM");
  Check().Exec("insert into " + T("fired") + " values (1, 0)");
  Check().Exec("create table " + T("t") + " (id int, name varchar(20)) engine=InnoDB");
  Check().Exec("use `" + FDb->Database() + "`");
  Check().Exec("create trigger t_ai after insert on t for each row update fired set c = c + 1 where k = 1");
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  w.BeforeWork();
  ASSERT_EQ(SessionCount(w), 1);
  ASSERT_FALSE(w.Executor()->WritePlan().RunAgain);
  ASSERT_EQ(w.CommitDecider().TwoPhase(), c.TwoPhase);
  const int64_t batch = w.Executor()->TransactionRows();
  ASSERT_EQ(batch, 3000);
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), c.Trigger, c.Fault);
  TRunResult r = RunRows(w, NumberedRows(kRows), false);
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(FProxy->Fired(rule), 1);
  // The first transaction's rows are rejected, with the reason.
  std::vector<int64_t> first(static_cast<size_t>(batch));
  for (int64_t k = 0; k < batch; ++k) first[static_cast<size_t>(k)] = k;
  EXPECT_EQ(r.Rejected, first) << r.ErrorText.substr(0, 1000);
  EXPECT_NE(r.ErrorText.find("triggers would fire again"), std::string::npos) << r.ErrorText.substr(0, 1000);
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(kRows - batch));
  EXPECT_EQ(Scalar("select min(id) from " + T("t")), IntToStr(batch));
  // Once for each row that ran: those of the cut transaction before the
  // cut, and every row stored.
  EXPECT_EQ(Scalar("select c from " + T("fired")), IntToStr(c.FiredBeforeTheCut + kRows - batch));
  EXPECT_EQ(ProgramsPrepared(), "");
}

namespace {

// A table whose engine cannot undo, written row by row on the logon's
// session; the connection is cut before the statement of row 300.
class RowByRowCut : public WritePathFaults, public ::testing::WithParamInterface<const char*> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(WritePathFaults, RowByRowCut, ::testing::Values("MyISAM", "Aria"));

// Every row the server took stays in a table that cannot undo, and counts
// written: none is rejected. The connection is replaced by a new one with
// the logon's settings; the row whose statement got no answer is looked up
// by its key, found not stored, and written on the new connection.
TEST_P(RowByRowCut, RowsATableCannotUndoAreCountedStored) {
  Check().Exec("create table " + T("t") + " (id int primary key, name varchar(20)) engine=" + GetParam());
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  w.SetWriteMethod(std::nullopt);  // the writer's own choice: one statement per row
  w.BeforeWork();
  ASSERT_EQ(w.WriteMethod(), TWriteMethod::OneByOne);
  const int rule =
      FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Execution(301), TProxyFault::CutBeforeForward());
  const TRows rows = NumberedRows(2000);
  TRunResult r;
  WriterTestRuns::TRunWay way;
  way.BeginAndEnd = false;
  WriterTestRuns::RunRowsInto(w, rows, r, way);
  const int64_t perhaps = w.Executor()->PerhapsCommittedRows();
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 500);
  EXPECT_EQ(r.Taken.size(), rows.size());
  EXPECT_EQ(perhaps, 0);
  ExpectEveryRowOnce("t", 2000);
  EXPECT_EQ(FLog->Count("a new one with the logon's settings took its place"), 1) << FLog->Text();
  EXPECT_EQ(FLog->Count("0 of its 1 rows are in the table"), 1) << FLog->Text();
}

namespace {

// The row-by-row writer (updates, upserts, a table with a large-object
// column), its connection cut once: before the statement of row 300, or
// right after the server answered a commit.
struct TRowByRowLossCase {
  const char* Name;
  const char* LoadType;
  const char* Create;   // %s: the table
  const char* Before;   // rows in the table before the load, or null
  bool Blob;            // the rows give a third value, the blob's
  TProxyTrigger Trigger;
  TProxyFault Fault;
};

class RowByRowLoss : public WritePathFaults, public ::testing::WithParamInterface<TRowByRowLossCase> {};

std::string RowByRowLossName(const ::testing::TestParamInfo<TRowByRowLossCase>& info) { return info.param.Name; }

constexpr const char* kKeyedTable = "create table %s (id int primary key, name varchar(20)) engine=InnoDB";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    WritePathFaults, RowByRowLoss,
    ::testing::Values(
        TRowByRowLossCase{"UpdateCutBeforeRow300", "Update", kKeyedTable, "2000", false, TProxyTrigger::Execution(301),
                          TProxyFault::CutBeforeForward()},
        TRowByRowLossCase{"UpsertCutBeforeRow300", "Upsert", kKeyedTable, "1000", false, TProxyTrigger::Execution(301),
                          TProxyFault::CutBeforeForward()},
        TRowByRowLossCase{"BlobAppendCutBeforeRow300", "Append",
                          "create table %s (id int primary key, name varchar(20), b blob) engine=InnoDB", nullptr,
                          true, TProxyTrigger::Execution(301), TProxyFault::CutBeforeForward()},
        // Two-phase (no look-up tells an update done): the server decides.
        TRowByRowLossCase{"UpdateCommitAnswerLost", "Update", kKeyedTable, "2000", false,
                          TProxyTrigger::Query("XA COMMIT", 3), TProxyFault::CutAfterServerAnswers()},
        TRowByRowLossCase{"BlobAppendCommitAnswerLost", "Append",
                          "create table %s (id int primary key, name varchar(20), b blob) engine=InnoDB", nullptr,
                          true, TProxyTrigger::Query("COMMIT", 3), TProxyFault::CutAfterServerAnswers()}),
    RowByRowLossName);

// A connection lost between rows, or with a row's statement or a commit, is
// replaced by a new one with the logon's settings, the rows its
// transaction undid are written again, a commit whose answer was lost is
// decided by the server, and the rest are written: every row is in the
// table once, none is rejected.
TEST_P(RowByRowLoss, ALostConnectionIsReplacedAndEveryRowWrittenOnce) {
  constexpr int kRows = 2000;
  const TRowByRowLossCase& c = GetParam();
  Check().Exec(StringReplace(c.Create, "%s", T("t"), true));
  if (c.Before)
    Check().Exec("insert into " + T("t") + " (id, name) select seq, 'old' from " +
                 T("seq_0_to_" + IntToStr(StrToInt64Def(c.Before, 0) - 1)));
  TUniConnection& logon = ProxiedLogon();
  TUniDBWriter& w = Writer(logon, "t", "batch_operate", 3);
  FStruct->LoadType = c.LoadType;
  FStruct->UpdateKey = "id";
  w.SetWriteMethod(std::nullopt);  // the writer's own choice: row by row
  w.BeforeWork();
  ASSERT_EQ(w.WriteMethod(), TWriteMethod::OneByOne);
  const int rule = FProxy->AddRule(TProxyConnections::Only(1), c.Trigger, c.Fault);
  TRows rows;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back({IntToStr(i), "n" + IntToStr(i)});
    if (c.Blob) rows.back().push_back("b" + IntToStr(i));
  }
  const TRunResult r = RunRows(w, rows, false);
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(FProxy->Fired(rule), 1);
  EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 500);
  EXPECT_EQ(r.Taken.size(), rows.size());
  EXPECT_EQ(w.Executor() ? w.Executor()->PerhapsCommittedRows() : 0, 0);
  ExpectEveryRowOnce("t", kRows);
  if (c.Blob) {
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where b = concat('b', id)"), IntToStr(kRows));
  }
  EXPECT_EQ(FLog->Count("a new one with the logon's settings took its place"), 1) << FLog->Text();
  EXPECT_EQ(ProgramsPrepared(), "");
}
