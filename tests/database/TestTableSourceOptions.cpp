// A database table as a source, against the two live kinds (MariaDB and
// SQLite): the session keys, the table list, the sample read and the run's
// select of exactly the chosen columns, with names quoted by each kind's
// rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DatabaseTestConnection.h"
#include "TestSupport.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UIniFile.h"
#include "UTableSourceOptions.h"
#include "UUniDBReader.h"

namespace {

// One live source side: its object factory (logon, connection, dictionary)
// and its convert factory, with the table "t" and the view "v".
class TSourceSide {
public:
  // Builds the whole fixture on the connection that FSide owns. The database has to be set before
  // Connect, so for MySQL the scratch database is created first, over the separate FScratch.
  // FConvert is given the same connection at the end, so both factories work on one session.
  explicit TSourceSide(const std::string& kind) : FSide(kind) {
    TUniConnection& c = *FSide.GetConnection();
    if (kind == "MySQL") {
      FScratch = std::make_unique<TTestMariaDb>();
      FSchema = FScratch->CreateScratchDatabase("source");
      TScratchMySQL::Configure(c);
      c.SetDatabase(FSchema);
    } else {
      c.SetDatabase(FDir.File("source.db"));
    }
    c.Connect();
    c.ExecSQL("create table t (id integer primary key, name varchar(40), amount decimal(10,2))");
    // Twelve rows, two more than the sample is expected to hold, so a sample that ran on to the
    // end would show. Row 3 is (3, 'n3', 3.5).
    for (int i = 1; i <= 12; ++i)
      c.ExecSQL("insert into t values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " +
                std::to_string(i) + ".5)");
    c.ExecSQL("create view v as select id, name from t");
    FConvert.SetConnection(&c);
  }
  // The connection closes before FScratch drops the database it was using. For SQLite FScratch is
  // null and there is nothing to drop.
  ~TSourceSide() {
    FSide.GetConnection()->Disconnect();
    if (FScratch) FScratch->Exec("drop database `" + FSchema + "`");
  }
  // The options are handed pointers to this object's factories, so the TSourceSide must outlive
  // them. Options made by several calls share one connection.
  std::unique_ptr<TTableSourceOptions> NewOptions() {
    return NewModel<TTableSourceOptions>(&FSide, &FConvert);
  }
  TDBObjectFactory& Side() { return FSide; }
  const std::string& Schema() const { return FSchema; }  // empty for SQLite

private:
  // Members are destroyed in reverse order: FConvert goes before FSide, whose connection it was
  // given, and FDir, which supplied the SQLite file's path, goes last.
  TTempDir FDir;
  std::unique_ptr<TTestMariaDb> FScratch;
  std::string FSchema;
  TDBObjectFactory FSide;
  TDBConvertObjectFactory FConvert;
};

// Every value of every record the options' reader delivers, "|" between
// values and ";" after each record.
std::string ReadAll(TTableSourceOptions& o) {
  // The reader is closed here but not deleted, as it is the same object that OriginReader returns.
  // Both callers run PrepareConvert first.
  TDataReader& r = *o.CreateDataReader();
  r.Open();
  // Taken before the first Next, so the check after the loop compares the announced count with the
  // records really delivered.
  const int64_t count = r.GetRecordCount();
  std::string s;
  int64_t rows = 0;
  while (r.HasNext()) {
    r.Next();
    ++rows;
    for (int i = 0; i < r.GetColumnCount(); ++i) s += (i ? "|" : "") + std::string(r.GetValue(i));
    s += ";";
  }
  EXPECT_EQ(count, rows);
  r.Close();
  return s;
}

class TableSourceOptions : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(TableSourceOptions, ReadsTheSampleAndSelectsExactlyTheChosenColumns) {
  // Stands before the side is built, because that constructor already connects to the server.
  if (GetParam() == "MySQL") REQUIRE_TEST_DB();
  TSourceSide side(GetParam());
  auto o = side.NewOptions();
  EXPECT_EQ(o->GetSourceDBTypeName(), GetParam());
  EXPECT_EQ(o->GetSchema(), side.Schema());  // the dictionary's default schema
  // The view v exists by now, but it stays out of the list until ShowViews is set and the tables
  // are read again.
  EXPECT_EQ(o->SchemaOptions().Tables.Join(","), "t");
  o->SchemaOptions().ShowViews = true;
  o->SchemaOptions().RefreshTables();
  EXPECT_EQ(o->SchemaOptions().Tables.Join(","), "t,v");

  o->SetDataFile("t");
  EXPECT_EQ(o->ItemName, "t");
  EXPECT_EQ(o->DefaultTableName, "t");
  // MySQL names carry the schema. SQLite's schema is empty here, so the table name stands alone.
  const std::string full = GetParam() == "MySQL" ? "`" + side.Schema() + "`.`t`" : "[t]";
  o->Refresh();
  EXPECT_EQ(o->DBReader()->Sql(), "select * from " + full);
  EXPECT_EQ(o->ColumnNames.Join(","), "id,name,amount");
  ASSERT_EQ(o->SampleRows.size(), 10u);
  // Indexes start at zero: this is the name in the tenth record.
  EXPECT_EQ(o->SampleRows[9][1], "n10");

  // The choice reverses the table's order and leaves out amount, so the select must follow the
  // selection and not the table.
  o->SelectedColumnNames.Clear();
  o->SelectedColumnNames.Add("name");
  o->SelectedColumnNames.Add("id");
  o->PrepareConvert();
  const std::string select = GetParam() == "MySQL" ? "select `name`,`id` from " + full : "select [name],[id] from " + full;
  EXPECT_EQ(o->GetSelectSql(), select);
  EXPECT_EQ(o->DBReader()->Sql(), select);
  EXPECT_EQ(o->DBReader()->SourceKind(), "Table");
  EXPECT_EQ(o->DBTableStruct()->FieldNames.Join(","), "name,id");
  // The types cover the whole table: amount has one although it was not chosen.
  EXPECT_EQ(o->DBTableStruct()->FieldDBTypes.Values("amount"), "decimal(10,2)");
  EXPECT_EQ(o->CreateDataReader(), o->OriginReader());
  const std::string rows = ReadAll(*o);
  // Three records without the last ";" make 5 + 5 + 4 = 14 characters. The count below shows that
  // the run reads all twelve rows, not just the sample.
  EXPECT_EQ(rows.substr(0, 14), "n1|1;n2|2;n3|3");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), ';'), 12);

  const std::string caption = o->GetSourceName();
  // A search backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(caption.rfind("DB: ", 0), 0u);
  EXPECT_EQ(caption.substr(caption.find(", Table: ")),
            ", Table: " + (side.Schema().empty() ? std::string() : side.Schema() + ".") + "t");
  EXPECT_EQ(o->GetItemName(), "t");
  EXPECT_NE(o->Describe().find("Source Field DB Type:"), std::string::npos);
  EXPECT_THROW(o->GetSourceProperty("x"), Exception);
}

// Table and column names that hold each kind's quote characters are read as
// names, never as SQL.
TEST_P(TableSourceOptions, OddNamesAreQuotedNotRun) {
  if (GetParam() == "MySQL") REQUIRE_TEST_DB();
  TSourceSide side(GetParam());
  TUniConnection& c = *side.Side().GetConnection();
  auto helper = TDBObjectFactory::CreateDBHelper(GetParam());
  const std::string table = "odd] `name\" x";
  const std::string column = "c] `1\" ;";
  c.ExecSQL("create table " + helper->QuoteName(table) + " (" + helper->QuoteName(column) + " varchar(10))");
  c.ExecSQL("insert into " + helper->QuoteName(table) + " values ('ok')");
  auto o = side.NewOptions();
  o->SetTable(table);
  // No column was chosen and Refresh was not called: PrepareConvert alone fills ColumnNames, and
  // the table's single column is read.
  o->PrepareConvert();
  EXPECT_EQ(o->ColumnNames.Join(","), column);
  EXPECT_EQ(ReadAll(*o), "ok;");
  EXPECT_EQ(o->SchemaOptions().Tables.IndexOf(table) >= 0, true);
}

INSTANTIATE_TEST_SUITE_P(LiveKinds, TableSourceOptions, ::testing::Values("MySQL", "SQLite"));

TEST(TableSourceOptionsKeys, SavesLoadsAndReadsOlderKeys) {
  TSourceSide side("SQLite");
  TTempDir dir;
  const std::string file = dir.File("s.ini");
  auto o = side.NewOptions();
  o->SetTable("t");
  // SQLite's own name for its main database, so the table list can still be read under it after
  // loading.
  o->SchemaOptions().Schema = "main";
  o->SchemaOptions().ShowViews = true;
  o->AddSelectedColumn(0, "id");
  o->SaveToFile(file, "Load");
  const TIniFile ini(file, false);
  EXPECT_EQ(ini.ReadString("Load", "SourceSchema", ""), "main");
  EXPECT_EQ(ini.ReadString("Load", "ShowViews", ""), "1");
  EXPECT_EQ(ini.ReadString("Load", "SourceTable", ""), "t");
  EXPECT_EQ(ini.ReadString("Load", "SelectedColumnNames", ""), "id");

  auto back = side.NewOptions();
  back->LoadFromFile(file, "Load");
  EXPECT_TRUE(back->Equals(*o));
  EXPECT_EQ(back->TableOptions().Schema, "main");
  EXPECT_TRUE(back->TableOptions().ShowViews);
  EXPECT_EQ(back->SchemaOptions().Tables.Join(","), "t,v");  // loading reads the tables again
  // ShowViews takes part in Equals, so changing it alone makes the two differ.
  back->SchemaOptions().ShowViews = false;
  EXPECT_FALSE(back->Equals(*o));

  // The older keys Schema and Table are read when SourceSchema and SourceTable are absent.
  WriteWholeFile(file, "[Load]\r\nSchema=main\r\nTable=t\r\n");
  auto older = side.NewOptions();
  older->LoadFromFile(file, "Load");
  EXPECT_EQ(older->GetSchema(), "main");
  EXPECT_EQ(older->GetTable(), "t");

  WriteWholeFile(file, "[UNLOAD]\r\nSourceTable=t\r\nUnloadFields=\"id\",\"name\"\r\n");
  auto unload = side.NewOptions();
  unload->LoadFromFile(file, "UNLOAD");
  EXPECT_EQ(unload->SelectedColumnNames.Join(","), "id,name");
  // With both keys present, SelectedFields wins over UnloadFields: the result is amount, not id.
  WriteWholeFile(file, "[Unload]\r\nSourceTable=t\r\nSelectedFields=amount\r\nUnloadFields=id\r\n");
  unload = side.NewOptions();
  unload->LoadFromFile(file, "Unload");
  EXPECT_EQ(unload->SelectedColumnNames.Join(","), "amount");
  // UnloadFields counts only in an unload section, so under Load the selection stays empty.
  WriteWholeFile(file, "[Load]\r\nSourceTable=t\r\nUnloadFields=id\r\n");
  auto other = side.NewOptions();
  other->LoadFromFile(file, "Load");
  EXPECT_TRUE(other->SelectedColumnNames.Empty());
}
