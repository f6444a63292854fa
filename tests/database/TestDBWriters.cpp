// The database writers against the throwaway MariaDB server: every load
// type, batches and their replay, rejected rows, value conversion, and what
// arrives in the table checked through an independent client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "DatabaseTestConnection.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "ULoaderExecutor.h"
#include "UDestTableInfo.h"
#include "UMysqlWriter.h"
#include "UOneByOneExecutor.h"
#include "URowsRejected.h"
#include "UWriterFailure.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniQuery.h"
#include "UValuesArrayExecutor.h"
#include "WriterTestRuns.h"

namespace {

using WriterTestRuns::BadLine;
using WriterTestRuns::R;
using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

// Drives a writer the way the record loop does (see WriterTestRuns);
// ErrorText is the last error text of a batch writer's rejection.
TRunResult RunRows(TDataWriter& w, const TRows& rows, bool beginAndEnd = true) {
  WriterTestRuns::TRunWay way;
  way.BeginAndEnd = beginAndEnd;
  return WriterTestRuns::RunRows(w, rows, way);
}

// A scratch database, the database kinds' date parsers and a MySQL writer
// for one table whose structure is read from the server, as the table
// destination fills it.
class DBWriters : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FDb = std::make_unique<TScratchMySQL>("w");
  }
  void TearDown() override {
    FWriter.reset();
    FDb.reset();
  }

  TTestMariaDb& Check() { return FDb->Checker(); }
  TUniConnection& Conn() { return FDb->Connection(); }
  void Exec(const std::string& sql) { Conn().ExecSQL(sql); }
  std::vector<std::vector<std::optional<std::string>>> Select(const std::string& sql) {
    return Check().Query(sql);
  }
  std::string Scalar(const std::string& sql) { return Check().Scalar(sql); }
  std::string T(const std::string& table) { return "`" + FDb->Database() + "`.`" + table + "`"; }

  // The writer for table, made through the factory, with the table's
  // columns and types.
  TUniDBWriter& Writer(const std::string& table, const std::string& loadType, const std::string& key = "") {
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = table;
    FStruct->LoadType = loadType;
    FStruct->UpdateKey = key;
    WriterTestRuns::ReadTableColumns(*FStruct, Conn(), Check(), FDb->Database(), table);
    FWriter = WriterTestRuns::FactoryWriter(Conn());
    EXPECT_NE(dynamic_cast<TMysqlWriter*>(FWriter.get()), nullptr);
    FWriter->SetTableStruct(FStruct.get());
    // The write method under test, for the load types that insert;
    // update-then-insert needs a key: the tables' first column.
    const std::string t = LowerCase(loadType);
    if (!FMethod.empty() && (t == "append" || t == "replace")) {
      const std::optional<TWriteMethod> method = WriteMethodOf(FMethod);
      EXPECT_TRUE(method) << FMethod;
      FWriter->SetWriteMethod(method);
      if (FMethod == "simple_upsert" && key.empty()) FStruct->UpdateKey = FStruct->FieldNames[0];
    }
    return *FWriter;
  }
  TTableStruct& Struct() { return *FStruct; }
  std::string ConnectionId() {
    TUniQuery q(&Conn());
    q.SetSQL("select connection_id()");
    q.Open();
    return q.Fields(0).AsString();
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::unique_ptr<TScratchMySQL> FDb;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
  std::string FMethod;  // set on the writer for Append and Replace; empty: its own choice
};

// The same behaviour from every write method that writes Append rows:
// array-bound batches, the bulk loader, multi-row statements and
// update-then-insert ...
class DBWriteMethods : public DBWriters, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    DBWriters::SetUp();
    FMethod = GetParam();
  }
};

// ... and from those that only insert (a duplicate key is a failure there,
// an update for update-then-insert).
class DBInsertMethods : public DBWriteMethods {};

std::string MethodName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Methods, DBWriteMethods,
                         ::testing::Values("batch_operate", "loader", "values_array", "simple_upsert"), MethodName);
INSTANTIATE_TEST_SUITE_P(Methods, DBInsertMethods, ::testing::Values("batch_operate", "loader", "values_array"),
                         MethodName);

TEST_F(DBWriters, BatchesRejectExactlyTheFailingRows) {
  Exec("create table t (id int primary key, name varchar(20), big bigint, amount decimal(30,10), qty int)");
  TRows rows;
  for (int i = 0; i < 2500; ++i) {
    const std::string id = IntToStr(i);
    // One duplicate key in every batch; a NULL (empty) where the row one
    // batch earlier had a value.
    std::string key = (i == 500 || i == 1500 || i == 2100) ? IntToStr(i - 1) : id;
    std::string qty = i % 1000 == 7 ? "" : IntToStr(i);
    TRow r = {key, "n" + id, std::string("9007199254740993"), std::string("12345678901234567890.0123456789"), qty};
    rows.push_back(r);
  }
  TUniDBWriter& w = Writer("t", "Append");
  w.BeforeWork();
  auto* batch = dynamic_cast<TBatchOperateExecutor*>(w.Executor());
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->BatchSize(), 1000);
  TRunResult r = RunRows(w, rows, false);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 3);
  EXPECT_EQ(r.BadText, BadLine(rows[500]) + BadLine(rows[1500]) + BadLine(rows[2100]));
  // Batches run side by side: their rejections may come in one report.
  std::string numbers;
  for (const std::string& e : r.WriteErrors) {
    ASSERT_EQ(e.rfind("Write error at index: ", 0), 0u) << e;
    numbers += e.substr(std::string("Write error at index: ").size());
  }
  EXPECT_EQ(numbers, " 500 1500 2100");
  EXPECT_NE(r.ErrorText.find("At: 2100, "), std::string::npos) << r.ErrorText;
  EXPECT_NE(r.ErrorText.find("Duplicate entry '2099'"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "2497");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where name in ('n500','n1500','n2100')"), "0");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where big = 9007199254740993"), "2497");
  EXPECT_EQ(Scalar("select min(amount) = max(amount) and min(amount) = '12345678901234567890.0123456789' from " +
                   T("t")),
            "1");
  EXPECT_EQ(Scalar("select group_concat(id order by id) from " + T("t") + " where qty is null"), "7,1007,2007");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where qty <> id"), "0");
}

TEST_P(DBInsertMethods, AFailedBatchAfterAGoodOneIsReplayedAndTheGoodOneStays) {
  // The second batch runs in the transaction the first one's commit
  // opened: undoing it leaves the first batch in place.
  Exec("create table t (id int primary key, name varchar(20))");
  TRows rows;
  for (int i = 0; i < 2500; ++i) rows.push_back({IntToStr(i == 1500 ? 1499 : i), "n" + IntToStr(i)});
  TRunResult r = RunRows(Writer("t", "Append"), rows);
  EXPECT_FALSE(Conn().InTransaction());
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[1500]));
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "2499");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where name = 'n1500'"), "0");
}

// The rows a writer rejects are named the way the run numbers them (the
// records of the source), in the error list and in the report.
TEST_F(DBWriters, RejectedRowsAreNamedByTheRunsNumbering) {
  Exec("create table t (id int primary key, name varchar(20))");
  TRows rows = WriterTestRuns::NumberedRows(10);
  rows[6] = {std::string("5"), std::string("duplicate")};
  TUniDBWriter& w = Writer("t", "Append");
  w.SetRowNumbering([](int64_t row) { return 100 + row; });
  w.BeforeWork();
  TRunResult r = RunRows(w, rows, false);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.WriteErrors, std::vector<std::string>{"Write error at index:  106"});
  EXPECT_EQ(r.ErrorText.rfind("At: 106, ", 0), 0u) << r.ErrorText;
}

TEST_F(DBWriters, TheNextBatchWaitsForTheReplayOfAFailedOne) {
  // The second batch fails (a duplicate inside it) and is written again row
  // by row; the third batch, filled meanwhile, names a key of a good row of
  // the second: that row stays, and the third batch's row is the one
  // rejected, as when every batch ran alone.
  Exec("create table t (id int primary key, name varchar(20))");
  TRows rows;
  for (int i = 0; i < 2500; ++i)
    rows.push_back({IntToStr(i == 1500 ? 1499 : i == 2010 ? 1010 : i), "n" + IntToStr(i)});
  TRunResult r = RunRows(Writer("t", "Append"), rows);
  EXPECT_EQ(r.ErrorRows, 2);
  EXPECT_EQ(r.BadText, BadLine(rows[1500]) + BadLine(rows[2010]));
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "2498");
  EXPECT_EQ(Scalar("select name from " + T("t") + " where id = 1010"), "n1010");
}

TEST_F(DBWriters, RowsOfABatchWhoseCommitFailsAreRejected) {
  TCommitBlocker blocker;
  Exec("create table t (id int primary key, name varchar(20))");
  // A full batch ends when the next batch's first part is ready, and its
  // commit runs while the rest of that batch is filled: its failure is told
  // with the end of the next batch. With no batch after it, the flush ends
  // it and tells.
  const int tx = TBatchOperateExecutor::TransactionRowsFor(1000);
  const int part = TBatchOperateExecutor::PartSizeFor(tx);
  for (int total : {tx + 1500, tx}) {
    SCOPED_TRACE(total);
    Exec("truncate table t");
    Exec("set session lock_wait_timeout = 1");
    const std::string id = ConnectionId();
    const int blocked = total > tx ? tx + part : tx;
    TRows first, rest;
    for (int i = 0; i < total; ++i) (i < blocked ? first : rest).push_back({IntToStr(i), "n" + IntToStr(i)});
    TUniDBWriter& w = Writer("t", "Append");
    w.BeforeWork();
    blocker.Block();
    for (const TRow& row : first) {
      w.NewRow();
      for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), *row[i]);
      w.Write();
    }
    TRunResult r;
    if (total > tx) {
      blocker.WaitForACommitToGiveUp(id);
      blocker.Release();
      r = RunRows(w, rest, false);
    } else {
      try {
        w.FlushBatch();
        ADD_FAILURE() << "the flush told no rejected rows";
      } catch (const ERowsRejected& e) {
        r.WriteErrors.push_back(e.what());
        r.ErrorRows = e.GetErrorRowCount();
        r.BadText = e.GetBadRowsText();
        r.ErrorText = e.GetErrorText();
      }
      blocker.Release();
    }
    w.AfterWork();
    EXPECT_FALSE(Conn().InTransaction());
    if (total > tx) {
      // Released before it ran again alone: its commit went through then,
      // and no row is rejected.
      EXPECT_EQ(r.ErrorRows, 0);
      EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(total));
      continue;
    }
    first.resize(static_cast<size_t>(tx));
    EXPECT_EQ(r.ErrorRows, tx);
    std::string all;
    for (const TRow& row : first) all += BadLine(row);
    EXPECT_EQ(r.BadText, all);
    ASSERT_EQ(r.WriteErrors.size(), 1u);
    EXPECT_EQ(r.WriteErrors[0].rfind("Write error at index:  0 1 2 ", 0), 0u);
    EXPECT_NE(r.ErrorText.find("The row was not committed: "), std::string::npos) << r.ErrorText;
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(total - tx));
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id < " + IntToStr(tx)), "0");
  }
}

TEST(BatchOperateExecutor, BatchSizesFollowTheColumnWeights) {
  std::vector<TFieldType> ten(10, TFieldType::ftInteger);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeFor(ten), 1000);
  std::vector<TFieldType> mixed(5, TFieldType::ftInteger);
  mixed.insert(mixed.end(), 3, TFieldType::ftDateTime);
  mixed.insert(mixed.end(), 2, TFieldType::ftBlob);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeFor(mixed), 800);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeFor(std::vector<TFieldType>(50, TFieldType::ftString)), 100);
}

TEST_P(DBWriteMethods, HostileValuesArriveByteForByte) {
  Exec("create table t (id int primary key, s varchar(200), m text)");
  const std::string values[] = {
      "O'Brien", "back\\slash\\", "a;b", "-- comment", std::string("nul\0byte", 8), "\xF0\x9F\x98\x80 \xF0\xA0\x80\x8B",
      "two\r\nlines", "\"quoted\"", "''", ":p_s_0", "AT'&T", "",
  };
  for (const char* loadType : {"Append", "Upsert"}) {
    Exec("truncate table t");
    TRows rows;
    int id = 0;
    for (const std::string& v : values) rows.push_back({IntToStr(id++), v, v});
    TUniDBWriter& w = Writer("t", loadType, "id");
    TRunResult r = RunRows(w, rows);
    EXPECT_EQ(r.ErrorRows, 0) << loadType;
    auto got = Select("select s, m from " + T("t") + " order by id");
    ASSERT_EQ(got.size(), std::size(values)) << loadType;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i][0].value_or("<null>"), values[i]) << loadType << " " << i;
      EXPECT_EQ(got[i][1].value_or("<null>"), values[i]) << loadType << " " << i;
    }
  }
}

TEST_F(DBWriters, EveryLoadType) {
  Exec("create table t (id int primary key, name varchar(20))");
  auto content = [&] {
    std::string s;
    for (auto& row : Select("select id, name from " + T("t") + " order by id"))
      s += *row[0] + "=" + row[1].value_or("NULL") + " ";
    return s;
  };
  auto reset = [&] { Check().Exec("delete from " + T("t")); Exec("insert into t values (1,'a'),(2,'b')"); };
  struct TCase {
    const char* LoadType;
    bool Batch;
    std::string After;
  } cases[] = {
      {"Append", true, "1=a 2=b 3=c "},
      {"REPLACE", true, "2=x 3=c "},
      {"Update", false, "1=a 2=x "},
      {"Upsert", false, "1=a 2=x 3=c "},
  };
  for (const TCase& c : cases) {
    reset();
    const bool append = std::string(c.LoadType) == "Append";
    TRows rows = append ? TRows{{"3", "c"}} : TRows{{"2", "x"}, {"3", "c"}};
    TUniDBWriter& w = Writer("t", c.LoadType, "ID");
    TRunResult r = RunRows(w, rows);
    // An update of a key no row has (3) is no error: it changes nothing.
    EXPECT_EQ(r.ErrorRows, 0) << c.LoadType << " " << (r.WriteErrors.empty() ? "" : r.WriteErrors[0]);
    EXPECT_EQ(w.IsBatchWriter(), c.Batch) << c.LoadType;
    EXPECT_EQ(content(), c.After) << c.LoadType;
  }
  // An update whose key names no column is refused before any row.
  reset();
  TUniDBWriter& w = Writer("t", "Update", "nosuch");
  EXPECT_THROW(w.BeforeWork(), Exception);
  EXPECT_EQ(content(), "1=a 2=b ");
  TUniQuery q(&Conn());
  q.SetSQL("select @@session.sql_mode");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString().find("STRICT_ALL_TABLES"), std::string::npos);
}

TEST_P(DBWriteMethods, ValuesThatCannotBeWrittenAsTheyAreRejectTheirRow) {
  Exec("create table t (id int primary key, qty int, amount decimal(10,2), d date, dt datetime, s varchar(5),"
       " flag tinyint)");
  TUniDBWriter& w = Writer("t", "Append");
  Struct().DateFormats.SetValue("d", "%d/%m/%Y");
  Struct().NullIfs.SetValue("s", "n/a");
  Struct().NullIfs.SetValue("d", "n/a");
  Struct().NullIfs.SetValue("qty", "n/a");
  TRows rows = {
      {"1", "12", "1,234.50", "29/02/2024", "2024-02-29 13:45:07", "abc", "yes"},
      {"2", "NA", "", "N/A", "", "N/A", "no"},
      {"3", " 12.0 ", "-0.5", "01/01/1900", "1900-01-01 00:00:00", "", "1"},
      {"4", "12.5", "1", "01/01/2024", "", "", ""},        // a fraction in an integer column
      {"5", "abc", "1", "01/01/2024", "", "", ""},         // text in a number column
      {"6", "1", "1", "30/02/2024", "", "", ""},           // an impossible date
      {"7", "1", "1", "01/01/2024", "", "toolong", ""},    // too long for the column
      {"8", "numberlong(7)", "$5", "01/01/2024", "", "", ""},
      {"9", "1", "x1", "01/01/2024", "", "", ""},
      {"10", "1", "12.345", "01/01/2024", "", "", ""},    // more places than the column keeps
      {"11", "1", "12.3400", "01/01/2024", "", "", ""},
  };
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.ErrorRows, 6);
  // Each is refused before it reaches the server, in the order of the rows.
  EXPECT_EQ(r.BadText, BadLine(rows[3]) + BadLine(rows[4]) + BadLine(rows[5]) + BadLine(rows[6]) + BadLine(rows[8]) +
                           BadLine(rows[9]))
      << r.BadText;
  auto got = Select("select id, qty, amount, d, dt, s, flag from " + T("t") + " order by id");
  ASSERT_EQ(got.size(), 5u);
  auto line = [](const std::vector<std::optional<std::string>>& row) {
    std::string s;
    for (auto& v : row) s += v.value_or("NULL") + "|";
    return s;
  };
  EXPECT_EQ(line(got[0]), "1|12|1234.50|2024-02-29|2024-02-29 13:45:07|abc|1|");
  EXPECT_EQ(line(got[1]), "2|NULL|NULL|NULL|NULL|NULL|0|");
  EXPECT_EQ(line(got[2]), "3|12|-0.50|1900-01-01|1900-01-01 00:00:00||1|");
  EXPECT_EQ(line(got[3]), "8|7|5.00|2024-01-01|NULL||NULL|");
  EXPECT_EQ(line(got[4]), "11|1|12.34|2024-01-01|NULL||NULL|");
  // The session's own SQL mode is back after the work.
  TUniQuery q(&Conn());
  q.SetSQL("select @@session.sql_mode");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString().find("STRICT_ALL_TABLES"), std::string::npos);
}

TEST_F(DBWriters, BinaryLargeObjectTableGoesRowByRow) {
  Exec("create table t (id int primary key, b blob, note varchar(10))");
  for (const char* loadType : {"Append", "Update"}) {
    Exec("delete from t");
    if (std::string(loadType) == "Update") Exec("insert into t values (1, null, 'old')");
    TUniDBWriter& w = Writer("t", loadType, "id");
    TRunResult r = RunRows(w, {{"1", std::string("\x01\x00\xFFz", 4), "new"}});
    EXPECT_EQ(w.WriteMethod(), TWriteMethod::OneByOne) << loadType;
    EXPECT_FALSE(w.IsBatchWriter());
    EXPECT_EQ(r.ErrorRows, 0) << loadType;
    EXPECT_EQ(Scalar("select hex(b) from " + T("t") + " where id = 1 and note = 'new'"), "0100FF7A") << loadType;
  }
}

TEST_F(DBWriters, RowByRowRejectsTheFailingRowAndKeepsTheOthers) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("insert into t values (1, 'a')");
  TRows rows;
  for (int i = 2; i < 130; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i)});
  rows.insert(rows.begin() + 60, TRow{"1", "dup"});  // an existing key: updated
  TUniDBWriter& w = Writer("t", "Upsert", "id");
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(Scalar("select name from " + T("t") + " where id = 1"), "dup");
  // A value the server refuses fails that row alone; rows before and after
  // it, across commits, stay written.
  rows = {{"200", "ok"}, {"201", "much too long for the column"}, {"202", "ok"}};
  r = RunRows(Writer("t", "Upsert", "id"), rows);
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[1]));
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "131");
}

TEST_F(DBWriters, NonTransactionalTableIsWrittenRowByRow) {
  Exec("create table t (id int primary key, name varchar(20)) engine=MyISAM");
  TRows rows;
  for (int i = 0; i < 20; ++i) rows.push_back({IntToStr(i == 10 ? 3 : i), "n"});
  TUniDBWriter& w = Writer("t", "Append");
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(w.WriteMethod(), TWriteMethod::OneByOne);
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "19");
}

// The log names the method the writer chose as it always has.
TEST_F(DBWriters, TheLogNamesTheChosenWriteMethod) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("create table m (id int primary key, name varchar(20)) engine=MyISAM");
  const std::pair<const char*, const char*> cases[] = {
      {"t", "[debug]\tTMysqlWriter.ChooseWriteMethod: batch_operate\r\n"},
      {"m", "[debug]\tTMysqlWriter.ChooseWriteMethod: one_by_one\r\n"},
  };
  for (const auto& [table, line] : cases) {
    WriterTestRuns::TLogLines log;
    RunRows(Writer(table, "Append"), {{"1", "a"}});
    EXPECT_EQ(log.Count(line), 1) << table << "\n" << log.Text();
  }
}

TEST_F(DBWriters, ReplaceFallsBackToDeleteWhenTruncateIsRefused) {
  Exec("create table p (id int primary key, name varchar(20)) engine=InnoDB");
  Exec("create table c (pid int, foreign key (pid) references p(id)) engine=InnoDB");
  Exec("insert into p values (1, 'old'), (2, 'old')");
  EXPECT_THROW(Exec("truncate table p"), Exception);
  TUniDBWriter& w = Writer("p", "Replace");
  TRunResult r = RunRows(w, {{"3", "new"}});
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(Scalar("select group_concat(id) from " + T("p")), "3");
  // A table that cannot be emptied at all fails the work, as its first
  // row is to be written, with the statement and the server's message; the
  // row is not written.
  Exec("insert into c values (3)");
  TUniDBWriter& w2 = Writer("p", "Replace");
  w2.BeforeWork();
  w2.NewRow();
  w2.SetValue(0, "4");
  w2.SetValue(1, "new");
  try {
    w2.Write();
    FAIL() << "no exception";
  } catch (const EWriterFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("delete from `p`\r\n", 0), 0u) << e.what();
  }
  w2.AfterWork();
  EXPECT_EQ(Scalar("select group_concat(id) from " + T("p")), "3");
}

// Replace tries a row without moving the table's auto-increment counter
// (an insert that is undone moves it all the same): a Replace that stores
// nothing leaves it as it was, and one that deletes the old rows (truncate
// refused) numbers the new rows on from it, as the rows' own writes move it.
TEST_F(DBWriters, ReplaceLeavesTheAutoIncrementCounterToTheRowsWritten) {
  const struct {
    const char* what;
    const char* n;      // of every row: -1 is refused
    const char* block;  // what refuses truncate: "reference", "lock" or nothing
    const char* ids;    // in the table after the work
    const char* next;   // its counter after the work (empty: as truncate and the rows made it)
  } cases[] = {
      {"truncated", "1", "", "1,2", ""},
      {"every row refused", "-1", "", "1,2,3,4,5", "6"},
      {"deleted: another table references it", "1", "reference", "6,7", "8"},
      {"deleted: truncate waits for a lock in vain", "1", "lock", "6,7", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("drop table if exists c, a");
    Exec("create table a (id int auto_increment primary key, name varchar(20), n int, constraint n_ok check (n >= 0))");
    Exec("insert into a (name, n) values ('o1', 1), ('o2', 1), ('o3', 1), ('o4', 1), ('o5', 1)");
    if (std::string(c.block) == "reference") Exec("create table c (aid int, foreign key (aid) references a (id))");
    // A transaction that read the table holds it against truncate.
    std::optional<TTestMariaDb> reader;
    if (std::string(c.block) == "lock") {
      reader.emplace(TTestDb::Host(), TTestDb::Port(), FDb->Database());
      reader->Exec("begin");
      reader->Query("select * from a");
      Exec("set session lock_wait_timeout = 1");
    }
    TUniDBWriter& w = Writer("a", "Replace");
    Struct().FieldNames.Delete(0);  // the server numbers the rows
    const TRunResult r = RunRows(w, {R({"x", c.n}), R({"y", c.n})});
    reader.reset();
    Exec("set session lock_wait_timeout = default");
    EXPECT_EQ(r.ErrorRows, std::string(c.n) == "-1" ? 2 : 0) << r.ErrorText;
    EXPECT_EQ(Scalar("select group_concat(id order by id) from " + T("a")), c.ids);
    if (*c.next) {
      EXPECT_EQ(Scalar("select AUTO_INCREMENT from information_schema.TABLES where TABLE_SCHEMA = '" +
                       FDb->Database() + "' and TABLE_NAME = 'a'"),
                c.next);
    }
  }
}

// A table whose engine cannot undo is tried on an empty copy of itself:
// nothing of the try stays in it, and a row is judged against the table as
// it will be (an old key again hides no refusal), its refusal naming the
// table.
TEST_F(DBWriters, ReplaceTriesARowOfATableThatCannotUndoOnACopy) {
  const struct {
    TRows rows;
    int64_t errors;
    const char* after;
  } cases[] = {
      {{R({"3", "5"}), R({"4", "5"})}, 0, "3:5,4:5"},
      {{R({"1", "-1"}), R({"2", "-1"})}, 2, "1:1,2:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    Exec("drop table if exists m");
    Exec("create table m (id int primary key, n int, constraint n_ok check (n >= 0)) engine=MyISAM");
    Exec("insert into m values (1, 1), (2, 1)");
    const TRunResult r = RunRows(Writer("m", "Replace"), c.rows);
    EXPECT_EQ(r.ErrorRows, c.errors);
    EXPECT_EQ(Scalar("select group_concat(concat(id, ':', n) order by id) from " + T("m")), c.after);
    if (c.errors > 0) {
      ASSERT_EQ(r.WriteErrors.size(), 2u);
      EXPECT_NE(r.WriteErrors[0].find("CONSTRAINT `n_ok` failed for `" + FDb->Database() + "`.`m`"), std::string::npos)
          << r.WriteErrors[0];
      EXPECT_EQ(r.Notice, "");
    } else {
      EXPECT_EQ(r.Notice, "Replace: 2 rows that the table `m` held before were removed.");
    }
  }
}

// The rows a Replace removes are counted exactly whatever the table's
// first key holds: whole numbers over a wide range (counted in ranges side
// by side), at the ends of BIGINT, NULL in a unique key, digits in text.
TEST_F(DBWriters, ReplaceCountsTheRowsItRemovesWhateverTheKeyHolds) {
  const struct {
    const char* key;
    const char* values;
    int held;
  } cases[] = {
      {"id int primary key", "(0), (1), (249999), (250000), (499999), (500000), (999999), (1000000)", 8},
      {"id int unique", "(null), (null), (-5000000), (0), (7), (5000000)", 6},
      {"id bigint primary key", "(-9223372036854775808), (-1), (0), (9223372036854775807)", 4},
      {"id bigint unsigned primary key", "(0), (18446744073709551615), (9223372036854775808)", 3},
      {"id decimal(30,0) primary key", "(-99999999999999999999), (1), (99999999999999999999)", 3},
      {"id varchar(20) primary key", "('1'), ('999999'), ('abc'), ('-5'), ('')", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Exec("drop table if exists k");
    Exec(std::string("create table k (") + c.key + ", n int) engine=InnoDB");
    Exec(std::string("insert into k (id) values ") + c.values);
    const TRunResult r = RunRows(Writer("k", "Replace"), {R({"3", "5"})});
    EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText;
    EXPECT_EQ(Scalar("select group_concat(concat(id, ':', n)) from " + T("k")), "3:5");
    EXPECT_EQ(r.Notice, "Replace: " + IntToStr(c.held) + " rows that the table `k` held before were removed.");
  }
}

TEST_P(DBInsertMethods, ErrorListStopsAtFifty) {
  Exec("create table t (id int primary key)");
  Exec("insert into t values (1)");
  TRows rows;
  for (int i = 0; i < 70; ++i) rows.push_back({i < 60 ? "1" : IntToStr(100 + i)});
  TUniDBWriter& w = Writer("t", "Append");
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.ErrorRows, 60);
  TStringList errors;
  errors.SetText(r.ErrorText);
  int at = 0;
  for (const std::string& line : errors) at += line.rfind("At: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(at, 50);
  EXPECT_EQ(errors[errors.Count() - 1], "Write Error Count>50");
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "11");
}

TEST_P(DBWriteMethods, DroppedRecordsAndEmptyFlush) {
  Exec("create table t (id int primary key, name varchar(20), qty int)");
  TUniDBWriter& w = Writer("t", "Append");
  w.BeforeWork();
  w.FlushBatch();  // nothing buffered: nothing runs
  // A record whose reading failed half way is never written.
  w.NewRow();
  w.SetValue(0, "1");
  w.SetValue(1, "dropped");
  w.NewRow();
  w.SetValue(0, "2");
  w.SetValue(2, "5");
  w.Write();
  w.NewRow();
  w.SetValue(0, "3");
  w.FlushBatch();
  w.AfterWork();
  auto got = Select("select id, name, qty from " + T("t") + " order by id");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(*got[0][0], "2");
  EXPECT_FALSE(got[0][1].has_value());
  EXPECT_EQ(*got[0][2], "5");
}

TEST_F(DBWriters, BatchesStayUnderTheByteLimit) {
  Exec("create table t (id int primary key, s text)");
  TUniDBWriter& w = Writer("t", "Append");
  w.BeforeWork();
  auto* batch = dynamic_cast<TBatchOperateExecutor*>(w.Executor());
  ASSERT_NE(batch, nullptr);
  batch->SetPacketLimit(1000 + TDBWriteExecutor::StatementOverhead(2));
  TRows rows;
  for (int i = 0; i < 25; ++i) rows.push_back({IntToStr(i), std::string(300, static_cast<char>('a' + i % 26))});
  rows[12][0] = "3";  // a duplicate key in the third small batch
  TRunResult r = RunRows(w, rows, false);
  EXPECT_LE(batch->BufferedRows(), 0);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[12]));
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "24");
  // Every row kept its own values, also those moved to the front of a batch.
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where s = repeat(char(97 + id % 26), 300)"), "24");
}

// The logon's connection killed under a one-session load: a new session
// takes its place, the batch it lost is written there once, and the log
// tells both.
TEST_F(DBWriters, ALostLogonConnectionIsReplacedAndItsBatchWrittenOnce) {
  Exec("create table t (id int primary key, name varchar(20))");
  const WriterTestRuns::TLogLines log;
  TUniDBWriter& w = Writer("t", "Append");
  w.SetWriteSessions(1);
  w.BeforeWork();
  TRows rows;
  for (int i = 0; i < 10; ++i) rows.push_back({IntToStr(i), "n"});
  const std::string id = ConnectionId();
  for (const TRow& row : rows) {
    w.NewRow();
    for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), *row[i]);
    w.Write();
  }
  Check().Exec("kill " + id);
  EXPECT_NO_THROW(w.FlushBatch());
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "10");
  EXPECT_EQ(log.Count("Write session 1 was lost"), 1) << log.Text();
  EXPECT_EQ(log.Count("Write session 1 was opened again"), 1) << log.Text();
}

TEST_F(DBWriters, DescriptionAndMissingFields) {
  Exec("create table t (id int)");
  TUniDBWriter& w = Writer("t", "Append");
  Struct().Schema = FDb->Database();
  EXPECT_EQ(w.GetDescription(), "To Table: `" + FDb->Database() + "`.`t`");
  Struct().FieldNames.Clear();
  try {
    w.BeforeWork();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "FieldNames is not init.");
  }
}

TEST_P(DBWriteMethods, NumberTextsAreNeverReadAsOtherNumbers) {
  Exec("create table t (id int primary key, qty bigint, amount decimal(12,2))");
  TRows rows = {
      {"1", "5", "1.5"},              // plain numbers decide the columns' kinds
      {"2", "(5)", "( 1,234.50 )"},   // accounting negatives
      {"3", "NumberInt( 7 )", "numberlong(8)"},
      {"4", "0x1F", "2"},             // explicit hexadecimal in an integer column
      {"5", "1,234", "2"},            // thousands groups
      {"6", "Item(3)", "2"},
      {"7", "ABC", "2"},
      {"8", "1F", "2"},
      {"9", "1", "0x1F"},             // hexadecimal in a decimal column
      {"10", "1", "1,5"},             // a decimal comma among decimal points
      {"11", "3,5", "2"},
      {"12", "(-5)", "2"},
      {"13", "5)", "2"},
      {"14", "(5", "2"},
      {"15", "1", "(1)(2)"},
      {"16", "1", "1,2.5"},
  };
  TRunResult r = RunRows(Writer("t", "Append"), rows);
  std::string expectedBad;
  for (size_t i = 5; i < rows.size(); ++i) expectedBad += BadLine(rows[i]);
  EXPECT_EQ(r.BadText, expectedBad);
  EXPECT_EQ(Scalar("select group_concat(concat(id, '=', qty, '/', amount) order by id separator ' ') from " + T("t")),
            "1=5/1.50 2=-5/-1234.50 3=7/8.00 4=31/2.00 5=1234/2.00");
}

TEST_P(DBWriteMethods, FloatingPointColumnsGetTheNumberTheServerReadsFromTheText) {
  Exec("create table t (id int primary key, src varchar(40), d double, f float, r real)");
  const char* values[] = {"0.1", "123456789.123456789", "-2.5e-3", "3E38", "1.5e-45", "+7", "1,234.5",
                          "0.30000000000000004", "1e400"};
  TRows rows;
  for (size_t i = 0; i < std::size(values); ++i)
    rows.push_back({IntToStr(static_cast<int64_t>(i)), values[i], values[i], values[i], values[i]});
  // In batches and row by row.
  for (const char* loadType : {"Append", "Upsert"}) {
    SCOPED_TRACE(loadType);
    Exec("truncate table t");
    TRunResult r = RunRows(Writer("t", loadType, "id"), rows);
    // Out of range for a double: refused by the server, not stored as
    // infinity or the largest double.
    EXPECT_EQ(r.BadText, BadLine(rows.back()));
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(static_cast<int64_t>(std::size(values)) - 1));
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where d <> cast(replace(src, ',', '') as double) or r <> d"
                     " or f <> cast(cast(replace(src, ',', '') as double) as float)"),
              "0");
  }
}

TEST_P(DBWriteMethods, DateColumnWithoutFormatTakesOnlyIsoTexts) {
  Exec("create table t (id int primary key, d date, dt datetime(3), tm time)");
  TRows rows = {
      {"1", "2024-02-29", "2024-02-29 10:11:12.5", "10:11:12"},
      {"2", "2024-02-29", "2024-02-29T10:11:12", "23:59:59"},
      {"3", "05/06/07", "", ""},
      {"4", "12.03.20", "", ""},
      {"5", "1/2/20", "", ""},
      {"6", "2024-2-9", "", ""},
      {"7", "", "05/06/07 10:11:12", ""},
      {"8", "", "", "101112"},
      {"9", "2024-02-30", "", ""},  // the server refuses an impossible date
  };
  TRunResult r = RunRows(Writer("t", "Append"), rows);
  std::string expectedBad;
  for (size_t i = 2; i < rows.size(); ++i) expectedBad += BadLine(rows[i]);
  EXPECT_EQ(r.BadText, expectedBad);
  EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, d, dt, tm) order by id separator ' ') from " + T("t")),
            "1/2024-02-29/2024-02-29 10:11:12.500/10:11:12 2/2024-02-29/2024-02-29 10:11:12.000/23:59:59");
}

TEST_F(DBWriters, UpdateOfAKeyNoRowHasIsCountedNotRejected) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("insert into t values (1,'a'),(2,'b')");
  // Row 1 changes nothing but still found its row; 9 and 8 find none.
  TRows rows = {{"1", "a"}, {"9", "x"}, {"2", "y"}, {"8", "z"}};
  TUniDBWriter& w = Writer("t", "Update", "id");
  w.BeforeWork();
  TRunResult r = RunRows(w, rows, false);
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(r.BadText, "");
  EXPECT_TRUE(r.WriteErrors.empty()) << r.WriteErrors[0];
  EXPECT_EQ(r.Notice, "2 rows matched no row of the table " + w.SqlCreator().GetFullTableName() +
                          " by the update key and changed nothing.");
  // The count starts afresh for the next rows (the next item of a folder).
  r = RunRows(w, {{"2", "w"}}, false);
  EXPECT_EQ(r.Notice, "");
  r = RunRows(w, {{"7", "v"}}, false);
  EXPECT_EQ(r.Notice, "1 row matched no row of the table " + w.SqlCreator().GetFullTableName() +
                          " by the update key and changed nothing.");
  w.AfterWork();
  EXPECT_EQ(Scalar("select group_concat(concat(id, '=', name) order by id) from " + T("t")), "1=a,2=w");
}

// Row by row, a commit after every 50 rows: the connection is killed with
// rows 51 to 55 written and not committed (the server undoes them). A new
// connection with the logon's settings takes its place, and those rows are
// written again there with the next one: every row once, none rejected.
TEST_F(DBWriters, RowsALostConnectionUndidAreWrittenAgainOnANewConnection) {
  Exec("create table t (id int primary key, name varchar(20))");
  const std::string connection = ConnectionId();
  TRows rows;
  for (int i = 1; i <= 56; ++i) rows.push_back({IntToStr(i), "n\"" + IntToStr(i)});
  WriterTestRuns::TLogLines log;
  TUniDBWriter& w = Writer("t", "Upsert", "id");
  w.BeforeWork();
  ASSERT_FALSE(w.IsBatchWriter());
  TRunResult r = RunRows(w, TRows(rows.begin(), rows.begin() + 55), false);
  EXPECT_EQ(r.ErrorRows, 0);
  Check().Exec("kill " + connection);
  TRunResult after = RunRows(w, TRows(rows.begin() + 55, rows.end()), false);
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(after.ErrorRows, 0) << after.ErrorText;
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "56");
  EXPECT_EQ(Scalar("select sum(name = concat('n\"', id)) from " + T("t")), "56");
  EXPECT_EQ(log.Count("a new one with the logon's settings took its place"), 1) << log.Text();
}

// The session is killed before the last commit is sent: the server undid
// its rows. Whether it committed is asked of a new connection (the
// two-phase transaction's fate, or the rows looked up by key): not
// committed, so the rows are written again there, once, and the work ends
// well.
TEST_F(DBWriters, ALastCommitOfAKilledSessionIsDecidedAndItsRowsWrittenOnce) {
  struct TCase {
    const char* Name;
    const char* Create;
    const char* LoadType;
    const char* Key;
    bool TwoPhase;
  };
  const TCase cases[] = {
      {"an upsert (two-phase)", "create table t (id int primary key, name varchar(20))", "Upsert", "id", true},
      {"an append into a keyless table (two-phase)", "create table t (id int, name varchar(20))", "Append", "",
       true},
      {"an append looked up by key", "create table t (id int primary key, name varchar(20))", "Append", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    Exec("drop table if exists t");
    Exec(c.Create);
    const std::string connection = ConnectionId();
    const TRows rows = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
    TUniDBWriter& w = Writer("t", c.LoadType, c.Key);
    w.SetWriteMethod(TWriteMethod::OneByOne);
    w.BeforeWork();
    EXPECT_EQ(w.CommitDecider().TwoPhase(), c.TwoPhase);
    TRunResult r = RunRows(w, rows, false);
    EXPECT_EQ(r.ErrorRows, 0);
    Check().Exec("kill " + connection);
    EXPECT_NO_THROW(w.AfterWork());
    EXPECT_EQ(Scalar("select group_concat(concat(id, name) order by id) from " + T("t")), "1a,2b,3c");
    // A scratch database with a logon that lives for the next case.
    FWriter.reset();
    FDb = std::make_unique<TScratchMySQL>("w");
  }
}

// Rows whose fate nothing can tell (an upsert, which no look-up decides,
// on a server that keeps no prepared transaction: a cluster's node) are
// told to the run: by the writer's numbers and in the rejected-rows file's
// form, and the work ends without failing, the run having taken them.
TEST_F(DBWriters, RowsOfALastCommitWithoutAnAnswerAreToldToTheRun) {
  Exec("create table t (id int primary key, name varchar(20))");
  const std::string connection = ConnectionId();
  TRows rows = {{"1", "a"}, {"2", "b\"c"}, {"3", "d"}};
  WriterTestRuns::TLogLines log;
  TUniDBWriter& w = Writer("t", "Upsert", "id");
  std::vector<int64_t> told;
  std::string texts, reasons;
  w.SetOnPerhapsCommitted(
      [&](const std::vector<int64_t>& numbers, const std::vector<std::string>& lines, const std::string& reason,
          const std::string&) {
        told.insert(told.end(), numbers.begin(), numbers.end());
        for (const std::string& l : lines) texts += l;
        reasons += reason;
      });
  w.BeforeWork();
  TDestTableInfo node;
  WriterTestRuns::AsOnANodeWithoutTwoPhase(w, node);
  ASSERT_FALSE(w.CommitDecider().TwoPhase());
  TRunResult r = RunRows(w, rows, false);
  EXPECT_EQ(r.ErrorRows, 0);
  // Killed with the commit: the connection is gone when the commit goes.
  Check().Exec("kill " + connection);
  EXPECT_NO_THROW(w.AfterWork());
  EXPECT_EQ(told, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(texts, BadLine(rows[0]) + BadLine(rows[1]) + BadLine(rows[2]));
  EXPECT_FALSE(reasons.empty());
  // The run names them: the writer logs nothing of them itself.
  EXPECT_EQ(log.Count("Perhaps committed"), 0) << log.Text();
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "0");
}

TEST_P(DBWriteMethods, ColumnsARowLeavesOutAreNull) {
  Exec("create table t (id int primary key, i int, big bigint, s varchar(5))");
  // Rows give one column each; a refused value in between.
  TRows rows = {R({"1", "5", nullptr, nullptr}), R({"2", "-2147483648", nullptr, nullptr}),
                R({"3", nullptr, "7", nullptr}), R({"4", "x", nullptr, nullptr}),
                R({"5", nullptr, nullptr, "a"}), R({"6", nullptr, "8", nullptr})};
  for (const char* loadType : {"Append", "Upsert"}) {
    SCOPED_TRACE(loadType);
    Exec("truncate table t");
    TRunResult r = RunRows(Writer("t", loadType, "id"), rows);
    EXPECT_EQ(r.BadText, BadLine(rows[3]));
    EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, ifnull(i, '-'), ifnull(big, '-'), ifnull(s, '-')) "
                     "order by id separator ' ') from " + T("t")),
              "1/5/-/- 2/-2147483648/-/- 3/-/7/- 5/-/-/a 6/-/8/-");
  }
}

TEST_P(DBWriteMethods, TimeColumnsTakeEveryTimeTheServerKeeps) {
  Exec("create table t (id int primary key, tm time, tm3 time(3))");
  // A negative time among the samples leaves nothing a time-of-day format
  // fits: the column still takes the server's own times.
  TUniDBWriter& w = Writer("t", "Append");
  Struct().DateFormats.SetValue("tm", "auto detect");
  w.ReadSourceSample({{"1", "10:00:00", ""}, {"2", "-01:00:00", ""}});
  TRows rows = {
      {"1", "10:00:00", "10:00:00.5"},  {"2", "-01:00:00", "-838:59:59.999"},
      {"3", "838:59:59", "24:00:00"},   {"4", "-838:59:59", "100:00"},
      {"5", "839:00:00", ""},           {"6", "", "10:00:00.1234"},
      {"7", "10:00:00.5", ""},
  };
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.BadText, BadLine(rows[4]) + BadLine(rows[5]) + BadLine(rows[6]));
  EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, tm, tm3) order by id separator ' ') from " + T("t")),
            "1/10:00:00/10:00:00.500 2/-01:00:00/-838:59:59.999 3/838:59:59/24:00:00.000 4/-838:59:59/100:00:00.000");
}

TEST_P(DBWriteMethods, DetectPerRecordReadsEachValueByItsOwnFormat) {
  for (const char* each : {"one_by_one", "batch_operate"}) {
    // A BLOB table goes row by row by the writer's own choice.
    const std::string method = std::string(each) == "one_by_one" ? each : GetParam();
    FMethod = std::string(each) == "one_by_one" ? "" : GetParam();
    SCOPED_TRACE(method);
    Exec("drop table if exists t");
    // A BLOB column makes the writer go row by row.
    Exec(std::string("create table t (id int primary key, dt datetime(3), d date") +
         (FMethod.empty() ? ", b blob" : "") + ")");
    TUniDBWriter& w = Writer("t", "Append");
    Struct().DateFormats.SetValue("dt", "detect per record");
    Struct().DateFormats.SetValue("d", "Detect Per Record");
    TRows rows = {
        {"1", "25/02/2020 10:20:30", "31.01.2020"},
        {"2", "2020-01-31T10:20:30.125", "Jan 5, 2021"},
        {"3", "Thu, 02 Jan 2020 10:20:30 +0100", "20200131"},
        {"4", "someday", "2020-01-31"},
        {"5", "2020-01-31", "30.02.2020"},
    };
    TRunResult r = RunRows(w, rows);
    EXPECT_EQ(w.WriteMethod(), WriteMethodOf(method));
    EXPECT_EQ(r.BadText, BadLine(rows[3]) + BadLine(rows[4]));
    EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, dt, d) order by id separator ' ') from " + T("t")),
              "1/2020-02-25 10:20:30.000/2020-01-31 2/2020-01-31 10:20:30.125/2021-01-05 "
              "3/2020-01-02 10:20:30.000/2020-01-31");
  }
}

// One hostile file, every write method: the table ends the same and the
// same rows are rejected as with array-bound batches.
TEST_F(DBWriters, EveryWriteMethodEndsWithTheSameTableAndRejectedRows) {
  Exec("create table h (id int primary key, code varchar(10) unique, s varchar(20) not null, n int, d date,"
       " m text)");
  const std::string nul("nul\0byte", 8);
  TRows rows = {
      {"1", "a", "O'Brien \"q\"", "1", "2024-02-29", "it's \"quoted\""},
      {"2", "b", "back\\slash\\", "2", "", "\\N"},
      {"3", "c", nul, "3", "", nul},
      {"4", "d", "\xF0\x9F\x98\x80 \xF0\xA0\x80\x8B", "4", "", "\xF0\x9F\x98\x80"},
      {"5", "a", "duplicate code", "5", "", ""},              // the server refuses: unique code
      {"6", "f", "much too long for twenty", "6", "", ""},    // longer than the column
      {"7", "g", "bad number", "12abc", "", ""},
      {"8", "h", "impossible date", "8", "2023-02-29", ""},
      {"9", "i", "null", "9", "", ""},                        // the server refuses: s is not null
      {"10", "j", "tab\there", "10", "", "line\nbreak\r\nend\\"},
      {"11", "k", ":p_s_0", "99999999999", "", ""},          // beyond an int
      {"12", "l", "\\t\\n", "-12", "1999-12-31", "a;b -- c"},
      {"13", "a", "another duplicate", "13", "", ""},
      {"14", "", "", "", "", ""},
  };
  auto table = [&] {
    std::string out;
    for (auto& row : Select("select id, code, hex(s), n, d, hex(m) from " + T("h") + " order by id")) {
      for (auto& v : row) out += v.value_or("NULL") + "|";
      out += "\n";
    }
    return out;
  };
  auto sorted = [](const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find("\"\r\n", from);
      end = end == std::string::npos ? text.size() : end + 3;
      lines.push_back(text.substr(from, end - from));
      from = end;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  std::string expectedTable;
  std::vector<std::string> expectedBad;
  for (const char* method : {"batch_operate", "loader", "values_array", "simple_upsert"}) {
    SCOPED_TRACE(method);
    Exec("truncate table h");
    // A session that reads no backslash escapes: the writer's literals
    // and loads still arrive as they are, and the mode is back afterwards.
    Exec("set session sql_mode = 'NO_BACKSLASH_ESCAPES'");
    FMethod = method;
    TUniDBWriter& w = Writer("h", "Append", "id");
    TRunResult r = RunRows(w, rows);
    EXPECT_EQ(w.WriteMethod(), WriteMethodOf(method));
    {
      TUniQuery q(&Conn());
      q.SetSQL("select @@session.sql_mode");
      q.Open();
      EXPECT_EQ(q.Fields(0).AsString(), "NO_BACKSLASH_ESCAPES");
    }
    if (expectedTable.empty()) {
      // batch_operate: the rows it rejects, named.
      expectedTable = table();
      expectedBad = sorted(r.BadText);
      std::string bad;
      for (int i : {4, 5, 6, 7, 8, 10, 12}) bad += BadLine(rows[static_cast<size_t>(i)]);
      EXPECT_EQ(expectedBad, sorted(bad));
      EXPECT_EQ(Scalar("select count(*) from " + T("h")), "7");
      EXPECT_EQ(Scalar("select count(*) from " + T("h") + " where m = '\\\\N'"), "1");
      continue;
    }
    EXPECT_EQ(r.ErrorRows, 7);
    EXPECT_EQ(sorted(r.BadText), expectedBad);
    EXPECT_EQ(table(), expectedTable);
  }
}

TEST_F(DBWriters, ValuesArrayWritesHundredRowsPerStatementAndReplaysAFailingOne) {
  // A table and a column named "values": the statement's head is not found
  // by searching its text.
  Exec("create table `values` (id int primary key, `values` varchar(20))");
  FMethod = "values_array";
  TUniDBWriter& w = Writer("values", "Append");
  w.BeforeWork();
  auto* va = dynamic_cast<TValuesArrayExecutor*>(w.Executor());
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(va->BatchSize(), 100);
  TRows rows;
  for (int i = 0; i < 250; ++i) rows.push_back({IntToStr(i == 160 ? 3 : i), "v" + IntToStr(i)});
  // The first two rows' statement, as it goes to the server.
  w.NewRow();
  w.SetValue(0, "1000");
  w.SetValue(1, "values (");
  w.Write();
  w.NewRow();
  w.SetValue(0, "1001");
  w.Write();
  EXPECT_EQ(va->StatementText(),
            "insert into `values` (`id`,`values`) \r\n  values\r\n (1000,'values (') ,\r\n (1001,null) ");
  EXPECT_EQ(va->RowStatementText(1), "insert into `values` (`id`,`values`) \r\n  values\r\n (1001,null) ");
  w.FlushBatch();
  const int64_t before = va->StatementCount();
  TRunResult r = RunRows(w, rows, false);
  // 100, 100 and 50 rows; the second statement fails for its duplicate and
  // its 100 rows go again alone.
  EXPECT_EQ(va->StatementCount() - before, 3 + 100);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[160]));
  EXPECT_EQ(r.WriteErrors, std::vector<std::string>{"Write error at index:  160"});
  EXPECT_EQ(r.ErrorText.rfind("At: 160, insert into `values`", 0), 0u) << r.ErrorText;
  EXPECT_NE(r.ErrorText.find("Duplicate entry '3'"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Scalar("select count(*) from " + T("values")), "251");
}

TEST_F(DBWriters, UpdateThenInsert) {
  // No key on the table: a row equal to one in the table must not be
  // inserted again because its UPDATE changed nothing.
  Exec("create table t (id int, name varchar(5), qty int)");
  Exec("insert into t values (1, 'a', 1), (2, 'b', 2)");
  FMethod = "simple_upsert";
  TUniDBWriter& w = Writer("t", "Append", "id");
  TRows rows = {
      {"1", "a", "1"},           // as it is: found, not inserted
      {"2", "bb", "20"},         // an existing key: updated only
      {"3", "c", "3"},           // a new key: inserted
      {"4", "toolong", "4"},     // refused before it is sent
      {"5", "e", "x"},           // refused before it is sent
      R({"6", "f", nullptr}),    // its own values, not those of the rows before
  };
  TRunResult r = RunRows(w, rows);
  EXPECT_FALSE(w.IsBatchWriter());
  EXPECT_EQ(r.ErrorRows, 2);
  EXPECT_EQ(r.BadText, BadLine(rows[3]) + BadLine(rows[4]));
  EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, name, ifnull(qty, '-')) order by id) from " + T("t")),
            "1/a/1,2/bb/20,3/c/3,6/f/-");
  // A row the server refuses raises its statement and the message; the
  // next row is written with its own values.
  Exec("alter table t add unique (name)");
  r = RunRows(Writer("t", "Append", "id"), {{"7", "a", "7"}, {"8", "h", "8"}});
  EXPECT_EQ(r.ErrorRows, 1);
  ASSERT_EQ(r.WriteErrors.size(), 1u);
  EXPECT_EQ(r.WriteErrors[0].rfind("insert into `t`", 0), 0u) << r.WriteErrors[0];
  EXPECT_NE(r.WriteErrors[0].find("Duplicate entry 'a'"), std::string::npos);
  EXPECT_EQ(Scalar("select group_concat(id order by id) from " + T("t")), "1,2,3,6,8");
}

TEST_F(DBWriters, LoaderLoadsPortionsOfTwoThousandRowsEachInItsTransaction) {
  Exec("create table t (id int primary key, name varchar(40), d date)");
  FMethod = "loader";
  TUniDBWriter& w = Writer("t", "Append");
  // The user's format of the date column holds (never detected afresh
  // from the first value, which would read 01/02 as January 2nd).
  Struct().DateFormats.SetValue("d", "%d/%m/%Y");
  w.BeforeWork();
  auto* loader = dynamic_cast<TLoaderExecutor*>(w.Executor());
  ASSERT_NE(loader, nullptr);
  TRows rows;
  for (int i = 0; i < 4500; ++i)
    rows.push_back({IntToStr(i == 3000 ? 2999 : i), "n" + IntToStr(i), i % 2 ? "01/02/2024" : "13/02/2024"});
  TRunResult r = RunRows(w, TRows(rows.begin(), rows.begin() + 2500), false);
  // Every row of an item is in the table once the item is flushed.
  EXPECT_EQ(loader->PortionCount(), 2);
  EXPECT_FALSE(Conn().InTransaction());
  EXPECT_EQ(Check().Scalar("select count(*) from " + T("t")), "2500");
  TRunResult r2 = RunRows(w, TRows(rows.begin() + 2500, rows.end()), false);
  // 2000 + 500, then 2000 (with the duplicate: undone, written again row
  // by row) + 0.
  EXPECT_EQ(loader->PortionCount(), 3);
  EXPECT_EQ(loader->ReplayedPortionCount(), 1);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 0);
  EXPECT_EQ(r2.ErrorRows, 1);
  EXPECT_EQ(r2.BadText, BadLine(rows[3000]));
  EXPECT_EQ(r2.WriteErrors, std::vector<std::string>{"Write error at index:  500"});
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "4499");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where d = '2024-02-01'"), "2250");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where name = 'n3000'"), "0");
}

TEST_F(DBWriters, LoaderPortionsOnSeveralConnectionsEndAsIfLoadedOneAfterTheOther) {
  // Three portions load at once, five in all. The first fails (a key
  // repeated) and is
  // written again row by row while the others wait: its row with key 4100
  // stays, and the third portion's later row with that key is the one
  // rejected; a key of the first portion repeated in the second is
  // rejected in the second, as is the second's first row, whose key the
  // first portion's last row has. The session's time zone holds on every
  // connection (the last portions load on the other connections).
  Exec("create table t (id int primary key, name varchar(5), ts timestamp null)");
  Exec("set session time_zone = '+05:00'");
  FMethod = "loader";
  TUniDBWriter& w = Writer("t", "Append");
  w.BeforeWork();
  auto* loader = dynamic_cast<TLoaderExecutor*>(w.Executor());
  ASSERT_NE(loader, nullptr);
  TRows rows;
  for (int i = 0; i < 10000; ++i) {
    const int id = i == 10 ? 5 : i == 20 ? 4100 : i == 2500 ? 30 : i == 1999 ? 2000 : i;
    rows.push_back({IntToStr(id), "n" + IntToStr(i % 1000), "2024-01-01 10:00:00"});
  }
  TRunResult r = RunRows(w, rows, false);
  EXPECT_EQ(loader->SessionCount(), 3);
  EXPECT_EQ(loader->PortionCount(), 5);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 4);
  EXPECT_EQ(r.BadText, BadLine(rows[10]) + BadLine(rows[2000]) + BadLine(rows[2500]) + BadLine(rows[4100]));
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "9996");
  EXPECT_EQ(Scalar("select group_concat(name order by id) from " + T("t") + " where id in (5, 30, 2000, 4100)"),
            "n5,n30,n999,n20");
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where id in (10, 20, 1999, 2500)"), "0");
  EXPECT_EQ(Scalar("select group_concat(distinct unix_timestamp(ts)) from " + T("t")), "1704085200");
}

TEST_F(DBWriters, AutoIncrementNumbersFollowTheOrderOfTheRows) {
  // Portions and batches run on several sessions side by side; the numbers
  // the table gives still follow the rows.
  for (const char* method : {"loader", "batch_operate"}) {
    SCOPED_TRACE(method);
    Exec("drop table if exists t");
    Exec("create table t (n int auto_increment primary key, id int, key (id))");
    FMethod = method;
    TUniDBWriter& w = Writer("t", "Append");
    TRows rows;
    for (int i = 0; i < 7000; ++i) rows.push_back(R({nullptr, IntToStr(static_cast<int64_t>(i)).c_str()}));
    TRunResult r = RunRows(w, rows);
    EXPECT_EQ(r.ErrorRows, 0);
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), "7000");
    EXPECT_EQ(Scalar("select count(*) from " + T("t") + " a join " + T("t") + " b on b.id = a.id + 1 where b.n < a.n"),
              "0");
  }
}

TEST_F(DBWriters, BatchesRunSideBySideOnlyWhereTheyCanBeUndone) {
  // Further sessions run batches on an InnoDB table (two, and the one that
  // ends statements on Stop); on MyISAM, which cannot undo a batch, the
  // writer's own session runs them all.
  for (const auto& [engine, further] : std::vector<std::pair<std::string, int>>{{"InnoDB", 3}, {"MyISAM", 0}}) {
    SCOPED_TRACE(engine);
    Exec("drop table if exists t");
    Exec("create table t (id int primary key, name varchar(20)) engine=" + engine);
    const std::string sessions =
        "select count(*) from information_schema.PROCESSLIST where DB = '" + FDb->Database() + "'";
    const int64_t before = StrToInt64Def(Scalar(sessions), -1);
    TUniDBWriter& w = Writer("t", "Append");
    w.BeforeWork();
    for (int i = 0; i < 3500; ++i) {
      w.NewRow();
      w.SetValue(0, IntToStr(static_cast<int64_t>(i)));
      w.SetValue(1, "n");
      w.Write();
    }
    EXPECT_EQ(StrToInt64Def(Scalar(sessions), -1) - before, further);
    w.FlushBatch();
    w.AfterWork();
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), "3500");
    // A closed session leaves the server's list a moment after the client
    // has let it go.
    std::string left;
    EXPECT_TRUE(Eventually([&] { return (left = Scalar(sessions)) == IntToStr(before); }))
        << left << " sessions, " << before << " before the work";
  }
  // A temporary table of the writer's session standing in for a table of
  // the same name gets the rows; the table it hides gets none.
  Exec("drop table t");
  Exec("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  Exec("create temporary table t (id int primary key, name varchar(20)) engine=InnoDB");
  TRows rows;
  for (int i = 0; i < 3500; ++i) rows.push_back({IntToStr(static_cast<int64_t>(i)), std::string("n")});
  TRunResult r = RunRows(Writer("t", "Append"), rows);
  EXPECT_EQ(r.ErrorRows, 0);
  TUniQuery q(&Conn());
  q.SetSQL("select count(*) from t");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "3500");
  EXPECT_EQ(Scalar("select count(*) from " + T("t")), "0");
}

TEST_F(DBWriters, BatchesSideBySideRejectWhatBatchesOneAfterTheOtherWould) {
  // Pairs of rows with one key, in neighbouring or distant transactions, the later row sometimes at the head of a batch that starts
  // while the earlier row's batch still runs: the later row is the one
  // rejected, whichever session reached the key first. A part waiting for
  // a lock of a younger batch must not wait for the server to give up: the
  // server's wait is long here, and the load must end well before it.
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("set session innodb_lock_wait_timeout = 20");
  const int tx = TBatchOperateExecutor::TransactionRowsFor(1000);
  const int part = TBatchOperateExecutor::PartSizeFor(tx);
  const int total = 6 * tx;
  struct TPair {
    int Earlier, Later, Key;
  };
  auto same = [](int earlier, int later) { return TPair{earlier, later, earlier}; };
  // Each transaction's tail names a key of the next one's head, and the
  // next one's head a key of the tail before it.
  std::vector<TPair> crossing;
  for (int b = tx; b < total; b += tx) {
    crossing.push_back({b - 10, b + 10, b + 10});
    crossing.push_back(same(b - 5, b + 5));
  }
  const std::vector<std::vector<TPair>> cases = {
      {same(tx - 1, tx)},                                  // the last row of one, the first of the next
      {same(2 * tx - part + 3, 2 * tx + 3), same(3 * tx - 5, 3 * tx + 1)},  // a last part, the next one's first
      {same(10, 4 * tx - 10), same(tx + tx / 2, tx + tx / 2 + 1)},         // far apart; inside one
      crossing,
  };
  for (const auto& pairs : cases) {
    SCOPED_TRACE(pairs.front().Earlier);
    Exec("truncate table t");
    TRows rows;
    std::vector<int> rejected;
    for (int i = 0; i < total; ++i) {
      int key = i;
      for (const TPair& p : pairs) {
        if (i == p.Earlier) key = p.Key;
        if (i == p.Later) {
          key = p.Key;
          rejected.push_back(i);
        }
      }
      rows.push_back({IntToStr(static_cast<int64_t>(key)), "n" + IntToStr(static_cast<int64_t>(i))});
    }
    std::sort(rejected.begin(), rejected.end());
    const auto start = std::chrono::steady_clock::now();
    TRunResult r = RunRows(Writer("t", "Append"), rows);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    std::string bad;
    for (int i : rejected) bad += BadLine(rows[static_cast<size_t>(i)]);
    EXPECT_EQ(r.ErrorRows, static_cast<int64_t>(rejected.size()));
    EXPECT_EQ(r.BadText, bad);
    EXPECT_EQ(Scalar("select count(*) from " + T("t")), IntToStr(static_cast<int64_t>(total - rejected.size())));
    for (const TPair& p : pairs)
      EXPECT_EQ(Scalar("select name from " + T("t") + " where id = " + IntToStr(static_cast<int64_t>(p.Key))),
                "n" + IntToStr(static_cast<int64_t>(p.Earlier)));
  }
}

TEST(ValuesArrayExecutor, OracleStatementIsOneInsertAllWithAnIntoClausePerRow) {
  TScopedAppHooks hooks;
  hooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
  TTableStruct ts;
  ts.SetDBType("Oracle");
  ts.TableName = "T";
  ts.LoadType = "Append";
  ts.FieldNames.Add("ID");
  ts.FieldNames.Add("NAME");
  ts.FieldTypes["ID"] = TFieldType::ftInteger;
  ts.FieldTypes["NAME"] = TFieldType::ftString;
  TSqlCreator creator;
  creator.SetTableStruct(&ts);
  TUniConnection c;
  c.SetProviderName("Oracle");
  TUniQuery q(&c);
  TValuesArrayExecutor e;
  e.SetSqlCreator(&creator);
  e.SetFieldNames(&ts.FieldNames);
  e.SetConnection(&q);
  e.BeforeWork();
  e.NewRow();
  e.SetValue(0, 0, "1");
  e.SetValue(0, 1, "O'Brien");
  e.Write(0);
  e.NewRow();
  e.SetValue(1, 0, "2");
  e.Write(1);
  const std::string into = "into " + creator.GetFullTableName() + " (" + creator.DBHelper().QuoteName("ID") + "," +
                           creator.DBHelper().QuoteName("NAME") + ") \r\n  values ";
  EXPECT_EQ(e.StatementText(), "insert all\r\n" + into + "(1,'O''Brien') \r\n" + into +
                                   "(2,null) \r\nselect 1 from dual");
  EXPECT_EQ(e.RowStatementText(1), "insert " + into + "(2,null) ");
}

TEST_F(DBWriters, ValuesArrayStatementsStayUnderThePacketLimit) {
  Exec("create table t (id int primary key, s text)");
  FMethod = "values_array";
  TUniDBWriter& w = Writer("t", "Append");
  w.BeforeWork();
  auto* va = dynamic_cast<TValuesArrayExecutor*>(w.Executor());
  ASSERT_NE(va, nullptr);
  va->SetPacketLimit(1000);
  TRows rows;
  for (int i = 0; i < 12; ++i) rows.push_back({IntToStr(i), std::string(300, static_cast<char>('a' + i))});
  rows[5][1] = std::string(2000, 'x');  // alone larger than a statement may be: never sent
  const int64_t before = va->StatementCount();
  TRunResult r = RunRows(w, rows, false);
  // Three rows of 300 characters per statement (a fourth would pass 1000
  // bytes): 11 rows in 4 statements.
  EXPECT_EQ(va->StatementCount() - before, 4);
  w.AfterWork();
  EXPECT_EQ(r.ErrorRows, 1);
  EXPECT_EQ(r.BadText, BadLine(rows[5]));
  EXPECT_NE(r.ErrorText.find("max_allowed_packet = 1000"), std::string::npos) << r.ErrorText;
  EXPECT_EQ(Scalar("select count(*) from " + T("t") + " where s = repeat(char(97 + id), 300)"), "11");
}

TEST_P(DBWriteMethods, IsoFormatColumnsTakeEveryValueTheirFormatReads) {
  Exec("create table t (id int primary key, dt datetime(3), d date, t2 datetime)");
  TUniDBWriter& w = Writer("t", "Append");
  TDateFormatParser& parser = Struct().DateFormatParser();
  Struct().DateFormats.SetValue("dt", parser.TranslateFormat("yyyy-mm-dd hh24:mi:ss"));
  Struct().DateFormats.SetValue("d", parser.TranslateFormat("yyyy-mm-dd"));
  Struct().DateFormats.SetValue("t2", parser.TranslateFormat("yyyy-mm-ddThh24:mi:ss"));
  TRows rows = {
      {"1", "2024-02-29 13:45:07", "2024-02-29", "2024-02-29T13:45:07"},
      {"2", "2024-2-9 1:2:3", "2024-2-9", "2024-2-9T1:2:3"},
      {"3", "2024-02-30 00:00:00", "", ""},
      {"4", "", "2024-02-31", ""},
      {"5", "", "", "2024-02-29 13:45:07"},
  };
  TRunResult r = RunRows(w, rows);
  EXPECT_EQ(r.BadText, BadLine(rows[2]) + BadLine(rows[3]) + BadLine(rows[4]));
  EXPECT_EQ(Scalar("select group_concat(concat_ws('/', id, dt, d, t2) order by id separator ' ') from " + T("t")),
            "1/2024-02-29 13:45:07.000/2024-02-29/2024-02-29 13:45:07 "
            "2/2024-02-09 01:02:03.000/2024-02-09/2024-02-09 01:02:03");
}
