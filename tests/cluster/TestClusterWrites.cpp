// The MySQL writer through node 1 of the throwaway three-node Galera
// cluster: every row of the file is on every node once or in the rejected
// rows, the count follows the table, while another client writes the same
// keys on node 2, while a batch's commit fails certification, inside the
// cluster's write-set limits, and for a table the cluster does not
// replicate. What reached the table is read on each node with
// wsrep_sync_wait, so that every node has applied what the cluster
// committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ClusterTestConnection.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "TestTcpProxy.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UMysqlWriter.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniConnection.h"
#include "WriterTestRuns.h"

namespace {

using WriterTestRuns::NumberedRows;
using WriterTestRuns::TLogLines;
using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

TRunResult RunRows(TDataWriter& w, const TRows& rows) {
  WriterTestRuns::TRunWay way;
  way.EveryErrorText = true;
  return WriterTestRuns::RunRows(w, rows, way);
}

// A scratch database made on node 1 (the cluster creates it on every node),
// a client on each node that reads what the cluster committed, the log's
// lines, and a MySQL writer whose logon reaches node 1 directly or through
// a TCP proxy.
class ClusterWrites : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_GALERA();
    REQUIRE_TEST_DB();
    FPorts = TTestGalera::Ports();
    ASSERT_EQ(FPorts.size(), 3u);
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FScratch = std::make_unique<TClusterScratch>("cluster");
    FDatabase = FScratch->Database();
    for (int node = 1; node <= 3; ++node) {
      FScratch->Checker(node).Exec("set session wsrep_sync_wait = 15");
      FScratch->Checker(node).Exec("use `" + FDatabase + "`");
    }
    FLog = std::make_unique<TLogLines>();
  }
  void TearDown() override {
    FWriter.reset();
    FLogon.reset();
    FProxy.reset();
    FLog.reset();
    if (FScratch) {
      FScratch->Checker(1).Exec("set global wsrep_max_ws_rows = 0");
      FScratch->Checker(1).Exec("set global wsrep_max_ws_size = 2147483647");
    }
    FScratch.reset();
  }

  // A client of its own on node (1 to 3) that reads what the cluster
  // committed.
  std::unique_ptr<TTestMariaDb> Client(int node) {
    auto c = std::make_unique<TTestMariaDb>(TTestGalera::Host(), TTestGalera::Port(node), TTestGalera::User(),
                                            TTestGalera::Password(), FDatabase);
    c->Exec("set session wsrep_sync_wait = 15");
    return c;
  }

  TTestMariaDb& Node(int i) { return FScratch->Checker(i + 1); }

  // The writer's logon to node 1; through a new proxy with proxied.
  TUniConnection& Logon(bool proxied = false) {
    int port = FPorts[0];
    if (proxied) {
      FProxy = std::make_unique<TTestTcpProxy>(TTestGalera::Host(), FPorts[0]);
      port = FProxy->Port();
    }
    FLogon = std::make_unique<TUniConnection>();
    FLogon->SetProviderName("MySQL");
    FLogon->SetServer(TTestGalera::Host());
    FLogon->SetPort(port);
    FLogon->SetUsername(TTestGalera::User());
    FLogon->SetPassword(TTestGalera::Password());
    FLogon->SetDatabase(FDatabase);
    FLogon->Connect();
    return *FLogon;
  }

  TUniDBWriter& Writer(TUniConnection& logon, const std::string& table, const std::string& loadType,
                       const std::string& method = "", int sessions = 3) {
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = table;
    FStruct->LoadType = loadType;
    if (loadType != "Append") FStruct->UpdateKey = "id";
    WriterTestRuns::ReadTableColumns(*FStruct, logon, Node(0), FDatabase, table);
    FWriter = WriterTestRuns::FactoryWriter(logon);
    EXPECT_NE(dynamic_cast<TMysqlWriter*>(FWriter.get()), nullptr);
    FWriter->SetTableStruct(FStruct.get());
    if (!method.empty()) {
      EXPECT_TRUE(WriteMethodOf(method)) << method;
      FWriter->SetWriteMethod(WriteMethodOf(method));
    }
    FWriter->SetWriteSessions(sessions);
    return *FWriter;
  }

  // Every node holds the same rows of table.
  void ExpectSameOnEveryNode(const std::string& table) {
    const std::string sql = "select count(*), coalesce(sum(crc32(concat_ws('|', id, name))), 0) from `" + table + "`";
    const auto first = Node(0).Query(sql);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(Node(i).Query(sql), first) << "node " << i + 1;
  }

  // The file's rows 0 .. n-1 are each stored once or rejected, on every
  // node.
  void ExpectEveryRowOnce(const std::string& table, int n) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("node " + IntToStr(i + 1));
      EXPECT_EQ(Node(i).Scalar("select count(*) from `" + table + "`"), IntToStr(n));
      EXPECT_EQ(Node(i).Scalar("select count(*) from `" + table + "` where name = concat('n', id)"), IntToStr(n));
    }
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::vector<int> FPorts;
  std::unique_ptr<TClusterScratch> FScratch;
  std::string FDatabase;
  std::unique_ptr<TLogLines> FLog;
  std::unique_ptr<TTestTcpProxy> FProxy;
  std::unique_ptr<TUniConnection> FLogon;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
};

}  // namespace

// Two clients insert keys of the file on node 2 while the file is loaded
// through node 1: a file row whose key they took first is rejected with the
// server's message; every other row is stored, once, on every node, and no
// batch the cluster undid is counted as stored.
TEST_F(ClusterWrites, AnotherWriterOnNode2LosesNoRowOfTheFile) {
  constexpr int kRows = 30000;
  for (const char* method : {"loader", "batch_operate"}) {
    SCOPED_TRACE(method);
    Node(0).Exec("drop table if exists t");
    Node(0).Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
    TUniDBWriter& w = Writer(Logon(), "t", "Append", method);
    std::atomic<bool> stop{false};
    std::atomic<int> inserted{0};
    std::vector<std::thread> others;
    for (int c = 0; c < 2; ++c) {
      others.emplace_back([&, c] {
        const std::unique_ptr<TTestMariaDb> other = Client(2);
        std::mt19937 pick(static_cast<unsigned>(c + 1));
        while (!stop.load()) {
          const int id = static_cast<int>(pick() % kRows);
          try {
            other->Exec("insert into t values (" + IntToStr(id) + ", 'other')");
            ++inserted;
          } catch (const std::exception&) {
            // The key is the file's already, or the cluster refused the
            // insert: either way it is not in the table.
          }
        }
      });
    }
    // The other clients are writing before the load begins.
    ASSERT_TRUE(Eventually([&] { return inserted.load() >= 20; }, std::chrono::seconds(30)));
    const TRunResult r = RunRows(w, NumberedRows(kRows));
    stop = true;
    for (std::thread& t : others) t.join();

    ASSERT_GT(inserted.load(), 0);
    EXPECT_EQ(w.Executor() ? w.Executor()->PerhapsCommittedRows() : 0, 0);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("node " + IntToStr(i + 1));
      const int64_t ours = StrToInt64Def(Node(i).Scalar("select count(*) from t where name = concat('n', id)"), -1);
      const int64_t theirs = StrToInt64Def(Node(i).Scalar("select count(*) from t where name = 'other'"), -1);
      EXPECT_EQ(Node(i).Scalar("select count(*) from t"), IntToStr(ours + theirs));
      // Every file row is stored or rejected, and the count follows the
      // table.
      EXPECT_EQ(ours + r.ErrorRows, kRows);
    }
    // A rejected row is one whose key the other clients hold.
    std::string rejected;
    for (int64_t n : r.Rejected) rejected += (rejected.empty() ? "" : ",") + IntToStr(n);
    if (!rejected.empty()) {
      EXPECT_EQ(Node(0).Scalar("select count(*) from t where name = 'other' and id in (" + rejected + ")"),
                IntToStr(static_cast<int64_t>(r.Rejected.size())));
    }
    EXPECT_EQ(static_cast<int64_t>(r.Rejected.size()), r.ErrorRows);
    // The rejected rows' texts are those of the numbers named.
    std::string named;
    for (int64_t n : r.Rejected) named += WriterTestRuns::BadLine(TRow{IntToStr(n), "n" + IntToStr(n)});
    EXPECT_EQ(r.BadText, named);
    EXPECT_EQ(r.ErrorText.find("not committed"), std::string::npos) << r.ErrorText.substr(0, 2000);
    ExpectSameOnEveryNode("t");
    FWriter.reset();
  }
}

// The first batch's commit on node 1 fails certification, and again when it
// runs alone: while each COMMIT is held back, a client on node 2 inserts
// and deletes one of its keys, and the cluster aborts the batch. The batch
// is written again in parts; no row of it is rejected, since none
// conflicts with anything that stays.
TEST_F(ClusterWrites, ABatchWhoseCommitFailsCertificationIsWrittenAgain) {
  Node(0).Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  TUniConnection& logon = Logon(true);
  std::vector<int> rules;
  for (int nth : {1, 2})
    rules.push_back(FProxy->AddRule(TProxyConnections::Only(1), TProxyTrigger::Query("COMMIT", nth),
                                    TProxyFault::HoldCommand(5000)));
  TUniDBWriter& w = Writer(logon, "t", "Append", "batch_operate", 3);
  const int rows = 4 * TBatchOperateExecutor::TransactionRowsFor(1000);
  std::atomic<int> conflicts{0};
  std::string conflictError;
  std::thread conflict([&] {
    try {
      for (int rule : rules) {
        if (!Eventually([&] { return FProxy->Fired(rule) == 1; }, std::chrono::seconds(60))) return;
        const std::unique_ptr<TTestMariaDb> other = Client(2);
        other->Exec("insert into t values (5, 'other')");
        other->Exec("delete from t where id = 5");
        // Node 1 has applied both before the COMMIT goes on.
        Client(1)->Scalar("select count(*) from t");
        ++conflicts;
      }
    } catch (const std::exception& e) {
      conflictError = e.what();
    }
  });
  const TRunResult r = RunRows(w, NumberedRows(rows));
  conflict.join();
  ASSERT_EQ(conflicts.load(), 2) << conflictError;
  EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 2000);
  EXPECT_EQ(r.BadText, "");
  EXPECT_EQ(w.Executor() ? w.Executor()->PerhapsCommittedRows() : 0, 0);
  EXPECT_GE(FLog->Count("Deadlock"), 1) << FLog->Text().substr(0, 3000);
  ExpectEveryRowOnce("t", rows);
  ExpectSameOnEveryNode("t");
}

// The cluster's write-set limits are read and kept: no transaction passes
// wsrep_max_ws_rows or wsrep_max_ws_size, every row is stored, and the log
// says once that the limits shape the transactions, for the array-bound
// batches, the loader and the row-by-row Upsert.
TEST_F(ClusterWrites, TransactionsKeepInsideTheWriteSetLimits) {
  struct TCase {
    const char* Name;
    const char* Setting;
    const char* LoadType;
    const char* Method;
  };
  const std::vector<TCase> cases = {
      {"rows, batches", "set global wsrep_max_ws_rows = 40", "Append", "batch_operate"},
      {"rows, loader", "set global wsrep_max_ws_rows = 40", "Append", "loader"},
      {"rows, row by row", "set global wsrep_max_ws_rows = 40", "Upsert", ""},
      {"size, batches", "set global wsrep_max_ws_size = 65536", "Append", "batch_operate"},
      {"size, loader", "set global wsrep_max_ws_size = 65536", "Append", "loader"},
      {"size, row by row", "set global wsrep_max_ws_size = 65536", "Upsert", ""},
  };
  constexpr int kRows = 5000;
  TRows rows;
  for (int i = 0; i < kRows; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i), std::string(150, 'x')});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Node(0).Exec("set global wsrep_max_ws_rows = 0");
    Node(0).Exec("set global wsrep_max_ws_size = 2147483647");
    Node(0).Exec("drop table if exists t");
    Node(0).Exec("create table t (id int primary key, name varchar(20), pad varchar(200)) engine=InnoDB");
    Node(0).Exec(c.Setting);
    FLog = std::make_unique<TLogLines>();
    TUniDBWriter& w = Writer(Logon(), "t", c.LoadType, c.Method);
    const TRunResult r = RunRows(w, rows);
    EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 2000);
    EXPECT_EQ(FLog->Count("The cluster's write-set limits"), 1) << FLog->Text().substr(0, 3000);
    ExpectEveryRowOnce("t", kRows);
    ExpectSameOnEveryNode("t");
    FWriter.reset();
  }
}

// A table of an engine the cluster does not replicate is written on node 1
// only, and the log says so once; an InnoDB table gives no such line.
TEST_F(ClusterWrites, ATableTheClusterDoesNotReplicateIsWarnedAbout) {
  for (const char* engine : {"MyISAM", "InnoDB"}) {
    SCOPED_TRACE(engine);
    Node(0).Exec("drop table if exists t");
    Node(0).Exec(std::string("create table t (id int primary key, name varchar(20)) engine=") + engine);
    FLog = std::make_unique<TLogLines>();
    const TRunResult r = RunRows(Writer(Logon(), "t", "Append"), NumberedRows(100));
    EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText;
    EXPECT_EQ(Node(0).Scalar("select count(*) from t"), "100");
    const bool myisam = std::string(engine) == "MyISAM";
    EXPECT_EQ(FLog->Count("uses the MyISAM engine, which the cluster does not replicate: its rows reach only the "
                          "server written to"),
              myisam ? 1 : 0)
        << FLog->Text().substr(0, 3000);
    if (!myisam) ExpectSameOnEveryNode("t");
    FWriter.reset();
  }
}

// An Upsert through node 1 of rows half of which are in the table already:
// every node holds the file's values, each key once.
TEST_F(ClusterWrites, AnUpsertReachesEveryNode) {
  constexpr int kRows = 3000;
  Node(0).Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  Node(1).Exec("insert into t select seq, 'old' from seq_0_to_" + IntToStr(kRows - 1) + " where seq % 2 = 0");
  const TRunResult r = RunRows(Writer(Logon(), "t", "Upsert"), NumberedRows(kRows));
  EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 2000);
  ExpectEveryRowOnce("t", kRows);
  ExpectSameOnEveryNode("t");
}
