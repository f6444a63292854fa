// The bulk-insert pipeline on SQLite in memory and on the throwaway MariaDB
// server: batches sent in parts, all or nothing, chained commits, commits
// that fail, and batches run side by side on further sessions ("lanes")
// with the outcome of batches run one after the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "PlatformTestDb.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "USysUtils.h"
#include "UUniBulkInsert.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

namespace {

using O = TBulkBatchOutcome;

// Polls a condition every few milliseconds, for up to ten seconds.
bool Eventually(const std::function<bool()>& condition, int intervalMs = 5) {
  for (int i = 0; i < 10000 / intervalMs; ++i) {
    if (condition()) return true;
    ::usleep(intervalMs * 1000);
  }
  return condition();
}

class UniBulkInsert : public TProviderTest {
protected:
  void SetUp() override {
    Connect("ubi");
    if (HasFatalFailure() || IsSkipped()) return;
    FConn.ExecSQL("create table t (id int primary key, s varchar(10))");
    FQuery = std::make_unique<TUniQuery>(&FConn);
    FQuery->SetSQL("insert into t (id, s) values (:id, :s)");
    FQuery->Params().SetArraySize(6);
    FBulk = std::make_unique<TUniBulkInsert>(FQuery.get());
  }
  void TearDown() override {
    FBulk.reset();
    FQuery.reset();
    TProviderTest::TearDown();
  }
  std::string Scalar(const std::string& sql) {
    TUniQuery q(&FConn);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? "" : q.Fields(0).AsString();
  }
  // The values of a column, in the order of id, joined by ",".
  std::string Column(const std::string& column) {
    TUniQuery q(&FConn);
    q.SetSQL("select " + column + " from t order by id");
    q.Open();
    std::string all;
    for (; !q.Eof(); q.Next()) all += (all.empty() ? "" : ",") + (q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString());
    return all;
  }
  // What a commit made lasting, seen from another session where there is one.
  std::string Committed(const std::string& where = "1=1") {
    const std::string sql = "select count(*) from t where " + where;
    return IsMySQL() ? FChecker->Scalar("select count(*) from `" + FDatabase + "`.t where " + where) : Scalar(sql);
  }
  std::string Sessions() {
    return FChecker->Scalar("select count(*) from information_schema.PROCESSLIST where DB = '" + FDatabase + "'");
  }
  // Fills the positions one by one, sending a part after every two while
  // the next positions are being filled; seals the batch.
  void Seal(const std::vector<int>& ids, TBulkCommit commit = TBulkCommit::Now, int64_t firstRow = 0) {
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
      FQuery->ParamByName("id").SetInteger(i, ids[static_cast<size_t>(i)]);
      if (i % 2)
        FQuery->ParamByName("s").SetNull(i);
      else
        FQuery->ParamByName("s").SetString(i, "p" + IntToStr(i));
      if (i % 2) {
        FBulk->Send(i - 1, 2);
        EXPECT_TRUE(FBulk->BatchOpen());
      }
    }
    FBulk->EndBatch(firstRow, commit);
    EXPECT_FALSE(FBulk->BatchOpen());
    EXPECT_EQ(FBulk->BatchesPending(), 1);
  }
  // Seals a batch and takes its outcome.
  TBulkBatchResult Batch(const std::vector<int>& ids, TBulkCommit commit = TBulkCommit::Now, int64_t firstRow = 0) {
    Seal(ids, commit, firstRow);
    TBulkBatchResult r = FBulk->WaitBatch();
    EXPECT_EQ(FBulk->BatchesPending(), 0);
    return r;
  }

  std::unique_ptr<TUniQuery> FQuery;
  std::unique_ptr<TUniBulkInsert> FBulk;
};

}  // namespace

TEST_P(UniBulkInsert, PartsSentAheadAreOneBatch) {
  EXPECT_FALSE(FBulk->BatchOpen());
  EXPECT_TRUE(FBulk->CanOpenBatch());
  TBulkBatchResult r = Batch({1, 2, 3, 4, 5, 6}, TBulkCommit::Now, 100);
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.FirstRow, 100);
  EXPECT_EQ(r.Rows, 6);
  EXPECT_EQ(r.RowsCommitted, 6);
  EXPECT_EQ(r.RowsUndone, 0);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "6");
  EXPECT_EQ(Column("s"), "p0,NULL,p2,NULL,p4,NULL");

  // A failing part undoes the parts before it and those after it, also
  // inside the caller's transaction (there only the batch goes).
  for (bool outer : {false, true}) {
    SCOPED_TRACE(outer);
    if (outer) {
      FConn.StartTransaction();
      FConn.ExecSQL("insert into t values (100, 'kept')");
    }
    for (const std::vector<int>& ids : {std::vector<int>{10, 11, 12, 12, 14, 15}, std::vector<int>{10, 1, 12, 13, 14, 15},
                                        std::vector<int>{10, 11, 12, 13, 14, 10}}) {
      r = Batch(ids);
      EXPECT_EQ(r.Outcome, O::Failed);
      EXPECT_EQ(r.RowsUndone, 6);
      EXPECT_EQ(r.RowsCommitted, 0);
      EXPECT_NE(LowerCase(r.ErrorText).find(IsMySQL() ? "duplicate entry" : "unique"), std::string::npos)
          << r.ErrorText;
      EXPECT_EQ(FConn.InTransaction(), outer);
      EXPECT_EQ(Scalar("select count(*) from t where id >= 10 and id < 100"), "0");
    }
    if (outer) {
      EXPECT_EQ(Scalar("select count(*) from t where id = 100"), "1");
      FConn.Rollback();
    }
  }

  // Parts not sealed are undone by cancelling, and the pipeline works on.
  FQuery->ParamByName("id").SetInteger(0, 20);
  FBulk->Send(0, 1);
  EXPECT_TRUE(FBulk->BatchOpen());
  FBulk->Cancel();
  EXPECT_FALSE(FBulk->BatchOpen());
  EXPECT_EQ(FBulk->BatchesPending(), 0);
  EXPECT_EQ(Scalar("select count(*) from t where id = 20"), "0");
  EXPECT_EQ(Batch({21, 22, 23, 24, 25, 26}).Outcome, O::Committed);
  EXPECT_EQ(Committed(), "12");
  // Without a batch there is nothing to seal, nor to wait for.
  FBulk->EndBatch(0, TBulkCommit::Now);
  EXPECT_EQ(FBulk->BatchesPending(), 0);
  EXPECT_EQ(FBulk->WaitBatch().Outcome, O::None);
}

TEST_P(UniBulkInsert, ChainedCommitsCommitEachBatchAndOpenTheNext) {
  // MySQL opens the next transaction in the statement that commits;
  // SQLite cannot, and commits alone.
  TBulkBatchResult r = Batch({1, 2, 3, 4, 5, 6}, TBulkCommit::Later, 0);
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.RowsCommitted, 6);
  EXPECT_EQ(FConn.InTransaction(), IsMySQL());
  EXPECT_EQ(Committed(), "6");
  r = Batch({7, 8, 9, 10, 11, 12}, TBulkCommit::Later, 6);
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.FirstRow, 6);
  EXPECT_EQ(Committed(), "12");

  // A failing batch undoes only its own rows and ends the chain.
  r = Batch({13, 14, 15, 16, 17, 13}, TBulkCommit::Later);
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "12");
  EXPECT_EQ(Batch({13, 14, 15, 16, 17, 18}, TBulkCommit::Later).Outcome, O::Committed);
  EXPECT_EQ(Committed(), "18");

  // A batch may start at any position; one whose positions come out of
  // order fails (told by WaitBatch, not by Send) and still ends the
  // transaction it was to run in: the batches after it commit.
  FQuery->ParamByName("id").SetInteger(2, 19);
  FBulk->Send(2, 1);
  FBulk->Send(4, 1);
  FBulk->EndBatch(0, TBulkCommit::Later);
  r = FBulk->WaitBatch();
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_EQ(r.Rows, 1);
  EXPECT_NE(r.ErrorText.find("positions 4..4 sent after 3"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Committed("id = 19"), "0");
  EXPECT_FALSE(FConn.InTransaction());
  // Close waits for the pending batch, tells it and ends the chained
  // transaction.
  Seal({20, 21, 22, 23, 24, 25}, TBulkCommit::Later, 24);
  r = FBulk->Close();
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.RowsCommitted, 6);
  EXPECT_EQ(FBulk->BatchesPending(), 0);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "24");
  EXPECT_EQ(FBulk->Close().Outcome, O::None);

  // A batch cancelled in a chained transaction goes with it.
  Batch({30, 31, 32, 33, 34, 35}, TBulkCommit::Later);
  FQuery->ParamByName("id").SetInteger(0, 40);
  FBulk->Send(0, 1);
  FBulk->Cancel();
  EXPECT_FALSE(FConn.InTransaction());
  FConn.ExecSQL("delete from t where id = 35");
  EXPECT_EQ(Committed(), "29");
  EXPECT_EQ(Committed("id = 40"), "0");

  // A chained transaction someone ended on the connection (a replay of
  // rows does) leaves the next batch a transaction of its own.
  Batch({50, 51, 52, 53, 54, 55}, TBulkCommit::Later);
  if (FConn.InTransaction()) FConn.Rollback();
  EXPECT_EQ(Batch({60, 61, 62, 63, 64, 60}, TBulkCommit::Later).Outcome, O::Failed);
  EXPECT_EQ(Committed("id >= 60"), "0");
}

// Lanes only where commits chain, and only for batches with a transaction
// of their own: in the caller's transaction every batch runs under a
// savepoint on the statement's connection.
TEST_P(UniBulkInsert, BatchesInTheCallersTransactionKeepToItsConnection) {
  FBulk->SetLanes(3);
  FConn.StartTransaction();
  FConn.ExecSQL("insert into t values (100, 'kept')");
  Seal({1, 2, 3, 4, 5, 6}, TBulkCommit::Later);
  EXPECT_EQ(FBulk->LanesOpen(), 1);
  EXPECT_EQ(FBulk->WaitBatch().Outcome, O::Committed);
  TBulkBatchResult r = Batch({7, 8, 9, 10, 11, 1});
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_EQ(r.RowsUndone, 6);
  EXPECT_EQ(FBulk->LanesOpen(), 1);
  if (IsMySQL()) {
    EXPECT_EQ(Sessions(), "1");
  }
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_EQ(Column("id"), "1,2,3,4,5,6,100");
  EXPECT_EQ(Committed(), IsMySQL() ? "0" : "7");
  FConn.Rollback();
  EXPECT_EQ(Column("id"), "");

  // Batches of their own, after the work is ended, open the lanes where
  // commits chain.
  EXPECT_EQ(FBulk->Close().Outcome, O::None);
  Seal({1, 2, 3, 4, 5, 6}, TBulkCommit::Later);
  EXPECT_EQ(FBulk->LanesOpen(), IsMySQL() ? 3 : 1);
  if (IsMySQL()) {
    EXPECT_EQ(Sessions(), "3");
  }
  EXPECT_EQ(FBulk->WaitBatch().Outcome, O::Committed);
  EXPECT_EQ(FBulk->Close().Outcome, O::None);
  EXPECT_EQ(FBulk->LanesOpen(), 1);
  EXPECT_EQ(Committed(), "6");
}

TEST_P(UniBulkInsert, ThePlainStatementRunsRangesAsTheyStand) {
  // No transaction of its own: the caller's decides.
  for (int i = 0; i < 6; ++i) FQuery->ParamByName("id").SetInteger(i, i + 1);
  FQuery->Prepare();
  FConn.StartTransaction();
  EXPECT_EQ(FQuery->ExecuteRange(2, 3), 3);
  EXPECT_TRUE(FConn.InTransaction());
  FConn.Rollback();
  EXPECT_EQ(Scalar("select count(*) from t"), "0");
  EXPECT_EQ(FQuery->ExecuteRange(0, 2), 2);
  EXPECT_EQ(Column("id"), "1,2");
  EXPECT_THROW(FQuery->ExecuteRange(5, 2), Exception);
}

INSTANTIATE_TEST_SUITE_P(Providers, UniBulkInsert, ::testing::Values("SQLite", "MySQL", "MySQL row by row"));

namespace {

// The pipeline on the throwaway MariaDB, watched from sessions of the test's
// own: one that sees what is committed, one that reads uncommitted rows
// (what a batch has written so far), and row locks held from another
// session to make a batch's part wait.
class UniBulkInsertServer : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FChecker = std::make_unique<TTestMariaDb>();
    FDb = FChecker->CreateScratchDatabase("ubl");
    FReader = std::make_unique<TTestMariaDb>();
    FReader->Exec("set session transaction isolation level read uncommitted");
    ConfigureTestDbConnection(FConn);
    FConn.SetDatabase(FDb);
    FConn.Connect();
    FConn.ExecSQL("create table t (id int primary key)");
    FQuery = std::make_unique<TUniQuery>(&FConn);
    FQuery->SetSQL("insert into t (id) values (:id)");
    FQuery->Params().SetArraySize(8);
  }
  void TearDown() override {
    FBulk.reset();
    FQuery.reset();
    FConn.Disconnect();
    if (FChecker) FChecker->Exec("drop database `" + FDb + "`");
  }
  TUniBulkInsert& Pipeline(int lanes) {
    FBulk = std::make_unique<TUniBulkInsert>(FQuery.get());
    FBulk->SetLanes(lanes);
    return *FBulk;
  }
  std::string Table() const { return "`" + FDb + "`.t"; }
  // The ids committed, in order, joined by ",".
  std::string Committed(const std::string& where = "1=1") {
    return FChecker->Scalar("select ifnull(group_concat(id order by id), '') from " + Table() + " where " + where);
  }
  // The ids written, committed or not.
  std::string Written(const std::string& where = "1=1") {
    return FReader->Scalar("select ifnull(group_concat(id order by id), '') from " + Table() + " where " + where);
  }
  int Sessions() {
    return std::stoi(
        FChecker->Scalar("select count(*) from information_schema.PROCESSLIST where DB = '" + FDb + "'"));
  }
  // Sessions of the database running a statement: in these tests, parts
  // held by a row lock. (Not the server's lock-wait tables: it refreshes
  // them only after 0.1 s without a look, which tests run side by side
  // may never leave it.)
  int LockWaits() {
    return std::stoi(FChecker->Scalar("select count(*) from information_schema.PROCESSLIST where DB = '" + FDb +
                                      "' and COMMAND <> 'Sleep'"));
  }
  // Fills positions from first on with ids and sends them as one part.
  void Part(int first, const std::vector<int>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) FQuery->ParamByName("id").SetInteger(first + static_cast<int>(i), ids[i]);
    FBulk->Send(first, static_cast<int>(ids.size()));
  }
  // Seals a batch of ids from position 0 whose part then waits for a row
  // lock (one of the ids held by a TRowLock), and one more beside it from
  // position 3, on another lane, whose rows are then written.
  void SealWaitingAndBeside(const std::vector<int>& waiting, const std::vector<int>& beside) {
    Part(0, waiting);
    FBulk->EndBatch(0, TBulkCommit::Later);
    ASSERT_TRUE(Eventually([&] { return LockWaits() == 1; }, 150));
    Part(3, beside);
    FBulk->EndBatch(3, TBulkCommit::Later);
    std::string ids, all;
    for (int id : beside) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    for (int id : std::set<int>(beside.begin(), beside.end())) all += (all.empty() ? "" : ",") + std::to_string(id);
    ASSERT_TRUE(Eventually([&] { return Written("id in (" + ids + ")") == all; })) << Written();
  }
  std::string ConnectionId() {
    TUniQuery q(&FConn);
    q.SetSQL("select connection_id()");
    q.Open();
    return q.Fields(0).AsString();
  }

  std::unique_ptr<TTestMariaDb> FChecker;
  std::unique_ptr<TTestMariaDb> FReader;
  std::string FDb;
  TUniConnection FConn;
  std::unique_ptr<TUniQuery> FQuery;
  std::unique_ptr<TUniBulkInsert> FBulk;
};

// A session of the test's own holding an uncommitted row: a batch that
// inserts the same key waits for it until Release.
class TRowLock {
public:
  TRowLock(const std::string& table, int id) {
    FSession.Exec("start transaction");
    FSession.Exec("insert into " + table + " (id) values (" + std::to_string(id) + ")");
  }
  void Release() { FSession.Exec("rollback"); }

private:
  TTestMariaDb FSession;
};

}  // namespace

// Commits held back by BACKUP STAGE BLOCK_COMMIT in a session of its own,
// with a short lock wait in the pipeline's session, fail.
TEST_F(UniBulkInsertServer, ACommitThatFailsUndoesItsBatchAndThePipelineWorksOn) {
  TCommitBlocker blocker;
  FConn.ExecSQL("set session lock_wait_timeout = 1");
  TUniBulkInsert& bulk = Pipeline(1);
  Part(0, {1, 2});
  bulk.EndBatch(0, TBulkCommit::Later);
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  EXPECT_EQ(Committed(), "1,2");

  // Sealing returns at once; the one lane stays taken by the batch until
  // its outcome is told.
  blocker.Block();
  Part(0, {5, 6});
  bulk.EndBatch(4, TBulkCommit::Later);
  EXPECT_EQ(bulk.BatchesPending(), 1);
  EXPECT_FALSE(bulk.CanOpenBatch());
  EXPECT_ANY_THROW(bulk.Send(2, 2));
  TBulkBatchResult r = bulk.WaitBatch();
  blocker.Release();
  EXPECT_EQ(r.Outcome, O::CommitFailed);
  EXPECT_EQ(r.FirstRow, 4);
  EXPECT_EQ(r.Rows, 2);
  EXPECT_EQ(r.RowsUndone, 2);
  EXPECT_EQ(r.RowsCommitted, 0);
  EXPECT_NE(r.ErrorText.find("Lock wait timeout"), std::string::npos) << r.ErrorText;
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Written(), "1,2");
  EXPECT_TRUE(bulk.CanOpenBatch());
  Part(2, {7, 8});
  bulk.EndBatch(6, TBulkCommit::Now);
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  EXPECT_EQ(Committed(), "1,2,7,8");

  // Close waits for a commit that fails, tells it, and leaves nothing
  // open; its rows never come back.
  blocker.Block();
  Part(0, {9, 10});
  bulk.EndBatch(8, TBulkCommit::Later);
  r = bulk.Close();
  blocker.Release();
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_EQ(r.RowsUndone, 2);
  EXPECT_EQ(r.RowsCommitted, 0);
  EXPECT_NE(r.ErrorText.find("Lock wait timeout"), std::string::npos) << r.ErrorText;
  EXPECT_FALSE(FConn.InTransaction());
  Part(0, {11, 12});
  bulk.EndBatch(10, TBulkCommit::Now);
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  EXPECT_EQ(Committed(), "1,2,7,8,11,12");
  EXPECT_EQ(Written(), "1,2,7,8,11,12");
}

TEST_F(UniBulkInsertServer, ClosingTheConnectionStopsThePipelineFirst) {
  for (int lanes : {1, 3}) {
    SCOPED_TRACE(lanes);
    TUniConnection conn;
    ConfigureTestDbConnection(conn);
    conn.SetDatabase(FDb);
    conn.Connect();
    TUniQuery q(&conn);
    q.SetSQL("insert into t (id) values (:id)");
    q.Params().SetArraySize(1000);
    for (int i = 0; i < 1000; ++i) q.ParamByName("id").SetInteger(i, i);
    TUniBulkInsert bulk(&q);
    bulk.SetLanes(lanes);
    for (int i = 0; i < 1000; i += 100) bulk.Send(i, 100);
    conn.Disconnect();  // while parts may still run: nothing of them stays
    bulk.EndBatch(0, TBulkCommit::Now);
    const TBulkBatchResult r = bulk.WaitBatch();
    EXPECT_NE(r.Outcome, O::Committed);
    EXPECT_EQ(r.RowsCommitted, 0);
    EXPECT_EQ(bulk.BatchesPending(), 0);
    // (the server undoes a closed session's transaction a moment later)
    EXPECT_TRUE(Eventually([&] { return Written() == ""; })) << Written();
  }
}

// A batch running on a further lane when the statement's connection closes
// goes as well: the pipeline writes nothing after the connection is gone.
TEST_F(UniBulkInsertServer, ClosingTheConnectionLeavesNothingOfABatchOnAFurtherLane) {
  TCommitBlocker blocker;
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  conn.SetDatabase(FDb);
  conn.Connect();
  conn.ExecSQL("set session lock_wait_timeout = 1");
  TUniQuery q(&conn);
  q.SetSQL("insert into t (id) values (:id)");
  q.Params().SetArraySize(1000);
  for (int i = 0; i < 1000; ++i) q.ParamByName("id").SetInteger(i, i);
  TUniBulkInsert bulk(&q);
  bulk.SetLanes(3);
  blocker.Block();
  bulk.Send(0, 2);
  bulk.EndBatch(0, TBulkCommit::Now);  // its commit, on the connection, is held back
  for (int i = 2; i < 1000; i += 100) bulk.Send(i, std::min(100, 1000 - i));
  EXPECT_TRUE(Eventually([&] { return Written("id >= 2") != ""; }));
  conn.Disconnect();  // (after the held commit gave up)
  blocker.Release();
  bulk.EndBatch(2, TBulkCommit::Now);
  int64_t committed = 0;
  for (TBulkBatchResult r = bulk.WaitBatch(); r.Outcome != O::None; r = bulk.WaitBatch()) committed += r.RowsCommitted;
  EXPECT_EQ(committed, 0);
  EXPECT_EQ(FReader->Scalar("select count(*) from " + Table()), "0");
}

// Lanes: a batch sealed while the one before it commits runs on a further
// session of the server, with the first one's database and settings.
TEST_F(UniBulkInsertServer, YoungerBatchesRunOnFurtherSessionsWhileAnOlderCommitIsHeldBack) {
  TCommitBlocker blocker;
  TUniBulkInsert& bulk = Pipeline(3);
  Part(0, {1, 2});
  EXPECT_EQ(bulk.LanesOpen(), 3);
  EXPECT_EQ(Sessions(), 3);
  bulk.EndBatch(0, TBulkCommit::Later);
  TBulkBatchResult r = bulk.WaitBatch();
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.RowsCommitted, 2);
  EXPECT_EQ(Committed(), "1,2");

  blocker.Block();
  Part(2, {3, 4});
  bulk.EndBatch(2, TBulkCommit::Later);
  Part(4, {5, 6});
  // Its rows reach the table while the commit before them waits.
  EXPECT_TRUE(Eventually([&] { return Written("id > 4") == "5,6"; })) << Written();
  bulk.EndBatch(4, TBulkCommit::Later);
  Part(0, {7, 8});
  bulk.EndBatch(6, TBulkCommit::Later);
  // Every lane is taken.
  EXPECT_EQ(bulk.BatchesPending(), 3);
  EXPECT_FALSE(bulk.CanOpenBatch());
  EXPECT_ANY_THROW(bulk.Send(6, 2));
  EXPECT_EQ(Committed(), "1,2");
  blocker.Release();
  for (int64_t firstRow : {2, 4, 6}) {
    r = bulk.WaitBatch();
    EXPECT_EQ(r.Outcome, O::Committed) << r.ErrorText;
    EXPECT_EQ(r.FirstRow, firstRow);
    EXPECT_EQ(r.RowsCommitted, 2);
  }
  EXPECT_EQ(Committed(), "1,2,3,4,5,6,7,8");
  EXPECT_TRUE(bulk.CanOpenBatch());

  // Close commits the transactions chained commits opened and closes the
  // further sessions.
  Part(2, {9, 10});
  bulk.EndBatch(8, TBulkCommit::Later);
  r = bulk.Close();
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.RowsCommitted, 2);
  EXPECT_EQ(bulk.LanesOpen(), 1);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "1,2,3,4,5,6,7,8,9,10");
  // (the server lets go of a closed session a moment later)
  EXPECT_TRUE(Eventually([&] { return Sessions() == 1; })) << Sessions();
}

TEST_F(UniBulkInsertServer, AFailedCommitTakesOnlyItsOwnBatch) {
  TCommitBlocker blocker;
  // The further sessions take the setting over: their commits give up too.
  FConn.ExecSQL("set session lock_wait_timeout = 2");
  TUniBulkInsert& bulk = Pipeline(3);
  Part(0, {1, 2});
  bulk.EndBatch(0, TBulkCommit::Later);
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);

  blocker.Block();
  Part(2, {3, 4});
  bulk.EndBatch(2, TBulkCommit::Later);
  Part(4, {5, 6});
  EXPECT_TRUE(Eventually([&] { return Written("id > 4") == "5,6"; })) << Written();
  bulk.EndBatch(4, TBulkCommit::Later);
  TBulkBatchResult r = bulk.WaitBatch();
  EXPECT_EQ(r.Outcome, O::CommitFailed);
  EXPECT_EQ(r.FirstRow, 2);
  EXPECT_EQ(r.RowsUndone, 2);
  EXPECT_NE(r.ErrorText.find("Lock wait timeout"), std::string::npos) << r.ErrorText;
  // The younger batch goes on: its commit follows the failed one.
  blocker.Release();
  r = bulk.WaitBatch();
  EXPECT_EQ(r.Outcome, O::Committed) << r.ErrorText;
  EXPECT_EQ(r.FirstRow, 4);
  EXPECT_EQ(bulk.Close().Outcome, O::None);
  EXPECT_EQ(Committed(), "1,2,5,6");
}

// Batch A's last part waits for a row another session holds (key 9) while
// batch B, younger, runs on another lane; then the row is let go. Whatever
// ran beside what, the outcomes are those of A, (the caller writing A's
// rows another way when A failed,) then B.
TEST_F(UniBulkInsertServer, OutcomesAreThoseOfTheBatchesRunOneAfterTheOther) {
  struct TCase {
    const char* Name;
    std::vector<int> ALast;  // A's last part (its first is 1, 2)
    O AOutcome;
    const char* AError;
    const char* Replay;  // the caller's rows after A failed
    O BOutcome;          // B is 7, 8
    const char* BError;
    const char* Committed;
  };
  const TCase cases[] = {
      {"independent", {9, 3, 4}, O::Committed, "", "", O::Committed, "", "1,2,3,4,7,8,9"},
      {"A writes a key of B later", {9, 7, 3}, O::Committed, "", "", O::Failed, "Duplicate entry '7'", "1,2,3,7,9"},
      {"A fails", {9, 3, 1}, O::Failed, "Duplicate entry '1'", "(1), (2), (3), (9)", O::Committed, "",
       "1,2,3,7,8,9"},
      {"A fails, written another way with a key of B", {9, 7, 1}, O::Failed, "Duplicate entry '1'",
       "(1), (2), (7), (9)", O::Failed, "Duplicate entry '7'", "1,2,7,9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FChecker->Exec("delete from " + Table());
    TUniBulkInsert& bulk = Pipeline(3);
    TRowLock lock(Table(), 9);
    Part(0, {1, 2});
    Part(2, c.ALast);
    bulk.EndBatch(0, TBulkCommit::Now);
    ASSERT_TRUE(Eventually([&] { return LockWaits() == 1; }, 150));
    Part(5, {7, 8});
    bulk.EndBatch(5, TBulkCommit::Now);
    EXPECT_TRUE(Eventually([&] { return Written("id in (7, 8)") == "7,8"; })) << Written();
    lock.Release();

    TBulkBatchResult r = bulk.WaitBatch();
    EXPECT_EQ(r.Outcome, c.AOutcome) << r.ErrorText;
    EXPECT_EQ(r.FirstRow, 0);
    EXPECT_NE(r.ErrorText.find(c.AError), std::string::npos) << r.ErrorText;
    if (r.Failed()) {
      // B is undone and held: the caller's rows go first.
      EXPECT_EQ(Written(), "");
      EXPECT_EQ(bulk.BatchesPending(), 1);
      FConn.ExecSQL(std::string("insert into t (id) values ") + c.Replay);
    }
    r = bulk.WaitBatch();
    EXPECT_EQ(r.Outcome, c.BOutcome) << r.ErrorText;
    EXPECT_EQ(r.FirstRow, 5);
    EXPECT_NE(r.ErrorText.find(c.BError), std::string::npos) << r.ErrorText;
    EXPECT_EQ(bulk.Close().Outcome, O::None);
    EXPECT_EQ(Committed(), c.Committed);
    EXPECT_EQ(Written(), c.Committed);
  }
}

// Ordered: the parts of a younger batch wait for the older batch's parts,
// so rows reach the table in the order of the batches.
TEST_F(UniBulkInsertServer, OrderedBatchesWriteNothingWhileAnOlderPartWaits) {
  FConn.ExecSQL("alter table t add seq int not null auto_increment unique");
  TUniBulkInsert& bulk = Pipeline(3);
  bulk.SetOrdered(true);
  TRowLock lock(Table(), 9);
  Part(0, {1, 2});
  Part(2, {9, 3});
  bulk.EndBatch(0, TBulkCommit::Later);
  ASSERT_TRUE(Eventually([&] { return LockWaits() == 1; }, 150));
  Part(4, {7, 8});
  bulk.EndBatch(4, TBulkCommit::Later);
  EXPECT_EQ(bulk.LanesOpen(), 3);
  // Unordered, B's rows are in within milliseconds (the test above); give
  // it time enough to show it stays out.
  ::usleep(300 * 1000);
  EXPECT_EQ(Written("id in (7, 8)"), "");
  lock.Release();
  for (int64_t firstRow : {0, 4}) {
    TBulkBatchResult r = bulk.WaitBatch();
    EXPECT_EQ(r.Outcome, O::Committed) << r.ErrorText;
    EXPECT_EQ(r.FirstRow, firstRow);
  }
  EXPECT_EQ(bulk.Close().Outcome, O::None);
  EXPECT_EQ(Committed(), "1,2,3,7,8,9");
  EXPECT_EQ(FChecker->Scalar("select group_concat(id order by seq) from " + Table()), "1,2,9,3,7,8");
}

// A transaction the caller opens once the further sessions are open keeps
// every batch on its connection: none commits beside it.
TEST_F(UniBulkInsertServer, BatchesKeepToTheCallersTransactionOpenedAfterTheLanes) {
  TUniBulkInsert& bulk = Pipeline(3);
  Part(0, {1, 2});
  bulk.EndBatch(0, TBulkCommit::Now);
  ASSERT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  ASSERT_EQ(bulk.LanesOpen(), 3);
  FConn.StartTransaction();
  FConn.ExecSQL("insert into t (id) values (100)");
  TRowLock lock(Table(), 50);
  Part(0, {3, 50});  // waits for the lock, under a savepoint
  bulk.EndBatch(2, TBulkCommit::Now);
  ASSERT_TRUE(Eventually([&] { return LockWaits() == 1; }, 150));
  EXPECT_FALSE(bulk.CanOpenBatch());
  EXPECT_ANY_THROW(Part(2, {5, 6}));
  lock.Release();
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  Part(2, {5, 6});
  bulk.EndBatch(4, TBulkCommit::Now);
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "1,2");
  FConn.Rollback();
  EXPECT_EQ(Committed(), "1,2");
}

// A part that waits for a lock of a younger batch sitting idle on another
// session must not wait for the server to give up: the younger batch is
// undone meanwhile. (The server's lock wait is set long: a pipeline that
// waited for it would take 20 s and see its part fail with a lock wait
// timeout.)
TEST_F(UniBulkInsertServer, ClosingTheConnectionUndoesWhatItsPartWaitsFor) {
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 20");
  TUniBulkInsert& bulk = Pipeline(3);
  TRowLock lock(Table(), 9);
  // The first waits at 9; its 7 then waits for the younger batch.
  SealWaitingAndBeside({1, 9, 7}, {8, 7});
  if (HasFatalFailure()) return;
  lock.Release();
  ASSERT_TRUE(Eventually([&] { return Written("id = 9") == "9" && LockWaits() == 1; }, 150));
  const auto start = std::chrono::steady_clock::now();
  FConn.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (TBulkBatchResult r = bulk.WaitBatch(); r.Outcome != O::None; r = bulk.WaitBatch()) {
    EXPECT_EQ(r.Outcome, O::Failed);
    EXPECT_EQ(r.ErrorText, "The connection was closed");
  }
  bulk.Close();
  EXPECT_EQ(Committed(), "");
}

// Cancelling an open batch whose part waits for a lock of an older batch,
// itself held back behind a failed one, returns at once; the older batches
// end as one after the other would.
TEST_F(UniBulkInsertServer, CancellingABatchThatWaitsForAnOlderOneReturnsAtOnce) {
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 20");
  TUniBulkInsert& bulk = Pipeline(3);
  TRowLock lock(Table(), 9);
  // The first waits at 9, then fails on the second 1.
  SealWaitingAndBeside({1, 9, 1}, {7});
  if (HasFatalFailure()) return;
  Part(4, {7});  // open, waits for the batch before
  ASSERT_TRUE(Eventually([&] { return LockWaits() == 2; }, 150));
  lock.Release();
  ASSERT_TRUE(Eventually([&] { return Written("id in (1, 9)") == ""; }));  // the first batch failed
  const auto start = std::chrono::steady_clock::now();
  bulk.Cancel();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  TBulkBatchResult r = bulk.WaitBatch();
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_NE(r.ErrorText.find("Duplicate entry '1'"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(bulk.WaitBatch().Outcome, O::Committed);
  EXPECT_EQ(bulk.Close().Outcome, O::None);
  EXPECT_EQ(Committed(), "7");
}
