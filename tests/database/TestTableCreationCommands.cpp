// Creating a destination table from a text source, and a table from
// scratch, through the create-table dialog hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseTestConnection.h"
#include "UAppSlots.h"
#include "UCreateTableCommand.h"
#include "UDBConvertObjectFactory.h"
#include "UDBImportSettings.h"
#include "UDBObjectFactory.h"
#include "UDestTableCreator.h"
#include "UFilterDataReader.h"
#include "UNewTableCreator.h"
#include "USysUtils.h"
#include "UTableCreateHelper.h"
#include "UTableSourceOptions.h"
#include "UTxtSourceOptions.h"

namespace {

// A dialog that accepts what it is shown, as a user pressing OK would.
class AcceptingDialog : public TCreateTableDialogHook {
public:
  bool ShowModal() override {
    ++Shown;
    return CreateProposedTable();
  }
  static inline int Shown = 0;
};

// Installs a dialog maker for one test; it goes with the guard.
class DialogMakerGuard {
public:
  explicit DialogMakerGuard(std::function<std::unique_ptr<TCreateTableDialogHook>()> maker) {
    FSlots->CreateTableDialogMaker = std::move(maker);
  }

private:
  TScopedAppSlots FSlots;
};

DialogMakerGuard Accepting() {
  AcceptingDialog::Shown = 0;
  return DialogMakerGuard([] { return std::make_unique<AcceptingDialog>(); });
}

// The destination side on a scratch database of the test server.
class ScratchSide {
public:
  ScratchSide() : FFactory("MySQL") {
    FDatabase = FChecker.CreateScratchDatabase("cc");
    TScratchMySQL::Configure(*FFactory.GetConnection());
    FFactory.GetConnection()->SetDatabase(FDatabase);
    FFactory.GetConnection()->Connect();
  }
  ~ScratchSide() {
    FFactory.GetConnection()->Disconnect();
    FChecker.Exec("drop database `" + FDatabase + "`");
  }
  TDBObjectFactory& Factory() { return FFactory; }
  TTestMariaDb& Checker() { return FChecker; }
  const std::string& Database() const { return FDatabase; }
  // name type|name type|... of a table, in column order.
  std::string Columns(const std::string& schema, const std::string& table) {
    std::string out;
    for (const auto& row : FChecker.Query("select column_name, column_type from information_schema.columns where "
                                          "table_schema='" + schema + "' and table_name='" + table +
                                          "' order by ordinal_position"))
      out += *row[0] + " " + *row[1] + "|";
    return out;
  }

private:
  TTestMariaDb FChecker;
  TDBObjectFactory FFactory;
  std::string FDatabase;
};

std::unique_ptr<TTxtSourceOptions> CsvSource(const std::string& file) {
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(file);
  source->SetDelimiter(',');
  source->SetQuote('"');
  source->SetHeader(true);
  source->Refresh();
  return source;
}

}  // namespace

TEST(TableCreateHelper, MapsDetectedFieldTypesToMysqlTypes) {
  TTableCreateHelper helper;
  helper.MapQueryFieldTypes(TStringList{"id=ftInteger", "name=ftString", "price=ftFloat", "at=ftTimeStamp"}, "MySQL");
  EXPECT_EQ(helper.ColumnTypes.Join("|"), "id=bigint|name=varchar(255)|price=double|at=datetime(6)");
  TDBImportSettings::SetDefaultFieldType("varchar(80)");
  helper.MapQueryFieldTypes(TStringList{"id=ftInteger", "name=ftString"}, "MySQL");
  TDBImportSettings::SetDefaultFieldType("");
  EXPECT_EQ(helper.ColumnTypes.Join("|"), "id=bigint|name=varchar(80)");
  // Wide sources keep within a row's bytes.
  TStringList wide;
  for (int i = 0; i < 70; ++i) wide.Add("c" + IntToStr(i) + "=ftString");
  helper.MapQueryFieldTypes(wide, "MySQL");
  EXPECT_EQ(helper.ColumnTypes.Values("c69"), "text");
  // A kind without a dialect is mapped without a rewrite.
  helper.MapQueryFieldTypes(TStringList{"a=ftString"}, "DBF");
  EXPECT_EQ(helper.ColumnTypes.Join("|"), "a=varchar(254)");
}

TEST(CreateTableCommand, WithoutAWindowTheDialogCancels) {
  TDBObjectFactory side("MySQL");
  TNewTableCreator creator(&side);
  EXPECT_FALSE(creator.Execute());
  EXPECT_EQ(creator.GetResultText(), "");
  TNewTableCreator none;
  EXPECT_THROW(none.Execute(), Exception);
  TDBObjectFactory sqlite("SQLite");
  EXPECT_THROW(TDestTableCreator{sqlite}, Exception);
}

TEST(CreateTableCommand, RunWithTableInfoCleansNamesAndKeepsSettings) {
  auto creator = TDBObjectFactory::CreateTableCreator("MySQL");
  TCreateTableCommand command;
  command.SetTableCreator(creator.get());
  TTableInfo t;
  t.TableName = "Big Table";
  t.FieldNames = {"Order ID", "Note", "Line No"};
  t.FieldTypes = {"Order ID=int", "Note=", "Line No=int"};
  t.PrimaryKeys = {"Order ID=-1"};
  t.DefaultValues = {"Note=n/a"};
  t.Indexes = {"ix=Note", "ix_two=Line No,Note"};
  t.IndexKinds = {"ix=UNIQUE", "ix_two=NON_UNIQUE"};
  EXPECT_FALSE(command.RunWithTableInfo(t));
  TTableInfo& p = command.Dialog().Proposal();
  EXPECT_EQ(command.GetResultText(), "big_table");
  EXPECT_EQ(p.FieldTypes.Join("|"), "order_id=int|note=varchar(255)|line_no=int");
  EXPECT_EQ(p.PrimaryKeys.Join("|"), "order_id=-1");
  EXPECT_EQ(p.DefaultValues.Join("|"), "note=n/a");
  // Indexes name the columns as they were cleaned.
  EXPECT_EQ(p.Indexes.Join("|"), "ix=note|ix_two=line_no,note");
}

// The proposal for a text file: its detected types, its file name as the
// table name, the chosen schema; accepted, the table exists.
TEST(DestTableCreator, CreatesTheTableOfATextSource) {
  REQUIRE_TEST_DB();
  auto guard = Accepting();
  ScratchSide side;
  TTempDir dir;
  const std::string file = dir.File("My Orders.csv");
  WriteWholeFile(file,
                 "ID,Customer Name,Amount,Placed,Code,code\r\n"
                 "1,\"Smith, J\",12.5,2024-01-31,007,x\r\n"
                 "2,Ünal,1234567.89,2024-02-29,010,y\r\n");
  auto source = CsvSource(file);
  TDestTableCreator creator(side.Factory());
  creator.TargetSchema = side.Database();
  creator.SetSource(source.get());
  ASSERT_TRUE(creator.Execute()) << creator.Command().Dialog().LastSql();
  EXPECT_EQ(AcceptingDialog::Shown, 1);
  EXPECT_EQ(creator.GetResultText(), "my_orders");
  EXPECT_EQ(side.Columns(side.Database(), "my_orders"),
            "id bigint(20)|customer_name varchar(255)|amount double|placed date|code varchar(255)|"
            "code_001 varchar(255)|");
  EXPECT_NE(side.Checker().Scalar("show create table `" + side.Database() + "`.my_orders").size(), 0u);
}

TEST(DestTableCreator, CancelledDialogCreatesNothing) {
  REQUIRE_TEST_DB();
  ScratchSide side;
  TTempDir dir;
  WriteWholeFile(dir.File("t.csv"), "a\r\n1\r\n");
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(dir.File("t.csv"));
  source->SetHeader(true);
  TDestTableCreator creator(side.Factory());
  creator.SetSource(source.get());
  EXPECT_FALSE(creator.Execute());
  // The source read its file for the proposal.
  EXPECT_EQ(creator.Helper().ColumnTypes.Join("|"), "a=bigint");
  EXPECT_EQ(creator.GetResultText(), "t");
  EXPECT_EQ(side.Checker().Scalar("select count(*) from information_schema.tables where table_schema='" +
                                  side.Database() + "'"),
            "0");
}

TEST(DestTableCreator, InnermostReaderOfAStack) {
  TTempDir dir;
  WriteWholeFile(dir.File("t.csv"), "a\r\n1\r\n");
  auto source = CsvSource(dir.File("t.csv"));
  TDataReader* origin = source->OriginReader();
  TFilterDataReader inner(*origin);
  TFilterDataReader outer(static_cast<TDataReader&>(inner));
  EXPECT_EQ(TDestTableCreator::GetInnermostReader(&outer), origin);
  EXPECT_EQ(TDestTableCreator::GetInnermostReader(origin), origin);
}

// A database table as the source: its whole definition, read from the
// source's own database (SQLite here), becomes a MySQL table under the
// source's name: types converted, defaults kept where MySQL allows them, an
// index over a text column dropped. (The generic catalogue of SQLite reports
// no primary key, so none is carried over.)
TEST(DestTableCreator, CreatesTheTableOfADatabaseTableSource) {
  REQUIRE_TEST_DB();
  auto guard = Accepting();
  ScratchSide side;
  TTempDir dir;
  TDBObjectFactory sourceSide("SQLite");
  TUniConnection& c = *sourceSide.GetConnection();
  c.SetDatabase(dir.File("source.db"));
  c.Connect();
  c.ExecSQL("create table OrderLines (id integer primary key, note varchar(300) default 'n/a', qty int default 3,"
            " price real, flag boolean default 'true', created datetime)");
  c.ExecSQL("create index ix_note on OrderLines (note)");
  c.ExecSQL("create index ix_price on OrderLines (price)");
  TDBConvertObjectFactory convert;
  convert.SetConnection(&c);
  auto source = NewModel<TTableSourceOptions>(&sourceSide, &convert);
  source->SetTable("OrderLines");

  TDestTableCreator creator(side.Factory());
  creator.TargetSchema = side.Database();
  creator.SetSource(source.get());
  ASSERT_TRUE(creator.Execute()) << creator.Command().Dialog().LastSql();
  EXPECT_EQ(AcceptingDialog::Shown, 1);
  EXPECT_EQ(creator.GetResultText(), "orderlines");
  EXPECT_EQ(side.Columns(side.Database(), "orderlines"),
            "id bigint(20)|note longtext|qty bigint(20)|price double|flag tinyint(1)|created datetime|");
  EXPECT_EQ(side.Checker().Scalar("select group_concat(column_name, '=', column_default order by column_name) from "
                                  "information_schema.columns where table_schema='" +
                                  side.Database() + "' and table_name='orderlines' and column_default <> 'NULL'"),
            "flag=1,qty=3");  // flag: 'true' of SQLite; note: no default for a text column
  EXPECT_EQ(side.Checker().Scalar("select group_concat(distinct index_name order by index_name) from "
                                  "information_schema.statistics where table_schema='" +
                                  side.Database() + "' and table_name='orderlines'"),
            "ix_price");
  c.Disconnect();
}
