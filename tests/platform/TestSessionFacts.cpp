// What a connection learns from the server about its own session: whether
// the server holds a transaction open, the session's number, the settings a
// second session takes over, and how long a command waits for a reply.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestDb.h"
#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniProvider.h"
#include "UUniQuery.h"
#include "UUniTwoPhase.h"

namespace {

std::string ScalarOf(TUniConnection& conn, const std::string& sql) {
  TUniQuery q(&conn);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() || q.Fields(0).IsNull() ? std::string("NULL") : q.Fields(0).AsString();
}

// The error code of what call raises: -1 for no error, 0 for one that is
// no EUniError; its kind goes to kind.
int ErrorCodeOf(const std::function<void()>& call, TUniErrorKind* kind = nullptr) {
  try {
    call();
  } catch (const EUniError& e) {
    if (kind) *kind = e.Kind();
    return e.ErrorCode();
  } catch (const std::exception&) {
    return 0;
  }
  return -1;
}

class SessionFacts : public TProviderTest {
protected:
  void SetUp() override {
    Connect("sfa");
    if (HasFatalFailure() || IsSkipped()) return;
    FConn.ExecSQL(IsMySQL() ? "create table t (id int primary key, v int) engine=InnoDB"
                            : "create table t (id int primary key, v int)");
  }
  // Runs "insert into t (id, v) values (:id, :v)" array-bound for ids
  // first..first+count-1, as the bulk-insert pipeline runs its batches.
  void InsertRange(int first, int count) {
    TUniQuery q(&FConn);
    q.SetSQL("insert into t (id, v) values (:id, :v)");
    q.Params().SetArraySize(count);
    for (int i = 0; i < count; ++i) {
      q.ParamByName("id").SetInteger(i, first + i);
      q.ParamByName("v").SetInteger(i, i);
    }
    q.Prepare();
    EXPECT_EQ(q.ExecuteRange(0, count), count);
  }
};

// The same on a MySQL server alone: its row locks and session settings.
class ServerSessionFacts : public SessionFacts {};

}  // namespace

TEST_P(SessionFacts, ServerTellsWhetherATransactionIsOpen) {
  EXPECT_FALSE(FConn.ServerInTransaction());
  FConn.StartTransaction();
  EXPECT_TRUE(FConn.ServerInTransaction());
  InsertRange(1, 5);
  EXPECT_TRUE(FConn.ServerInTransaction());
  FConn.Commit();
  EXPECT_FALSE(FConn.ServerInTransaction());

  // A COMMIT sent as a statement: the object still takes its transaction
  // for open, the server does not.
  FConn.StartTransaction();
  InsertRange(10, 3);
  FConn.ExecSQL("COMMIT");
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_FALSE(FConn.ServerInTransaction());
  ErrorCodeOf([&] { FConn.Rollback(); });  // SQLite: nothing to undo
  EXPECT_FALSE(FConn.InTransaction());
  EXPECT_EQ(ScalarOf(FConn, "select count(*) from t"), "8");
  FConn.Disconnect();
  EXPECT_FALSE(FConn.ServerInTransaction());
}

TEST_P(SessionFacts, ServerThreadIdIsTheSessionsNumber) {
  if (!IsMySQL()) {
    EXPECT_EQ(FConn.ServerThreadId(), 0);
    return;
  }
  EXPECT_GT(FConn.ServerThreadId(), 0);
  EXPECT_EQ(std::to_string(FConn.ServerThreadId()), ScalarOf(FConn, "select connection_id()"));
  TUniConnection twin;
  FConn.OpenTwin(twin);
  EXPECT_EQ(std::to_string(twin.ServerThreadId()), ScalarOf(twin, "select connection_id()"));
  EXPECT_NE(twin.ServerThreadId(), FConn.ServerThreadId());
  FConn.Disconnect();
  EXPECT_EQ(FConn.ServerThreadId(), 0);
}

TEST_P(ServerSessionFacts, ArrayBoundStatementOpensTheServersTransaction) {
  // Without autocommit the server opens a transaction at the first row
  // written: only the reply of the array-bound execution tells.
  FConn.ExecSQL("set session autocommit = 0");
  EXPECT_FALSE(FConn.ServerInTransaction());
  InsertRange(1, 4);
  EXPECT_TRUE(FConn.ServerInTransaction());
  EXPECT_FALSE(FConn.InTransaction());
  FConn.Commit();
  EXPECT_FALSE(FConn.ServerInTransaction());
  // A statement that commits by itself (CREATE TABLE) ends the transaction.
  FConn.StartTransaction();
  InsertRange(10, 2);
  FConn.ExecSQL("create table u (id int)");
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_FALSE(FConn.ServerInTransaction());
  FConn.Rollback();
  EXPECT_EQ(ScalarOf(FConn, "select count(*) from t"), "6");
}

// A deadlock: the server rolls back the lighter transaction, this one, and
// its error reply says nothing of it.
TEST_P(ServerSessionFacts, ADeadlockVictimsTransactionIsGone) {
  FConn.ExecSQL("insert into t (id, v) values (1, 0), (2, 0)");
  TUniConnection other;
  FConn.OpenTwin(other);
  other.ExecSQL("create table heavy (id int primary key) engine=InnoDB");

  FConn.StartTransaction();
  FConn.ExecSQL("update t set v = 1 where id = 1");
  other.StartTransaction();
  other.ExecSQL("insert into heavy (id) select seq from seq_1_to_200");
  other.ExecSQL("update t set v = 2 where id = 2");
  int otherCode = -2;
  std::thread waiter([&] {
    const TUniConnection::TLease lease(other);
    otherCode = ErrorCodeOf([&] { other.ExecSQL("update t set v = 2 where id = 1"); });
  });
  const std::string otherId = std::to_string(other.ServerThreadId());
  const bool waiting = Eventually([&] {
    return FChecker->Scalar("select count(*) from information_schema.PROCESSLIST where ID = " + otherId +
                            " and COMMAND <> 'Sleep'") == "1";
  });
  int code = -1;
  TUniErrorKind kind = TUniErrorKind::Other;
  if (waiting) {
    TUniQuery q(&FConn);
    q.SetSQL("update t set v = :v where id = :id");
    q.Params().SetArraySize(2);
    q.ParamByName("id").SetInteger(0, 2);
    q.ParamByName("v").SetInteger(0, 1);
    q.ParamByName("id").SetInteger(1, 1);
    q.ParamByName("v").SetInteger(1, 1);
    q.Prepare();
    code = ErrorCodeOf([&] { q.ExecuteRange(0, 2); }, &kind);
  }
  waiter.join();
  ASSERT_TRUE(waiting) << "the other session never waited for the row";
  ASSERT_EQ(code, 1213) << "this session was not the deadlock's victim";
  EXPECT_EQ(kind, TUniErrorKind::Deadlock);
  EXPECT_EQ(otherCode, -1);
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_FALSE(FConn.ServerInTransaction());
  EXPECT_TRUE(other.ServerInTransaction());
  other.Commit();
  FConn.Rollback();
}

// A lock wait that gives up undoes the statement alone: the transaction
// stays open, and the server says so after the error too.
TEST_P(ServerSessionFacts, ALockWaitTimeoutKeepsTheTransaction) {
  FConn.ExecSQL("insert into t (id, v) values (1, 0)");
  TTestMariaDb holder(FDatabase);
  holder.Exec("start transaction");
  holder.Exec("update t set v = 9 where id = 1");
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 1");
  FConn.StartTransaction();
  FConn.ExecSQL("insert into t (id, v) values (5, 5)");
  TUniErrorKind kind = TUniErrorKind::Other;
  EXPECT_EQ(ErrorCodeOf([&] { FConn.ExecSQL("update t set v = 1 where id = 1"); }, &kind), 1205);
  EXPECT_EQ(kind, TUniErrorKind::LockWaitTimeout);
  EXPECT_TRUE(FConn.ServerInTransaction());
  EXPECT_EQ(ErrorCodeOf([&] { FConn.ExecSQL("insert into t (id, v) values (5, 6)"); }, &kind), 1062);
  EXPECT_EQ(kind, TUniErrorKind::DuplicateKey);
  holder.Exec("rollback");
  FConn.Commit();
  EXPECT_EQ(ScalarOf(FConn, "select group_concat(id order by id) from t"), "1,5");
}

// A session the server ends (KILL): the next statement fails, and no
// transaction is open any more.
TEST_P(ServerSessionFacts, AKilledSessionHasNoTransaction) {
  FConn.StartTransaction();
  InsertRange(1, 3);
  FChecker->Exec("kill connection " + std::to_string(FConn.ServerThreadId()));
  EXPECT_GT(ErrorCodeOf([&] { FConn.ExecSQL("insert into t (id, v) values (9, 9)"); }), 0);
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_FALSE(FConn.ServerInTransaction());
}

// A transaction prepared in two phases outlives its session: while the
// session holds it, another session can neither commit it nor open it
// again; once the session is gone, another one commits it. One the server
// rolled back (a deadlock's victim) is told rolled back, never taken for
// committed.
TEST_P(ServerSessionFacts, APreparedTransactionIsCommittedByAnotherSessionOnceItsOwnIsGone) {
  TUniTwoPhase here(FConn);
  ASSERT_TRUE(here.Supported());
  const std::string xid = "tabulon.test." + std::to_string(FConn.ServerThreadId());
  auto listed = [&](const std::string& id) {
    const std::vector<std::string> ids = here.Prepared();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  {
    TUniConnection owner;
    FConn.OpenTwin(owner);
    TUniTwoPhase s(owner);
    s.Start(xid);
    owner.ExecSQL("insert into t (id, v) values (1, 1)");
    EXPECT_TRUE(owner.ServerInTransaction());
    EXPECT_TRUE(here.Held(xid));  // active on its session
    EXPECT_FALSE(listed(xid));
    s.Prepare(xid);
    EXPECT_TRUE(listed(xid));
    EXPECT_EQ(here.CommitDetached(xid), TTwoPhaseFate::Held);  // still its session's
  }
  EXPECT_EQ(ScalarOf(FConn, "select count(*) from t"), "0");
  EXPECT_TRUE(Eventually([&] { return here.CommitDetached(xid) == TTwoPhaseFate::Committed; }));
  EXPECT_EQ(ScalarOf(FConn, "select count(*) from t"), "1");
  EXPECT_FALSE(listed(xid));
  EXPECT_FALSE(here.Held(xid));
  EXPECT_EQ(here.CommitDetached(xid), TTwoPhaseFate::Gone);
  // An active transaction goes with its session.
  {
    TUniConnection owner;
    FConn.OpenTwin(owner);
    TUniTwoPhase(owner).Start(xid + ".2");
    owner.ExecSQL("insert into t (id, v) values (2, 2)");
  }
  EXPECT_TRUE(Eventually([&] { return !here.Held(xid + ".2"); }));
  EXPECT_EQ(ScalarOf(FConn, "select group_concat(id) from t"), "1");
}

// The key look-up compares the values as the table stored them: a FLOAT
// key that is no exact double, a DATETIME the column cuts to seconds.
TEST_P(ServerSessionFacts, AKeyLookUpComparesTheValuesAsStored) {
  FConn.ExecSQL("create table k (f float, d datetime, primary key (f, d)) engine=InnoDB");
  FConn.ExecSQL("insert into k values (0.1, '2024-01-01 10:00:00.6'), (2.7, '2024-01-01 10:00:01')");
  TUniQuery q(&FConn);
  q.SetSQL("insert into k (f, d) values (:f, :d)");
  q.Params().SetArraySize(4);
  const double floats[] = {0.1, 2.7, 0.1, 5.5};
  const char* const times[] = {"2024-01-01 10:00:00.6", "2024-01-01 10:00:01", "2024-01-01 10:00:02",
                               "2024-01-01 10:00:01"};
  for (int i = 0; i < 4; ++i) {
    q.ParamByName("f").SetFloat(i, floats[i]);
    q.ParamByName("d").SetString(i, times[i]);
  }
  const std::vector<TUniParam*> values = {&q.ParamByName("f"), &q.ParamByName("d")};
  TUniDriverSession& s = FConn.Driver().Session();
  EXPECT_EQ(s.CountStoredKeys("`k`", {"`f`", "`d`"}, values, 0, 4), 2);
  EXPECT_EQ(s.CountStoredKeys("`k`", {"`f`", "`d`"}, values, 2, 2), 0);
  // The scratch table is gone; the table is as it was.
  EXPECT_EQ(ScalarOf(FConn, "select count(*) from k"), "2");
  EXPECT_EQ(ErrorCodeOf([&] { FConn.ExecSQL("select * from tabulon_key_lookup"); }), 1146);
}

INSTANTIATE_TEST_SUITE_P(Providers, SessionFacts, ::testing::Values("SQLite", "MySQL", "MySQL row by row"));
INSTANTIATE_TEST_SUITE_P(Providers, ServerSessionFacts, ::testing::Values("MySQL", "MySQL row by row"));

// A second session of an account the server gives a lax SQL mode at each
// logon (init_connect): it writes as strictly as the first one, whose mode
// the program set back to the server's strict one (so that it does not
// differ from the server's value). On the solo server, since init_connect
// is global.
class TwinSettings : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_SOLO_DB();
    FLock = std::make_unique<TTestFileLock>("solo-server");
    FRoot = std::make_unique<TTestMariaDb>(TTestSoloDb::Host(), TTestSoloDb::Port());
    FDatabase = FRoot->CreateScratchDatabase("tws");
    FInitConnect = FRoot->Scalar("select @@global.init_connect");
    FRoot->Exec("drop user if exists 'tabtwin'@'%'");
    FRoot->Exec("create user 'tabtwin'@'%' identified by 'pw'");
    FRoot->Exec("grant all on `" + FDatabase + "`.* to 'tabtwin'@'%'");
    FRoot->Exec("set global init_connect = 'SET SESSION sql_mode=\"\"'");
    FRestore = true;
  }
  void TearDown() override {
    if (!FRoot) return;
    if (FRestore) FRoot->Exec("set global init_connect = '" + StringReplace(FInitConnect, "'", "''", true) + "'");
    FRoot->Exec("drop user if exists 'tabtwin'@'%'");
    FRoot->Exec("drop database if exists `" + FDatabase + "`");
  }
  void ConfigureAccount(TUniConnection& conn) {
    conn.SetProviderName("MySQL");
    conn.SetServer(TTestSoloDb::Host());
    conn.SetPort(TTestSoloDb::Port());
    conn.SetUsername("tabtwin");
    conn.SetPassword("pw");
    conn.SetDatabase(FDatabase);
  }

  std::unique_ptr<TTestFileLock> FLock;
  std::unique_ptr<TTestMariaDb> FRoot;
  std::string FDatabase, FInitConnect;
  bool FRestore = false;
};

TEST_F(TwinSettings, TwinTakesTheFirstSessionsSettingsOverInitConnect) {
  TUniConnection first;
  ConfigureAccount(first);
  first.Connect();
  ASSERT_EQ(ScalarOf(first, "select @@session.sql_mode"), "") << "init_connect did not run for the account";

  const std::vector<std::pair<std::string, std::string>> settings = {
      {"sql_mode", "@@global.sql_mode"},
      {"time_zone", "'+03:00'"},
      {"character_set_results", "NULL"},
      {"collation_connection", "'utf8mb4_bin'"},
      {"foreign_key_checks", "0"},
      {"unique_checks", "0"},
      {"innodb_lock_wait_timeout", "7"},
      {"lock_wait_timeout", "9"},
      {"tx_isolation", "'READ-COMMITTED'"},
      {"autocommit", "0"},
      {"div_precision_increment", "9"},
      {"max_statement_time", "12.5"},
      {"innodb_snapshot_isolation", "1"},
      {"old_mode", "'UTF8_IS_UTF8MB3,ZERO_DATE_TIME_CAST'"},
      {"check_constraint_checks", "0"},
      {"auto_increment_increment", "7"},
      {"auto_increment_offset", "3"},
      {"explicit_defaults_for_timestamp", "0"},
      {"timestamp", "1000000000.5"},
      {"lc_time_names", "'de_DE'"},
      {"default_week_format", "1"},
      {"default_regex_flags", "'DOTALL'"},
      {"group_concat_max_len", "4096"},
      {"max_recursive_iterations", "100"},
      {"max_sp_recursion_depth", "3"},
      {"sql_safe_updates", "1"},
      {"system_versioning_insert_history", "1"},
      {"tx_read_only", "1"},
  };
  first.ExecSQL("create table e (id int primary key, c enum('a','b') not null)");
  for (const auto& [name, value] : settings) first.ExecSQL("set session " + name + " = " + value);

  TUniConnection twin;
  first.OpenTwin(twin);
  EXPECT_NE(twin.ServerThreadId(), first.ServerThreadId());
  EXPECT_EQ(ScalarOf(twin, "select database()"), FDatabase);
  for (const auto& [name, value] : settings) {
    const std::string sql = "select @@session." + name;
    EXPECT_EQ(ScalarOf(twin, sql), ScalarOf(first, sql)) << name;
  }
  ASSERT_NE(ScalarOf(first, "select @@session.sql_mode").find("STRICT_"), std::string::npos)
      << "the server's own mode is not strict";
  for (TUniConnection* conn : {&first, &twin}) conn->ExecSQL("set session tx_read_only = 0");  // writable again

  // A value outside the ENUM: refused by both (a lax session would store
  // an empty value with a warning).
  for (TUniConnection* conn : {&first, &twin}) {
    EXPECT_EQ(ErrorCodeOf([&] { conn->ExecSQL("insert into e (id, c) values (1, 'z')"); }), 1265)
        << (conn == &first ? "first" : "twin");
    conn->Rollback();
  }
  EXPECT_EQ(ScalarOf(twin, "select count(*) from e"), "0");
}

// A setting that decides what reaches the binary log, which the account
// may no longer set: the twin is refused, naming it, rather than writing
// to the log what the first session keeps out of it. Without it, the twin
// needs no privilege: a value like the server's own is not set again.
TEST_F(TwinSettings, ATwinThatCannotKeepRowsOutOfTheBinaryLogIsRefused) {
  FRoot->Exec("grant binlog admin on *.* to 'tabtwin'@'%'");
  TUniConnection first;
  ConfigureAccount(first);
  first.Connect();
  first.ExecSQL("set session sql_log_bin = 0");
  FRoot->Exec("revoke binlog admin on *.* from 'tabtwin'@'%'");

  TUniConnection twin;
  const std::string error = ErrorOf([&] { first.OpenTwin(twin); });
  EXPECT_NE(error.find("sql_log_bin = 0"), std::string::npos) << error;
  EXPECT_FALSE(twin.Connected());

  first.ExecSQL("set session sql_log_bin = 1");
  first.OpenTwin(twin);
  EXPECT_EQ(ScalarOf(twin, "select @@session.sql_log_bin"), "1");
}

// A reply that does not come within the read timeout fails the statement
// (the connection is lost) instead of waiting; a second session has the
// same timeout.
TEST(ReadTimeout, AStatementWithoutAnAnswerFailsInsteadOfWaiting) {
  REQUIRE_TEST_DB();
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  TUniTimeouts timeouts;
  timeouts.ReadSeconds = 1;
  conn.SetTimeouts(timeouts);
  conn.Connect();
  TUniConnection twin;
  conn.OpenTwin(twin);
  for (TUniConnection* c : {&conn, &twin}) {
    const char* which = c == &conn ? "first" : "twin";
    const auto start = std::chrono::steady_clock::now();
    TUniErrorKind kind = TUniErrorKind::Other;
    const int code = ErrorCodeOf([&] { c->ExecSQL("DO SLEEP(5)"); }, &kind);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(code == 2013 || code == 2006) << which << ": error " << code;
    EXPECT_EQ(kind, TUniErrorKind::ConnectionLost) << which;
    EXPECT_LT(elapsed.count(), 4.0) << which;
    EXPECT_FALSE(c->ServerInTransaction()) << which << ": the session is gone";
  }
}

// The longest wait a connection takes is held as it is: a statement of 2 s
// ends well (the client library keeps a wait in milliseconds in 32 bits, and
// one second more would wrap or mean no limit). A longer wait is refused,
// naming it, and the connection keeps the waits it had.
TEST(ReadTimeout, TheLongestWaitAConnectionTakesDoesNotWrap) {
  REQUIRE_TEST_DB();
  TUniConnection conn;
  ConfigureTestDbConnection(conn);
  TUniTimeouts longest;
  longest.ConnectSeconds = longest.ReadSeconds = longest.WriteSeconds = TUniTimeouts::kMaxSeconds;
  conn.SetTimeouts(longest);
  conn.Connect();
  EXPECT_NO_THROW(conn.ExecSQL("DO SLEEP(2)"));
  const struct {
    const char* Name;
    int64_t TUniTimeouts::*Wait;
  } waits[] = {{"ConnectionTimeout", &TUniTimeouts::ConnectSeconds},
               {"ReadTimeout", &TUniTimeouts::ReadSeconds},
               {"WriteTimeout", &TUniTimeouts::WriteSeconds}};
  for (const auto& w : waits) {
    for (const int64_t seconds : {TUniTimeouts::kMaxSeconds + 1, int64_t{4294968}, int64_t{-1}}) {
      TUniTimeouts t;
      t.*w.Wait = seconds;
      try {
        conn.SetTimeouts(t);
        ADD_FAILURE() << w.Name << " " << seconds << " was taken";
      } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(std::string(w.Name) + " " + IntToStr(seconds)), std::string::npos)
            << e.what();
      }
      EXPECT_EQ(conn.Timeouts().*w.Wait, TUniTimeouts::kMaxSeconds) << w.Name;
    }
  }
}
