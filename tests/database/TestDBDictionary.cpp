/*
 * Checks what the dictionaries report about tables, columns, indexes and views against schemas
 * created just before, and the select and drop statements they build. The first test gets its
 * dictionary from the factory for a scratch MySQL database and so needs a server; the second runs
 * the generic base class on SQLite. Lists are compared as one joined string, so order, missing
 * entries and extra entries all count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DatabaseTestConnection.h"
#include "UDBObjectFactory.h"
#include "UMysqlDBDictionary.h"
#include "UUniDBDictionary.h"
#include "USysUtils.h"

namespace {

// For answers whose order is not part of the check; it sorts a copy and leaves the list alone.
std::vector<std::string> Sorted(const TStringList& l) {
  std::vector<std::string> v(l.begin(), l.end());
  std::sort(v.begin(), v.end());
  return v;
}

// The bare name, as the dictionary takes and returns it. Inside a backquoted SQL identifier each
// of its backquotes has to be doubled, as in the create statement below.
const char* const kOddTable = "it's `odd`";

}  // namespace

TEST(MysqlDBDictionary, FixtureTableReadBackExactly) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("dic");
  TUniConnection& c = db.Connection();
  // Index ab names b before a, against the order of the columns, so a reading that loses the order
  // within an index shows up. The quotes and backquotes in names and in a default test the
  // unescaping.
  c.ExecSQL("create table `it's ``odd``` ("
            " id int not null auto_increment primary key,"
            " price decimal(10,2) not null default 0.00,"
            " `na'me` varchar(40) default 'O''Brien',"
            " `fl``ag` enum('y','n'),"
            " qty int(11),"
            " a int, b int, c varchar(5),"
            " unique key ab (b, a), unique key uc (c), key ix_qty (qty))");
  c.ExecSQL("create view v as select id from `it's ``odd```");
  auto dict = TDBObjectFactory::CreateDictionary(&c);
  ASSERT_TRUE(dict);

  auto info = dict->GetTableInfo(db.Database(), kOddTable);
  EXPECT_EQ(info->Schema, db.Database());
  EXPECT_EQ(info->TableName, kOddTable);
  EXPECT_EQ(info->FieldNames.Join("|"), "id|price|na'me|fl`ag|qty|a|b|c");
  // These are shortened types: int(11) reads as int and the enum loses its members.
  // GetDBFieldTypes, checked further down, keeps the full declaration.
  EXPECT_EQ(info->FieldTypes.Join("|"),
            "id=int|price=decimal(10,2)|na'me=varchar(40)|fl`ag=enum(1)|qty=int|a=int|b=int|c=varchar(5)");
  // Flags are stored as numbers, -1 for true and 0 for false, with an entry for each column.
  EXPECT_EQ(info->NotNull.Join("|"), "id=-1|price=-1|na'me=0|fl`ag=0|qty=0|a=0|b=0|c=0");
  EXPECT_EQ(info->AutoIncrement.Join("|"), "id=-1|price=0|na'me=0|fl`ag=0|qty=0|a=0|b=0|c=0");
  EXPECT_EQ(info->PrimaryKeys.Join("|"), "id=-1");
  // Only columns with a default have an entry, and the value comes unquoted: 'O''Brien' is read
  // back as O'Brien.
  EXPECT_EQ(info->DefaultValues.Join("|"), "price=0.00|na'me=O'Brien");
  EXPECT_EQ(info->Indexes.Join("|"), "ab=b,a|ix_qty=qty|uc=c");
  EXPECT_EQ(info->IndexKinds.Join("|"), "ab=UNIQUE|ix_qty=NON_UNIQUE|uc=UNIQUE");

  auto types = dict->GetDBFieldTypes(db.Database(), kOddTable);
  EXPECT_EQ(types->Join("|"), "id=int(11)|price=decimal(10,2)|na'me=varchar(40)|fl`ag=enum('y','n')|qty=int(11)|"
                              "a=int(11)|b=int(11)|c=varchar(5)");

  // The primary key counts because the catalogue reports it as a unique index.
  EXPECT_EQ(Sorted(*dict->GetUniqueKeyColumns(db.Database(), kOddTable)), (std::vector<std::string>{"c", "id"}));

  EXPECT_EQ(dict->GetTables(db.Database())->Join("|"), kOddTable);
  EXPECT_EQ(dict->GetViews(db.Database())->Join("|"), "v");
  EXPECT_GE(dict->GetSchemas()->IndexOf(db.Database()), 0);
  EXPECT_EQ(dict->GetDefaultSchema(), db.Database());
  EXPECT_TRUE(dict->HasSchemas());
  EXPECT_EQ(dict->GetSelectAllSql(db.Database(), kOddTable), "select * from `" + db.Database() + "`.`it's ``odd```");
  // An empty schema leaves the table name unqualified.
  EXPECT_EQ(dict->GetDropTableSql("", kOddTable), "drop table `it's ``odd```");
  EXPECT_EQ(dict->GetConnectionCaption(),
            TTestDb::User() + "@" + TTestDb::Host() + ":" + IntToStr(TTestDb::Port()) + ":" + db.Database());

  // The drop statement really drops that table and nothing else.
  c.ExecSQL("drop view v");
  c.ExecSQL(dict->GetDropTableSql(db.Database(), kOddTable));
  EXPECT_EQ(dict->GetTables(db.Database())->Count(), 0);

  // A table that does not exist gives empty answers.
  auto none = dict->GetTableInfo(db.Database(), "nothing");
  // The answer is still an object, with empty lists, so it can be read without a null check.
  EXPECT_EQ(none->FieldNames.Count(), 0);
  EXPECT_EQ(dict->GetDBFieldTypes(db.Database(), "nothing")->Count(), 0);
}

namespace {
// The generic catalogue reading, on a provider without a dictionary of its own.
class TPlainDictionary : public TUniDBDictionary {
public:
  // Both schema questions get empty answers here; the other calls of the test run the code of
  // TUniDBDictionary.
  std::unique_ptr<TStringList> GetSchemas() override { return std::make_unique<TStringList>(); }
  std::string GetDefaultSchema() const override { return {}; }
};
}  // namespace

TEST(DBDictionary, GenericReadingThroughCatalogueRows) {
  TUniConnection c;
  c.SetProviderName("SQLite");
  c.Connect();
  c.ExecSQL("create table t (id integer not null, price decimal(10,2), name varchar(40) default 'x', note text)");
  c.ExecSQL("create unique index ab on t (name, id)");
  c.ExecSQL("create unique index one on t (price)");
  c.ExecSQL("create index plain on t (note)");
  c.ExecSQL("create view vw as select id from t");
  TPlainDictionary dict;
  dict.SetConnection(&c);
  EXPECT_FALSE(dict.HasSchemas());
  TTableInfo info;
  // Both calls fill the same info: the first the field lists, the second the index lists.
  dict.GetColumns("", "t", info);
  dict.GetIndexes("", "t", info);
  EXPECT_EQ(info.FieldNames.Join("|"), "id|price|name|note");
  EXPECT_EQ(info.FieldTypes.Join("|"), "id=integer|price=decimal(10,2)|name=varchar(40)|note=text");
  EXPECT_EQ(info.NotNull.Join("|"), "id=-1|price=0|name=0|note=0");
  // Here the default keeps its SQL quotes, unlike the one read through the MySQL dictionary above.
  EXPECT_EQ(info.DefaultValues.Join("|"), "name='x'");
  EXPECT_EQ(info.Indexes.Join("|"), "ab=name,id|one=price|plain=note");
  EXPECT_EQ(info.IndexKinds.Join("|"), "ab=UNIQUE|one=UNIQUE|plain=NON_UNIQUE");
  // Only the single-column unique index counts: ab covers name and id together, and plain is not
  // unique.
  EXPECT_EQ(dict.GetUniqueKeyColumns("", "t")->Join("|"), "price");
  EXPECT_EQ(dict.GetDBFieldTypes("", "t")->Join("|"), "id=integer|price=decimal(10,2)|name=varchar(40)|note=text");
  EXPECT_EQ(dict.GetTables("")->Join("|"), "t");
  EXPECT_EQ(dict.GetViews("")->Join("|"), "vw");
  // Statements in the SQLite dialect: the table alone, in brackets.
  EXPECT_EQ(dict.GetSelectAllSql("main", "t"), "select * from [t]");
  EXPECT_EQ(dict.GetDropTableSql("", "t"), "drop table [t]");
  // A provider without a dialect: statements that need one say so.
  TUniConnection other;
  // This connection is never opened; the statement fails for want of a dialect, before any server
  // would be needed.
  other.SetProviderName("Informix");
  TPlainDictionary none;
  none.SetConnection(&other);
  EXPECT_THROW(none.GetSelectAllSql("", "t"), Exception);
}
