// The live load and the SQL script give every value the same verdict: the
// converter's table of cases is loaded through the MySQL writer into one
// table and written through the SQL-script writer, whose script the mariadb
// client runs into a twin table. Every case is rejected by both or stored
// by both with the same value, and the script runs to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ColumnValueCases.h"
#include "DatabaseTestConnection.h"
#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UMysqlWriter.h"
#include "USqlWriter.h"
#include "UTableStruct.h"
#include "UUniQuery.h"

namespace {

using namespace ColumnValueCases;

bool IsBlobColumn(const TColumn& c) { return c.FieldType == TFieldType::ftBlob; }

bool IsTextColumn(const TColumn& c) {
  return c.FieldType == TFieldType::ftString || c.FieldType == TFieldType::ftBlob || c.FieldType == TFieldType::ftMemo;
}

class ColumnValueVerdicts : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    FDb = std::make_unique<TScratchMySQL>("verdict");
    // "script" and "onebyone" have every column; the blob column makes the
    // live writer go row by row into "onebyone". "batch" lacks it and is
    // written in array-bound batches.
    std::string columns = "id int primary key", batchColumns = columns;
    for (const TColumn& c : Columns()) {
      const std::string column = std::string(", `") + c.Name + "` " + c.DBType;
      columns += column;
      if (!IsBlobColumn(c)) batchColumns += column;
    }
    for (const char* table : {"onebyone", "script"}) Exec(std::string("create table ") + table + " (" + columns + ")");
    Exec("create table batch (" + batchColumns + ")");
    Exec("create table sentinel (x int)");
    Exec("insert into sentinel values (1)");
  }
  void TearDown() override { FDb.reset(); }
  void Exec(const std::string& sql) { FDb->Connection().ExecSQL(sql); }

  // The table's structure as the table destination fills it from the
  // server, with the cases' date formats and null markers.
  std::unique_ptr<TTableStruct> Struct(const std::string& table) {
    auto s = std::make_unique<TTableStruct>();
    s->SetDBType("MySQL");
    s->TableName = table;
    s->LoadType = "Append";
    TUniQuery q(&FDb->Connection());
    q.SetSQL("select * from `" + table + "` where 1=0");
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i) {
      s->FieldNames.Add(q.Fields(i).FieldName());
      s->FieldTypes[q.Fields(i).FieldName()] = q.Fields(i).DataType();
    }
    q.Close();
    for (auto& row : FDb->Checker().Query("select COLUMN_NAME, COLUMN_TYPE from information_schema.COLUMNS where "
                                          "TABLE_SCHEMA = '" + FDb->Database() + "' and TABLE_NAME = '" + table + "'"))
      s->FieldDBTypes.SetValue(*row[0], *row[1]);
    for (const TColumn& c : Columns()) {
      if (s->FieldNames.IndexOf(c.Name) < 0) continue;
      EXPECT_EQ(s->FieldDBTypes.Values(c.Name), c.DBType) << c.Name;
      if (*c.DateFormat) s->DateFormats.SetValue(c.Name, c.DateFormat);
      if (*c.NullMarker) s->NullIfs.SetValue(c.Name, c.NullMarker);
    }
    // A yes/no column as a destination reports it.
    s->FieldTypes["flag"] = TFieldType::ftBoolean;
    return s;
  }

  // Writes one row per case of a column the table has (id = case number,
  // the case's column = its text, every other column left out) the way the
  // record loop does; the ids of the rows a value could not be set for.
  static std::set<int> WriteCases(TDataWriter& w, const TTableStruct& s) {
    std::set<int> refused;
    w.BeforeWork();
    int id = 0;
    for (const TCase& k : Cases()) {
      ++id;
      if (s.FieldNames.IndexOf(k.Column) < 0) continue;
      w.NewRow();
      try {
        w.SetValue(0, std::to_string(id));
        w.SetValue(s.FieldNames.IndexOf(k.Column), k.Text);
      } catch (const std::exception&) {
        refused.insert(id);
        continue;
      }
      try {
        w.Write();
      } catch (const std::exception&) {
        // a batch writer names its rows at the flush
      }
    }
    if (w.IsBatchWriter()) {
      try {
        w.FlushBatch();
      } catch (const std::exception&) {
      }
    }
    w.AfterWork();
    return refused;
  }

  TScopedAppHooks FHooks;
  std::unique_ptr<TScratchMySQL> FDb;
  TTempDir FDir;
};

}  // namespace

TEST_F(ColumnValueVerdicts, LiveLoadAndScriptAgreeOnEveryCase) {
  auto scriptStruct = Struct("script");
  TSqlWriter script;
  script.SetFileName(FDir.File("cases.sql"));
  script.SetEncoding("UTF-8");
  script.SetTableStruct(scriptStruct.get());
  const std::set<int> scriptRefused = WriteCases(script, *scriptStruct);
  const TClientRun run = RunClientScript(FDb->Database(), FDir.File("cases.sql"));
  ASSERT_EQ(run.Status, 0) << run.Output;
  // The script writer refused exactly the cases the table rejects.
  std::set<int> rejected;
  for (size_t i = 0; i < Cases().size(); ++i)
    if (Cases()[i].Kind == TColumnValueKind::Reject) rejected.insert(static_cast<int>(i) + 1);
  EXPECT_EQ(scriptRefused, rejected);
  EXPECT_EQ(run.Statements, static_cast<int>(Cases().size() - rejected.size()));

  for (const char* table : {"onebyone", "batch"}) {
    SCOPED_TRACE(table);
    auto liveStruct = Struct(table);
    TMysqlWriter live;
    live.SetConnection(&FDb->Connection());
    live.SetTableStruct(liveStruct.get());
    const std::set<int> liveRefused = WriteCases(live, *liveStruct);
    EXPECT_EQ(live.WriteMethod(),
              std::string(table) == "onebyone" ? TWriteMethod::OneByOne : TWriteMethod::BatchOperate);
    // The table's verdicts hold on the server: exactly the rejected cases
    // are missing from the live table.
    std::set<int> stored;
    for (auto& row : FDb->Checker().Query("select id from `" + FDb->Database() + "`." + table))
      stored.insert(std::stoi(*row[0]));
    for (size_t i = 0; i < Cases().size(); ++i) {
      const int id = static_cast<int>(i) + 1;
      if (liveStruct->FieldNames.IndexOf(Cases()[i].Column) < 0) continue;
      EXPECT_NE(stored.count(id), rejected.count(id))
          << Cases()[i].Column << " <" << Cases()[i].Text << "> " << (stored.count(id) ? "stored" : "rejected");
    }
    EXPECT_TRUE(std::includes(rejected.begin(), rejected.end(), liveRefused.begin(), liveRefused.end()));

    // The live table and the script's hold the same values, byte for byte.
    std::string columns = "id";
    for (const TColumn& c : Columns()) {
      if (liveStruct->FieldNames.IndexOf(c.Name) < 0) continue;
      const std::string name = std::string("`") + c.Name + "`";
      columns += ", " + (IsTextColumn(c) ? "hex(" + name + ")" : name);
    }
    const std::string ids = "(select id from `" + FDb->Database() + "`." + table + ")";
    const auto liveRows =
        FDb->Checker().Query("select " + columns + " from `" + FDb->Database() + "`." + table + " order by id");
    const auto scriptRows = FDb->Checker().Query("select " + columns + " from `" + FDb->Database() +
                                                 "`.script where id in " + ids + " order by id");
    ASSERT_EQ(liveRows.size(), scriptRows.size());
    for (size_t r = 0; r < liveRows.size(); ++r) {
      const TCase& k = Cases()[static_cast<size_t>(std::stoi(*liveRows[r][0])) - 1];
      EXPECT_EQ(liveRows[r], scriptRows[r]) << k.Column << " <" << k.Text << ">";
    }
  }
  EXPECT_EQ(FDb->Checker().Scalar("select count(*) from `" + FDb->Database() + "`.sentinel"), "1");
}
