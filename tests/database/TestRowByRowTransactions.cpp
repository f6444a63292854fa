// The row-by-row writer's transactions against real MariaDB servers: rows a
// transaction the server ended took along are written again, a commit whose
// answer was lost leaves its rows neither written nor rejected, a
// transaction of the caller's is left to the caller, and a held lock makes
// only as many rows wait as the error limit allows.
#include <gtest/gtest.h>

#include <filesystem>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "DatabaseTestConnection.h"
#include "TestTcpProxy.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniQuery.h"
#include "UWriterFailure.h"
#include "WriterTestRuns.h"

extern char** environ;

namespace {

using WriterTestRuns::BadLine;
using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

// Drives a row-by-row writer the way the record loop does, between the
// test's own BeforeWork and AfterWork, adding to r: a failed write rejects
// the rows its failure names and the row itself.
void RunRows(TDataWriter& w, const TRows& rows, TRunResult& r) {
  WriterTestRuns::TRunWay way;
  way.BeginAndEnd = false;
  WriterTestRuns::RunRowsInto(w, rows, r, way);
}

TRows Rows(int first, int last, const std::string& name) {
  TRows rows;
  for (int i = first; i <= last; ++i) rows.push_back({IntToStr(i), name + IntToStr(i)});
  return rows;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string FirstError(const TRunResult& r) { return r.WriteErrors.empty() ? std::string() : r.WriteErrors[0]; }

// A MariaDB server of the test's own, started with extra options (such as
// ones that cannot be changed while a server runs), on a free port of
// 127.0.0.1, its root without a password (as the shared throwaway server's
// user). Stopped and removed with the object.
class TOwnMariaDb {
public:
  explicit TOwnMariaDb(const std::vector<std::string>& options) {
    const std::string data = FDir.File("data");
    // A folder of its own for temporary files: a server that starts removes
    // every temporary table file in its tmpdir, also those of a neighbour.
    const std::string tmp = FDir.File("tmp");
    std::filesystem::create_directories(tmp);
    const std::string install = "mariadb-install-db --no-defaults --datadir='" + data + "' --tmpdir='" + tmp +
                                "' --user=root --auth-root-authentication-method=normal --skip-test-db "
                                "--skip-name-resolve --force >'" + FDir.File("install.log") + "' 2>&1";
    if (std::system(install.c_str()) != 0)
      throw std::runtime_error("mariadb-install-db failed: " + ReadWholeFile(FDir.File("install.log")));
    FPort = FreeLoopbackPort();
    // The server says it is ready on a socket of the service manager's
    // protocol; the test waits for that word (or the server's end).
    const std::string notify = FDir.File("notify");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (notify.size() >= sizeof(address.sun_path)) throw std::runtime_error("notify path too long");
    std::copy(notify.begin(), notify.end(), address.sun_path);
    const int listen = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (listen < 0 || bind(listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      if (listen >= 0) close(listen);
      throw std::runtime_error("cannot make the notify socket");
    }
    std::vector<std::string> args = {"mariadbd",
                                     "--no-defaults",
                                     "--user=root",
                                     "--datadir=" + data,
                                     "--tmpdir=" + tmp,
                                     "--bind-address=127.0.0.1",
                                     "--port=" + IntToStr(FPort),
                                     "--socket=" + FDir.File("sock"),
                                     "--pid-file=" + FDir.File("mariadbd.pid"),
                                     "--character-set-server=utf8mb4",
                                     "--collation-server=utf8mb4_general_ci",
                                     "--skip-name-resolve",
                                     "--log-error=" + FDir.File("error.log")};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"NOTIFY_SOCKET=" + notify};
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("NOTIFY_SOCKET=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&FPid, "mariadbd", nullptr, nullptr, argv.data(), envp.data()) != 0) {
      FPid = -1;
      close(listen);
      throw std::runtime_error("cannot start mariadbd");
    }
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2] = {{listen, POLLIN, 0}, {exited, POLLIN, 0}};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (poll(fds, exited >= 0 ? 2 : 1, static_cast<int>(std::max<int64_t>(1, left.count()))) <= 0) break;
      if (fds[0].revents & POLLIN) {
        char buffer[512];
        const ssize_t n = recv(listen, buffer, sizeof(buffer), 0);
        if (n > 0 && std::string_view(buffer, static_cast<size_t>(n)).find("READY=1") != std::string_view::npos)
          ready = true;
      }
      if (!ready && exited >= 0 && (fds[1].revents & POLLIN)) break;
    }
    close(listen);
    if (exited >= 0) close(exited);
    if (!ready) {
      Stop();
      throw std::runtime_error("the test's own MariaDB did not start: " + ReadWholeFile(FDir.File("error.log")));
    }
  }
  ~TOwnMariaDb() { Stop(); }
  TOwnMariaDb(const TOwnMariaDb&) = delete;
  TOwnMariaDb& operator=(const TOwnMariaDb&) = delete;
  int Port() const { return FPort; }

private:
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = -1;
  }

  TTempDir FDir;
  int FPort = 0;
  pid_t FPid = -1;
};

// A scratch database on a server (the shared one, one of the test's own,
// or the shared one through a proxy), the writer's connection to it, and
// an independent client.
class RowByRow : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
  }
  void TearDown() override { Close(); }

  // serverPort: where the database is made; connectPort: where the writer's
  // connection goes (a proxy in front of the server, or the server).
  void Open(int serverPort, int connectPort) {
    FCheck = std::make_unique<TTestMariaDb>(TTestDb::Host(), serverPort);
    FDatabase = FCheck->CreateScratchDatabase("rbr");
    FCheck->Exec("use `" + FDatabase + "`");
    FServerPort = serverPort;
    TScratchMySQL::Configure(FConn);
    FConn.SetPort(connectPort);
    FConn.SetDatabase(FDatabase);
    FConn.Connect();
  }
  void Open() { Open(TTestDb::Port(), TTestDb::Port()); }
  // Ends what Open began (for tests that open several times).
  void Close() {
    FWriter.reset();
    FStruct.reset();
    if (FConn.Connected()) {
      try {
        FConn.Disconnect();
      } catch (const std::exception&) {
      }
    }
    if (FCheck) {
      try {
        FCheck->Exec("drop database if exists `" + FDatabase + "`");
      } catch (const std::exception&) {
      }
    }
    FCheck.reset();
  }

  TTestMariaDb& Check() { return *FCheck; }
  std::unique_ptr<TTestMariaDb> Another() {
    return std::make_unique<TTestMariaDb>(TTestDb::Host(), FServerPort, FDatabase);
  }
  std::string Table() {
    std::string all;
    for (auto& row : Check().Query("select id, name from t order by id"))
      all += (all.empty() ? "" : ",") + row[0].value_or("NULL") + "=" + row[1].value_or("NULL");
    return all;
  }
  // Row by row, through the factory, for table t.
  TUniDBWriter& Writer(const std::string& loadType, const std::string& key = "") {
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = "t";
    FStruct->LoadType = loadType;
    FStruct->UpdateKey = key;
    WriterTestRuns::ReadTableColumns(*FStruct, FConn, Check(), FDatabase, "t");
    FWriter = WriterTestRuns::FactoryWriter(FConn);
    EXPECT_NE(dynamic_cast<TMysqlWriter*>(FWriter.get()), nullptr);
    FWriter->SetTableStruct(FStruct.get());
    FWriter->SetWriteMethod(TWriteMethod::OneByOne);
    return *FWriter;
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::unique_ptr<TTestMariaDb> FCheck;
  std::string FDatabase;
  int FServerPort = 0;
  TUniConnection FConn;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
};

}  // namespace

// innodb_rollback_on_timeout: a lock wait timeout ends the whole
// transaction, not only the statement; the rows written before the waiting
// row in its transaction are undone by the server.
TEST_F(RowByRow, ALockWaitThatEndsTheTransactionLosesNoRow) {
  TOwnMariaDb server({"--innodb-rollback-on-timeout=ON"});
  Open(server.Port(), server.Port());
  ASSERT_EQ(Check().Scalar("select @@innodb_rollback_on_timeout"), "1");
  Check().Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  Check().Exec("insert into t values (1,'old1'),(2,'old2'),(3,'old3'),(4,'old4'),(5,'old5'),(6,'old6')");
  // Another session holds row 4 for the whole load.
  std::unique_ptr<TTestMariaDb> holder = Another();
  holder->Exec("start transaction");
  holder->Exec("select * from t where id = 4 for update");
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 1");

  TUniDBWriter& w = Writer("Upsert", "id");
  const TRows rows = Rows(1, 8, "new");
  TRunResult r;
  w.BeforeWork();
  RunRows(w, rows, r);
  w.AfterWork();
  holder->Exec("rollback");

  // Only the row that waited in vain is rejected; the rows its failure
  // undid were written again.
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[3]));
  ASSERT_EQ(r.WriteErrors.size(), 1u);
  EXPECT_NE(r.WriteErrors[0].find("Lock wait timeout"), std::string::npos) << r.WriteErrors[0];
  EXPECT_EQ(Table(), "1=new1,2=new2,3=new3,4=old4,5=new5,6=new6,7=new7,8=new8");
  // Every row is in the table or rejected.
  EXPECT_EQ(std::stoll(Check().Scalar("select count(*) from t where name like 'new%'")) + r.ErrorRows,
            static_cast<int64_t>(rows.size()));
}

// The same server, array-bound batches side by side: a batch whose
// transaction the lock wait ended is undone whole, never counted written;
// only the row that waits alone is rejected.
TEST_F(RowByRow, ABatchWhoseTransactionALockWaitEndedIsWrittenAgain) {
  TOwnMariaDb server({"--innodb-rollback-on-timeout=ON"});
  Open(server.Port(), server.Port());
  Check().Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  // Another session inserts row 150 and keeps it uncommitted.
  std::unique_ptr<TTestMariaDb> holder = Another();
  holder->Exec("start transaction");
  holder->Exec("insert into t values (150, 'held')");
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 1");
  TUniDBWriter& w = Writer("Append");
  w.SetWriteMethod(TWriteMethod::BatchOperate);
  w.SetWriteSessions(3);
  const TRows rows = Rows(1, 300, "n");
  TRunResult r;
  w.BeforeWork();
  RunRows(w, rows, r);
  w.AfterWork();
  holder->Exec("rollback");
  EXPECT_EQ(r.ErrorRows, 1) << FirstError(r);
  EXPECT_EQ(r.BadText, BadLine(rows[149]));
  EXPECT_NE(r.ErrorText.find("Lock wait timeout"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Check().Scalar("select count(*) from t"), "299");
  EXPECT_EQ(Check().Scalar("select count(*) from t where id = 150"), "0");
}

// The transaction ends without a failure of the writer's statements (here
// a rollback on the writer's session behind its back): the next statement
// is answered OK with no transaction open, or the last commit would commit
// nothing. The rows of the ended transaction are written again.
TEST_F(RowByRow, RowsOfATransactionThatEndedUnnoticedAreWrittenAgain) {
  struct TCase {
    int Before;  // rows written before the transaction ends
    int Total;
  };
  for (const TCase c : {TCase{3, 5}, TCase{3, 3}, TCase{52, 55}}) {
    SCOPED_TRACE("ends after " + IntToStr(c.Before) + " of " + IntToStr(c.Total));
    Open();
    Check().Exec("create table t (id int primary key, name varchar(20))");
    TUniDBWriter& w = Writer("Append");
    const TRows rows = Rows(1, c.Total, "n");
    TRunResult r;
    w.BeforeWork();
    RunRows(w, TRows(rows.begin(), rows.begin() + c.Before), r);
    FConn.ExecSQL("rollback");
    RunRows(w, TRows(rows.begin() + c.Before, rows.end()), r);
    w.AfterWork();
    EXPECT_EQ(r.ErrorRows, 0) << FirstError(r);
    EXPECT_EQ(Check().Scalar("select count(*) from t"), IntToStr(c.Total));
    Close();
  }
}

// Rows written again wait for a lock another session holds: once the rows
// rejected reach the error limit, the rest are rejected without waiting.
TEST_F(RowByRow, RowsWrittenAgainStopWaitingForALockAtTheErrorLimit) {
  Open();
  Check().Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  Check().Exec("insert into t values (1,'old1'),(2,'old2'),(3,'old3'),(4,'old4'),(5,'old5')");
  FConn.ExecSQL("set session innodb_lock_wait_timeout = 1");
  TUniDBWriter& w = Writer("Upsert", "id");
  // Two more rows may be rejected before the run stops.
  w.SetErrorAllowance([] { return int64_t{2}; });
  const TRows rows = Rows(1, 6, "new");
  TRunResult r;
  w.BeforeWork();
  // Plain transactions, which a statement of the test can end.
  TDestTableInfo node;
  WriterTestRuns::AsOnANodeWithoutTwoPhase(w, node);
  RunRows(w, TRows(rows.begin(), rows.begin() + 5), r);
  // The transaction of rows 1 to 5 ends; another session takes their rows
  // before they are written again.
  FConn.ExecSQL("rollback");
  std::unique_ptr<TTestMariaDb> holder = Another();
  holder->Exec("start transaction");
  // One row at a time: each locks its row alone, not the gap after it.
  for (int id = 1; id <= 5; ++id) holder->Exec("select * from t where id = " + IntToStr(id) + " for update");
  RunRows(w, TRows(rows.begin() + 5, rows.end()), r);
  std::string errors;
  std::vector<int64_t> rejected;
  try {
    w.AfterWork();
  } catch (const ERowsRejected& e) {
    rejected = e.Rows();
    errors = e.GetErrorText();
    r.BadText += e.GetBadRowsText();
  }
  holder->Exec("rollback");
  EXPECT_EQ(r.ErrorRows, 0) << FirstError(r);
  EXPECT_EQ(rejected, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Count(errors, "Lock wait timeout"), 2) << errors;
  EXPECT_EQ(Count(errors, "Not written: the error limit was reached"), 3) << errors;
  std::string expectedBad;
  for (size_t i = 0; i < 5; ++i) expectedBad += BadLine(rows[i]);
  EXPECT_EQ(r.BadText, expectedBad);
  EXPECT_EQ(Table(), "1=old1,2=old2,3=old3,4=old4,5=old5,6=new6");
}

// A transaction the caller opened on the writer's connection stays open,
// with the caller's rows, and is never committed: not after 50 rows, not
// at the end; a failing row undoes only itself.
TEST_F(RowByRow, TheCallersTransactionIsLeftToTheCaller) {
  Open();
  Check().Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  FConn.StartTransaction();
  FConn.ExecSQL("insert into t values (1000, 'caller')");
  TUniDBWriter& w = Writer("Append");
  TRows rows = Rows(1, 60, "n");
  rows[20] = {"5", "duplicate"};
  TRunResult r;
  w.BeforeWork();
  RunRows(w, rows, r);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[20]));
  EXPECT_TRUE(FConn.InTransaction());
  EXPECT_TRUE(FConn.ServerInTransaction());
  {
    TUniQuery q(&FConn);
    q.SetSQL("select count(*), sum(id = 1000), sum(name = 'duplicate') from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "60");  // 59 rows of the load and the caller's
    EXPECT_EQ(q.Fields(1).AsString(), "1");
    EXPECT_EQ(q.Fields(2).AsString(), "0");
  }
  // Nothing is committed: another session sees none of it, and the
  // caller's rollback takes it all.
  EXPECT_EQ(Check().Scalar("select count(*) from t"), "0");
  FConn.Rollback();
  EXPECT_EQ(Check().Scalar("select count(*) from t"), "0");
}

// The connection is cut right after the server answered a commit: the
// rows of that commit are in the table. A new connection takes the lost
// one's place and the server's word decides the commit (the rows looked up
// by key, or a keyless table's two-phase transaction): committed, so no
// row is written twice, none is rejected, the rows after it go on the new
// connection, and the work ends well.
TEST_F(RowByRow, RowsOfACommitWhoseAnswerWasLostAreDecidedNeitherRejectedNorWrittenTwice) {
  struct TCase {
    int Total;
    const char* Create;
    const char* Commit;  // the statement whose answer is cut
    const char* Decided;  // the log's words of the decision
  };
  const TCase cases[] = {
      // The last commit, and the chained one after 50 rows.
      {3, "create table t (id int primary key, name varchar(20)) engine=InnoDB", "COMMIT",
       "3 of its 3 rows are in the table"},
      {55, "create table t (id int primary key, name varchar(20)) engine=InnoDB", "COMMIT",
       "50 of its 50 rows are in the table"},
      {55, "create table t (id int, name varchar(20)) engine=InnoDB", "XA COMMIT",
       "the server committed its transaction."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(IntToStr(c.Total) + " rows, " + c.Commit);
    TTestTcpProxy proxy(TTestDb::Host(), TTestDb::Port());
    Open(TTestDb::Port(), proxy.Port());
    const int rule =
        proxy.AddRule(TProxyConnections::Only(1), TProxyTrigger::Query(c.Commit), TProxyFault::CutAfterServerAnswers());
    Check().Exec(c.Create);
    WriterTestRuns::TLogLines log;
    TUniDBWriter& w = Writer("Append");
    const TRows rows = Rows(1, c.Total, "n");
    TRunResult r;
    w.BeforeWork();
    RunRows(w, rows, r);
    const std::string failure = ErrorOf([&] { w.AfterWork(); });
    EXPECT_EQ(proxy.Fired(rule), 1);
    EXPECT_EQ(r.ErrorRows, 0) << FirstError(r);
    EXPECT_EQ(failure, "(no exception)");
    EXPECT_EQ(Check().Scalar("select count(*) from t"), IntToStr(c.Total));
    EXPECT_EQ(Check().Scalar("select count(distinct id) from t"), IntToStr(c.Total));
    EXPECT_EQ(log.Count(c.Decided), 1) << log.Text();
    EXPECT_EQ(log.Count("a new one with the logon's settings took its place"), 1) << log.Text();
    Close();
  }
}
