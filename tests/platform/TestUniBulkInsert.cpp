// The bulk-insert pipeline on SQLite in memory and on the throwaway MariaDB
// server: batches sent in parts, all or nothing, chained commits left to
// the sender thread, and commits that fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "PlatformTestDb.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "USysUtils.h"
#include "UUniBulkInsert.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

namespace {

using S = TBulkInsertState;
using O = TBulkBatchOutcome;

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
  // Fills the positions one by one, sending a part after every two while
  // the next positions are being filled; ends the batch.
  TBulkBatchResult Batch(std::vector<int> ids, TBulkCommit commit = TBulkCommit::Now, int64_t firstRow = 0) {
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
      FQuery->ParamByName("id").SetInteger(i, ids[static_cast<size_t>(i)]);
      if (i % 2)
        FQuery->ParamByName("s").SetNull(i);
      else
        FQuery->ParamByName("s").SetString(i, "p" + IntToStr(i));
      if (i % 2) {
        FBulk->Send(i - 1, 2);
        EXPECT_NE(FBulk->State(), S::Idle);
      }
    }
    return FBulk->EndBatch(firstRow, commit);
  }

  std::unique_ptr<TUniQuery> FQuery;
  std::unique_ptr<TUniBulkInsert> FBulk;
};

}  // namespace

TEST_P(UniBulkInsert, PartsSentAheadAreOneBatch) {
  EXPECT_EQ(FBulk->State(), S::Idle);
  TBulkBatchResult r = Batch({1, 2, 3, 4, 5, 6}, TBulkCommit::Now, 100);
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.FirstRow, 100);
  EXPECT_EQ(r.Rows, 6);
  EXPECT_EQ(r.RowsCommitted, 6);
  EXPECT_EQ(r.RowsUndone, 0);
  EXPECT_EQ(FBulk->State(), S::Idle);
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
      EXPECT_EQ(FBulk->State(), S::Idle);
      EXPECT_EQ(FConn.InTransaction(), outer);
      EXPECT_EQ(Scalar("select count(*) from t where id >= 10 and id < 100"), "0");
    }
    if (outer) {
      EXPECT_EQ(Scalar("select count(*) from t where id = 100"), "1");
      FConn.Rollback();
    }
  }

  // Parts not ended are undone by cancelling, and the pipeline works on.
  FQuery->ParamByName("id").SetInteger(0, 20);
  FBulk->Send(0, 1);
  FBulk->Cancel();
  EXPECT_EQ(FBulk->State(), S::Idle);
  EXPECT_EQ(Scalar("select count(*) from t where id = 20"), "0");
  EXPECT_EQ(Batch({21, 22, 23, 24, 25, 26}).Outcome, O::Committed);
  EXPECT_EQ(Committed(), "12");
  // Without a batch there is nothing to end.
  EXPECT_EQ(FBulk->EndBatch(0, TBulkCommit::Now).Outcome, O::None);
}

TEST_P(UniBulkInsert, ChainedCommitsCommitEachBatchAndOpenTheNext) {
  // MySQL commits on the sender thread and opens the next transaction in
  // the same statement; SQLite cannot, and commits at once.
  TBulkBatchResult r = Batch({1, 2, 3, 4, 5, 6}, TBulkCommit::Later, 0);
  if (IsMySQL()) {
    EXPECT_EQ(r.Outcome, O::Committing);
    r = FBulk->WaitCommit();
    EXPECT_EQ(FBulk->State(), S::Chained);
    EXPECT_TRUE(FConn.InTransaction());
  } else {
    EXPECT_EQ(FBulk->WaitCommit().Outcome, O::None);
    EXPECT_EQ(FBulk->State(), S::Idle);
    EXPECT_FALSE(FConn.InTransaction());
  }
  EXPECT_EQ(r.Outcome, O::Committed);
  EXPECT_EQ(r.RowsCommitted, 6);
  EXPECT_EQ(Committed(), "6");
  EXPECT_EQ(Batch({7, 8, 9, 10, 11, 12}, TBulkCommit::Later, 6).Outcome, IsMySQL() ? O::Committing : O::Committed);
  r = FBulk->WaitCommit();
  if (IsMySQL()) {
    EXPECT_EQ(r.FirstRow, 6);
  }
  EXPECT_EQ(Committed(), "12");

  // A failing batch undoes only its own rows and ends the chain.
  r = Batch({13, 14, 15, 16, 17, 13}, TBulkCommit::Later);
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_EQ(FBulk->State(), S::Idle);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "12");
  EXPECT_EQ(Batch({13, 14, 15, 16, 17, 18}, TBulkCommit::Later).Outcome, IsMySQL() ? O::Committing : O::Committed);
  FBulk->WaitCommit();
  EXPECT_EQ(Committed(), "18");

  // A batch may start at any position; one whose positions come out of
  // order fails and still ends the transaction it was to run in: the
  // batches after it commit.
  FQuery->ParamByName("id").SetInteger(2, 19);
  FBulk->Send(2, 1);
  FBulk->Send(4, 1);
  EXPECT_EQ(FBulk->State(), S::Failed);
  r = FBulk->EndBatch(0, TBulkCommit::Later);
  EXPECT_EQ(r.Outcome, O::Failed);
  EXPECT_EQ(r.Rows, 1);
  EXPECT_NE(r.ErrorText.find("positions 4..4 sent after 3"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Committed("id = 19"), "0");
  EXPECT_FALSE(FConn.InTransaction());
  Batch({20, 21, 22, 23, 24, 25}, TBulkCommit::Later);
  // Close waits for the commit, tells it and ends the chained transaction.
  r = FBulk->Close();
  if (IsMySQL()) {
    EXPECT_EQ(r.Outcome, O::Committed);
  }
  EXPECT_EQ(FBulk->State(), S::Idle);
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(Committed(), "24");

  // A batch cancelled in a chained transaction goes with it.
  Batch({30, 31, 32, 33, 34, 35}, TBulkCommit::Later);
  FBulk->WaitCommit();
  FQuery->ParamByName("id").SetInteger(0, 40);
  FBulk->Send(0, 1);
  FBulk->Cancel();
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(FBulk->State(), S::Idle);
  FConn.ExecSQL("delete from t where id = 35");
  EXPECT_EQ(Committed(), "29");
  EXPECT_EQ(Committed("id = 40"), "0");

  // A chained transaction someone ended on the connection (a replay of
  // rows does) leaves the next batch a transaction of its own.
  Batch({50, 51, 52, 53, 54, 55}, TBulkCommit::Later);
  FBulk->WaitCommit();
  if (FConn.InTransaction()) FConn.Rollback();
  EXPECT_EQ(Batch({60, 61, 62, 63, 64, 60}, TBulkCommit::Later).Outcome, O::Failed);
  EXPECT_EQ(Committed("id >= 60"), "0");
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

// Commits that fail, on MariaDB (held back by BACKUP STAGE BLOCK_COMMIT in a
// session of its own, with a short lock wait in the pipeline's session).
TEST(UniBulkInsertCommits, ACommitLeftToTheThreadRunsWhileTheNextBatchIsFilled) {
  REQUIRE_TEST_DB();
  TTestMariaDb checker;
  const std::string db = checker.CreateScratchDatabase("ubc");
  TCommitBlocker blocker;
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  conn.SetDatabase(db);
  conn.Connect();
  conn.ExecSQL("create table t (id int primary key)");
  conn.ExecSQL("set session lock_wait_timeout = 1");
  std::string id;
  {
    TUniQuery q(&conn);
    q.SetSQL("select connection_id()");
    q.Open();
    id = q.Fields(0).AsString();
  }
  auto ids = [&] {
    TUniQuery q(&conn);
    q.SetSQL("select group_concat(id order by id) from t");
    q.Open();
    return q.Fields(0).AsString();
  };
  auto committed = [&] { return checker.Scalar("select count(*) from `" + db + "`.t"); };
  {
    TUniQuery q(&conn);
    q.SetSQL("insert into t (id) values (:id)");
    q.Params().SetArraySize(2);
    TUniBulkInsert bulk(&q);
    auto fill = [&](int a, int b) {
      q.ParamByName("id").SetInteger(0, a);
      q.ParamByName("id").SetInteger(1, b);
    };
    fill(1, 2);
    bulk.Send(0, 2);
    EXPECT_EQ(bulk.EndBatch(0, TBulkCommit::Later).Outcome, TBulkBatchOutcome::Committing);
    fill(3, 4);  // the positions are free at once
    bulk.Send(0, 2);
    TBulkBatchResult r = bulk.WaitCommit();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::Committed);
    EXPECT_EQ(committed(), "2");
    EXPECT_EQ(bulk.EndBatch(2, TBulkCommit::Later).Outcome, TBulkBatchOutcome::Committing);
    EXPECT_EQ(bulk.WaitCommit().RowsCommitted, 2);
    EXPECT_EQ(committed(), "4");

    // A commit that fails undoes its rows; the batch sent behind it is not
    // run and fails with the same error; the pipeline works on.
    blocker.Block();
    fill(5, 6);
    bulk.Send(0, 2);
    bulk.EndBatch(4, TBulkCommit::Later);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Committing);
    fill(7, 8);
    bulk.Send(0, 2);
    EXPECT_NE(bulk.State(), TBulkInsertState::Filling);  // behind the commit, until it failed
    blocker.WaitForACommitToGiveUp(id);
    blocker.Release();
    r = bulk.WaitCommit();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::CommitFailed);
    EXPECT_EQ(r.FirstRow, 4);
    EXPECT_EQ(r.RowsUndone, 2);
    EXPECT_NE(r.ErrorText.find("Lock wait timeout"), std::string::npos) << r.ErrorText;
    EXPECT_EQ(bulk.State(), TBulkInsertState::Failed);
    TBulkBatchResult behind = bulk.EndBatch(6, TBulkCommit::Later);
    EXPECT_EQ(behind.Outcome, TBulkBatchOutcome::Failed);
    EXPECT_EQ(behind.RowsUndone, 2);
    EXPECT_EQ(behind.ErrorText, r.ErrorText);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Idle);
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(committed(), "4");
    bulk.Send(0, 2);
    EXPECT_EQ(bulk.EndBatch(6, TBulkCommit::Now).Outcome, TBulkBatchOutcome::Committed);
    EXPECT_EQ(committed(), "6");
    EXPECT_EQ(ids(), "1,2,3,4,7,8");

    // With no batch behind it, a failed commit leaves nothing open; Close
    // tells it, and its rows never come back.
    blocker.Block();
    fill(9, 10);
    bulk.Send(0, 2);
    bulk.EndBatch(8, TBulkCommit::Later);
    blocker.WaitForACommitToGiveUp(id);
    blocker.Release();
    r = bulk.Close();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::CommitFailed);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Idle);
    EXPECT_FALSE(conn.InTransaction());
    fill(11, 12);
    bulk.Send(0, 2);
    EXPECT_EQ(bulk.EndBatch(10, TBulkCommit::Now).Outcome, TBulkBatchOutcome::Committed);
  }
  EXPECT_EQ(ids(), "1,2,3,4,7,8,11,12");
  conn.Disconnect();
  checker.Exec("drop database `" + db + "`");
}

TEST(UniBulkInsertCommits, ClosingTheConnectionStopsTheSenderFirst) {
  REQUIRE_TEST_DB();
  TTestMariaDb checker;
  const std::string db = checker.CreateScratchDatabase("ubd");
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  conn.SetDatabase(db);
  conn.Connect();
  conn.ExecSQL("create table t (id int primary key)");
  TUniQuery q(&conn);
  q.SetSQL("insert into t (id) values (:id)");
  q.Params().SetArraySize(1000);
  for (int i = 0; i < 1000; ++i) q.ParamByName("id").SetInteger(i, i);
  TUniBulkInsert bulk(&q);
  for (int i = 0; i < 1000; i += 100) bulk.Send(i, 100);
  conn.Disconnect();  // while parts may still run: nothing of them stays
  TBulkBatchResult r = bulk.EndBatch(0, TBulkCommit::Now);
  EXPECT_EQ(r.Outcome, TBulkBatchOutcome::Failed);
  EXPECT_EQ(r.RowsUndone, 1000);
  EXPECT_EQ(checker.Scalar("select count(*) from `" + db + "`.t"), "0");
  checker.Exec("drop database `" + db + "`");
}

// Two lanes: a batch opened while a commit runs goes to a second session of
// the server, which has the first one's settings, and runs at once.
TEST(UniBulkInsertCommits, ABatchOpenedWhileACommitRunsRunsOnTheSecondSession) {
  REQUIRE_TEST_DB();
  TTestMariaDb checker;
  const std::string db = checker.CreateScratchDatabase("ubs");
  TCommitBlocker blocker;
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  conn.SetDatabase(db);
  conn.Connect();
  conn.ExecSQL("create table t (id int primary key)");
  conn.ExecSQL("insert into t values (0)");
  // A commit held back gives up after a second, in both sessions.
  conn.ExecSQL("set session lock_wait_timeout = 1");
  std::string first;
  {
    TUniQuery q(&conn);
    q.SetSQL("select connection_id()");
    q.Open();
    first = q.Fields(0).AsString();
  }
  const std::string sessions = "select count(*) from information_schema.PROCESSLIST where DB = '" + db + "'";
  auto committed = [&] { return checker.Scalar("select group_concat(id order by id) from `" + db + "`.t"); };
  {
    TUniQuery q(&conn);
    q.SetSQL("insert into t (id) values (:id)");
    q.Params().SetArraySize(2);
    TUniBulkInsert bulk(&q);
    bulk.SetSecondSession(true);
    auto batch = [&](int a, int b, int64_t firstRow) {
      q.ParamByName("id").SetInteger(0, a);
      q.ParamByName("id").SetInteger(1, b);
      bulk.Send(0, 2);
      return bulk.EndBatch(firstRow, TBulkCommit::Later);
    };
    EXPECT_EQ(batch(1, 2, 0).Outcome, TBulkBatchOutcome::Committing);
    EXPECT_TRUE(bulk.SecondSessionOpen());
    EXPECT_EQ(bulk.WaitCommit().Outcome, TBulkBatchOutcome::Committed);
    EXPECT_EQ(checker.Scalar(sessions), "2");

    blocker.Block();
    EXPECT_EQ(batch(3, 4, 2).Outcome, TBulkBatchOutcome::Committing);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Committing);
    q.ParamByName("id").SetInteger(0, 5);
    q.ParamByName("id").SetInteger(1, 6);
    bulk.Send(0, 2);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Filling);  // not behind the commit
    // Its rows reach the table while the commit before them waits.
    checker.Exec("set session transaction isolation level read uncommitted");
    const std::string written = "select count(*) from `" + db + "`.t where id in (5, 6)";
    for (int i = 0; i < 250 && checker.Scalar(written) != "2"; ++i) ::usleep(20 * 1000);
    EXPECT_EQ(checker.Scalar(written), "2");
    checker.Exec("set session transaction isolation level repeatable read");
    blocker.WaitForACommitToGiveUp(first);
    TBulkBatchResult r = bulk.WaitCommit();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::CommitFailed);
    EXPECT_EQ(r.FirstRow, 2);
    EXPECT_EQ(r.RowsUndone, 2);
    EXPECT_EQ(bulk.State(), TBulkInsertState::Filling);  // the other lane's batch goes on

    // Its commit, on the second session, gives up as the first one's did.
    EXPECT_EQ(bulk.EndBatch(4, TBulkCommit::Later).Outcome, TBulkBatchOutcome::Committing);
    const std::string second = checker.Scalar("select ID from information_schema.PROCESSLIST where DB = '" + db +
                                              "' and ID <> " + first);
    ASSERT_NE(second, "");
    blocker.WaitForACommitToGiveUp(second);
    r = bulk.WaitCommit();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::CommitFailed);
    EXPECT_EQ(r.FirstRow, 4);
    blocker.Release();

    // The lanes work on and take turns; Close ends both and the second
    // session.
    EXPECT_EQ(batch(7, 8, 6).Outcome, TBulkBatchOutcome::Committing);
    q.ParamByName("id").SetInteger(0, 9);
    q.ParamByName("id").SetInteger(1, 10);
    bulk.Send(0, 2);
    EXPECT_EQ(bulk.WaitCommit().Outcome, TBulkBatchOutcome::Committed);
    EXPECT_EQ(bulk.EndBatch(8, TBulkCommit::Later).Outcome, TBulkBatchOutcome::Committing);
    r = bulk.Close();
    EXPECT_EQ(r.Outcome, TBulkBatchOutcome::Committed);
    EXPECT_EQ(r.FirstRow, 8);
    EXPECT_FALSE(bulk.SecondSessionOpen());
    EXPECT_EQ(bulk.State(), TBulkInsertState::Idle);
    EXPECT_FALSE(conn.InTransaction());
    // (the server lets go of a closed session a moment later)
    for (int i = 0; i < 250 && checker.Scalar(sessions) != "1"; ++i) ::usleep(20 * 1000);
    EXPECT_EQ(checker.Scalar(sessions), "1");
  }
  EXPECT_EQ(committed(), "0,1,2,7,8,9,10");
  conn.Disconnect();
  checker.Exec("drop database `" + db + "`");
}
