// The MySQL table creator: naming rules, the CREATE TABLE / CREATE INDEX
// texts, and a generated script run on the throwaway server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatabaseTestConnection.h"
#include "UDBImportSettings.h"
#include "UDBObjectFactory.h"
#include "UMysqlTableCreator.h"
#include "USysUtils.h"
#include "UTableCreateHelper.h"
#include "UTextUtils.h"
#include "UUniSqlExecutor.h"

namespace {

// The result is null for a kind without a creator, and each call gives the caller a creator of its
// own, so tests share no build state.
std::unique_ptr<TTableCreator> Mysql() { return TDBObjectFactory::CreateTableCreator("MySQL"); }

// A definition of columns given as name=type pairs.
TTableInfo Table(const std::string& name, const TStringList& columns) {
  TTableInfo t;
  t.TableName = name;
  for (int i = 0; i < columns.Count(); ++i) {
    // FieldNames takes the bare name, while FieldTypes takes the whole pair: "b=" gives the name b
    // with an empty type. Add keeps repeated names as separate entries, which the duplicate name
    // test depends on.
    t.FieldNames.Add(columns.Names(i));
    t.FieldTypes.Add(columns[i]);
  }
  return t;
}

// The creator is handed the address of t, so t must stay alive while it builds. Build also writes
// into t, which is why the caller can read NotNull from it afterwards.
std::string Build(TTableCreator& c, TTableInfo& t) {
  c.SetTableInfo(&t);
  c.Build();
  return c.GetSql();
}

// The default field type is shared by the whole program, so the destructor clears it even when an
// assertion leaves the test early. It sets an empty text, not the previous value, so these guards
// cannot be nested.
class DefaultFieldTypeGuard {
public:
  explicit DefaultFieldTypeGuard(const std::string& value) { TDBImportSettings::SetDefaultFieldType(value); }
  ~DefaultFieldTypeGuard() { TDBImportSettings::SetDefaultFieldType(""); }
};

}  // namespace

TEST(TableCreator, OnlyMysqlHasACreator) {
  EXPECT_NE(Mysql(), nullptr);
  // An unsupported kind, the empty one included, is reported by a null pointer and not by an
  // exception, so callers have to test the result.
  for (const char* kind : {"SQL Server", "Oracle", "PostgreSQL", "SQLite", "ODBC", ""})
    EXPECT_EQ(TDBObjectFactory::CreateTableCreator(kind), nullptr) << kind;
}

TEST(TableCreator, MysqlOffersItsTypes) {
  auto c = Mysql();
  // The count and the last index depend on each other: a type added to the list changes both this
  // 32 and the 31 below.
  EXPECT_EQ(c->GetDataTypes().Count(), 32);
  EXPECT_EQ(c->GetDataTypes()[0], "bigint");
  EXPECT_EQ(c->GetDataTypes()[31], "year");
  EXPECT_EQ(c->GetLobTypes().Join(","),
            "binary,blob,tinyblob,mediumblob,longblob,text,tinytext,mediumtext,longtext,varbinary");
  EXPECT_EQ(c->GetDefaultColumnType(), "varchar(255)");
  EXPECT_EQ(c->GetDefaultTypeChoices().Join(","), "varchar(255),text");
  EXPECT_TRUE(c->SupportsAutoIncrement());
  EXPECT_TRUE(c->SupportsIndexes());
}

TEST(TableCreator, NamesAreCleaned) {
  auto c = Mysql();
  // Field and table names follow different rules for dots: "items.item.price" becomes item_price
  // as a field but items_item_price as a table. The literal with the full-width parentheses is
  // split before EUR because a hex escape would otherwise take the E as one more digit.
  const struct {
    const char* raw;
    const char* field;
    const char* table;
  } cases[] = {
      {" [Order Total]($) ", "order_total", "order_total"},
      {"a<br/>b", "a_b", "a_b"},
      {"a<br>b", "a_b", "a_b"},
      {"\"Quoted\"", "quoted", "quoted"},
      {"x|y/z,w;v:u-t+s", "x_y_z_w_v_u_t_s", "x_y_z_w_v_u_t_s"},
      {"Tab\tName", "tab_name", "tab_name"},
      {"Price\xEF\xBC\x88" "EUR\xEF\xBC\x89", "price_eur_", "price_eur_"},
      // Nested element paths drop a plural parent; tables keep the dots as "_".
      {"items.item.price", "item_price", "items_item_price"},
      {"Order.Date", "order_date", "order_date"},
      // A prefixed parent whose child repeats the name keeps only the prefix.
      {"x-item.item", "x_item", "x_item_item"},
      {"it's #1", "its_1", "its_1"},
      {"Größe", "größe", "größe"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c->NormalizeFieldName(k.raw), k.field) << k.raw;
    EXPECT_EQ(c->NormalizeTableName(k.raw), k.table) << k.raw;
  }
  // Cut at 64 characters, counting characters, not bytes.
  EXPECT_EQ(c->NormalizeFieldName(std::string(70, 'A')), std::string(64, 'a'));
  // Each of these letters takes two bytes, so 70 of them are 140 bytes. The cut keeps 64
  // characters, which is the first 128 bytes, and never splits a letter.
  std::string umlauts;
  for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(c->NormalizeTableName(umlauts), umlauts.substr(0, 128));
}

TEST(TableCreator, ChecksReportWhatIsWrong) {
  auto c = Mysql();
  EXPECT_EQ(c->CheckFieldName(std::string(70, 'a')), "Field Name length can not > 64.");
  EXPECT_EQ(c->CheckTableName(std::string(65, 'a')), "Table Name length can not > 64.");
  // Exactly 64 characters is still allowed; 65 is the first length refused.
  EXPECT_EQ(c->CheckIndexName(std::string(64, 'a')), "");
  // Each collected character is followed by a blank, then the blank before
  // the closing quote.
  EXPECT_EQ(c->CheckTableName("a(b"), "Table Name can not contain char \" (  \".");
  // The blank itself is collected, followed by one more: four blanks in all.
  EXPECT_EQ(c->CheckFieldName("a b"), "Field Name can not contain char \"    \".");
  // The offending characters are listed in the order they occur in the name, "$" before ".".
  EXPECT_EQ(c->CheckIndexName("a$b.c"), "Index Name can not contain char \" $ .  \".");
  // Quotes and full-width parentheses are cleaned, never reported.
  EXPECT_EQ(c->CheckFieldName("[a]"), "");
  EXPECT_EQ(c->CheckFieldName("ok_name"), "");
}

TEST(TableCreator, BuildsTheTableAndIndexStatements) {
  auto c = Mysql();
  TTableInfo t = Table("Sales Orders", {"id=bigint", "code=varchar(20)", "note=varchar(50)", "made=datetime",
                                        "flag=bit", "n=int"});
  t.Schema = "shop";
  // "-1" means true in these settings, and the build writes the same value into NotNull.
  t.PrimaryKeys.SetValue("id", "-1");
  t.AutoIncrement.SetValue("id", "-1");
  // Inside the quoted literal both the quote and the backslash are doubled, so the server reads
  // back the text as given here.
  t.DefaultValues.SetValue("note", "it's a \\ back");
  // For a datetime column the text of the default does not matter: any value given here comes out
  // as NOW().
  t.DefaultValues.SetValue("made", "whatever");
  t.DefaultValues.SetValue("flag", "1");
  // A default for an int column that is not a number is written as a quoted literal, so its text
  // stays a value and cannot end the statement.
  t.DefaultValues.SetValue("n", "1); drop table x; --");
  // A blank in an index name is removed, giving ixcode, while the dot in the next one turns into
  // an underscore, giving ix_both.
  t.Indexes.SetValue("ix code", "code");
  t.IndexKinds.SetValue("ix code", "UNIQUE");
  t.Indexes.SetValue("ix.both", "code,note");
  t.IndexKinds.SetValue("ix.both", "NON_UNIQUE");
  t.Indexes.SetValue("by_id", "note, id");  // holds a key column: no index of its own
  t.IndexKinds.SetValue("by_id", "NON_UNIQUE");
  // The table name keeps its blank within back quotes, but the constraint name drops it. The
  // column code is not null because a unique index covers it alone; note stays nullable, as its
  // only surviving index is not unique.
  EXPECT_EQ(Build(*c, t),
            "create table `shop`.`Sales Orders` (\r\n"
            "`id` bigint not null  AUTO_INCREMENT,\r\n"
            "`code` varchar(20) not null ,\r\n"
            "`note` varchar(50) DEFAULT 'it''s a \\\\ back' ,\r\n"
            "`made` datetime DEFAULT NOW() ,\r\n"
            "`flag` bit DEFAULT 1 ,\r\n"
            "`n` int DEFAULT '1); drop table x; --' ,\r\n"
            "CONSTRAINT `pk_SalesOrders` PRIMARY KEY(`id`)\r\n"
            ") default charset utf8mb4 COLLATE utf8mb4_general_ci;\r\n"
            "create unique index `ixcode` on `shop`.`Sales Orders` (`code`);\r\n"
            "create index `ix_both` on `shop`.`Sales Orders` (`code`,`note`);");
  // The build marks key and one-column unique index columns not null.
  EXPECT_EQ(t.NotNull.Values("id"), "-1");
  EXPECT_EQ(t.NotNull.Values("code"), "-1");
  // Three indexes were defined, but by_id yields no statement since it contains the key column id.
  EXPECT_EQ(c->GetIndexSqls().Count(), 2);
}

TEST(TableCreator, WithoutAKeyTheLastColumnEndsTheList) {
  auto c = Mysql();
  // The last column must end without a comma, as no constraint follows it. The empty type of b is
  // filled with the default column type.
  TTableInfo t = Table("t", {"a=int", "b="});
  EXPECT_EQ(Build(*c, t), "create table `t` (\r\n`a` int,\r\n`b` varchar(255)\r\n) default charset utf8mb4 "
                          "COLLATE utf8mb4_general_ci;");
  // A key written into a column's type suppresses the constraint.
  TTableInfo k = Table("t", {"a=int PRIMARY KEY", "b=int"});
  k.PrimaryKeys.SetValue("a", "-1");
  // "true" counts as well as "-1". Both columns are marked as keys, yet the type of a already
  // declares one, and a second declaration would make the statement invalid.
  k.PrimaryKeys.SetValue("b", "true");
  const std::string sql = Build(*c, k);
  EXPECT_EQ(sql.find("CONSTRAINT"), std::string::npos) << sql;
  // Leaving out the constraint does not lose the rest of the key setting: b is still made not
  // null.
  EXPECT_NE(sql.find("`b` int not null \r\n)"), std::string::npos) << sql;
}

TEST(TableCreator, DuplicateNamesAreMadeUniqueIgnoringCaseAndKeepTheirSettings) {
  auto c = Mysql();
  const std::string long64(64, 'x');
  // The first use of a name stays as it is, and later ones get _2, _3 and so on. For the 64
  // character name the suffix must still fit, so the base is cut to 62 characters before _2 is
  // added.
  TTableInfo t = Table("t", {"Code=bigint", "code=varchar(10)", "CODE=", long64 + "=int", long64 + "=date"});
  // These two keys differ only in case, so the settings must be matched to their columns by exact
  // spelling: code_2 becomes not null and Code does not.
  t.NotNull = {"Code=0", "code=-1"};
  Build(*c, t);
  EXPECT_EQ(c->GetColumnNames().Join(","), "Code,code_2,CODE_3," + long64 + "," + long64.substr(0, 62) + "_2");
  EXPECT_NE(c->GetTableSql().find("`code_2` varchar(10) not null ,"), std::string::npos) << c->GetTableSql();
  EXPECT_NE(c->GetTableSql().find("`CODE_3` varchar(255),"), std::string::npos);
  EXPECT_NE(c->GetTableSql().find("`" + long64.substr(0, 62) + "_2` date"), std::string::npos);
}

TEST(TableCreator, RepeatedIndexNamesAreMadeUnique) {
  auto c = Mysql();
  TTableInfo t = Table("t", {"a=int", "b=int", "c=int"});
  // The clash appears only after cleaning: "i x" loses its blank and becomes ix, and IX equals ix
  // once case is ignored.
  t.Indexes = {"ix=a", "i x=b", "IX=c"};
  Build(*c, t);
  ASSERT_EQ(c->GetIndexSqls().Count(), 3);
  TStringList names;
  for (const std::string& sql : c->GetIndexSqls()) names.Add(TextBetween(sql, "index ", " on"));
  EXPECT_EQ(names[0], "`ix`");
  // IndexOf gives the first match, so finding each name at its own position proves that no earlier
  // one equals it.
  for (int i = 0; i < names.Count(); ++i) EXPECT_EQ(names.IndexOf(names[i]), i) << names.Join(" ");
}

TEST(TableCreator, DefaultFieldTypeSettingFillsEmptyTypes) {
  DefaultFieldTypeGuard guard("text");
  auto c = Mysql();
  EXPECT_EQ(c->GetDefaultColumnType(), "text");
  // The setting changes the default type but not the choices offered, which are the same as
  // without it.
  EXPECT_EQ(c->GetDefaultTypeChoices().Join(","), "varchar(255),text");
  TTableInfo t = Table("t", {"a="});
  EXPECT_NE(Build(*c, t).find("`a` text"), std::string::npos);
}

TEST(TableCreator, ExecutingWithoutAnExecutorRaises) {
  auto c = Mysql();
  EXPECT_THROW(c->ExecuteSql("select 1"), Exception);
}

// 90 columns typed from the field types text detection gives, a primary
// key, two indexes, a default holding a quote and a backslash, a column
// name holding a back quote: the generated script runs and the server keeps
// what was meant.
TEST(TableCreator, GeneratedScriptRunsOnTheServer) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("ct");
  TUniSqlExecutor executor;
  // ExecuteSql goes through this executor, so it needs its connection before the script is run.
  executor.SetConnection(&db.Connection());
  auto c = Mysql();
  c->SetSqlExecutor(&executor);

  const struct {
    const char* fieldType;
    const char* shown;  // the type SHOW CREATE TABLE shows
  } kinds[] = {
      {"ftInteger", "bigint(20)"},   {"ftLargeint", "bigint(20)"}, {"ftFloat", "double"},
      {"ftString", "varchar(255)"},  {"ftMemo", "longtext"},       {"ftDate", "date"},
      {"ftTime", "time"},            {"ftDateTime", "datetime"},   {"ftTimeStamp", "datetime(6)"},
      {"ftBoolean", "tinyint(1)"},
  };
  TStringList fieldTypes;
  // The ten kinds repeat, so the kind of column i is kinds[i % 10]: c13 is an ftString and c5 an
  // ftDate.
  for (int i = 0; i < 90; ++i) fieldTypes.Add("c" + IntToStr(i) + "=" + kinds[i % 10].fieldType);
  // Both replacements keep the kind of their position, ftInteger at 0 and ftString at 3, so the
  // check by i % 10 further down still holds.
  fieldTypes[0] = "id=ftInteger";
  fieldTypes[3] = "it`s=ftString";
  TTableCreateHelper helper;
  // Only nine of the 90 columns are ftString, few enough to stay varchar(255) and so to take a
  // default and an index without a prefix length.
  helper.MapQueryFieldTypes(fieldTypes, "MySQL");

  TTableInfo t;
  t.Schema = db.Database();
  t.TableName = "wide";
  for (int i = 0; i < helper.ColumnTypes.Count(); ++i) {
    t.FieldNames.Add(helper.ColumnTypes.Names(i));
    t.FieldTypes.Add(helper.ColumnTypes[i]);
  }
  t.PrimaryKeys.SetValue("id", "-1");
  t.DefaultValues.SetValue("c13", "O'Brien \\ Sons");
  t.Indexes.SetValue("ix c1", "c1");
  t.IndexKinds.SetValue("ix c1", "UNIQUE");
  t.Indexes.SetValue("ix_pair", "it`s,c5");
  t.IndexKinds.SetValue("ix_pair", "NON_UNIQUE");
  c->SetTableInfo(&t);
  c->Build();
  ASSERT_TRUE(c->ExecuteSql(c->GetSql())) << c->GetSql();

  // SHOW CREATE TABLE returns one row with the table name first and the statement second, hence
  // [0][1].
  const std::string show = *db.Checker().Query("show create table `" + db.Database() + "`.wide")[0][1];
  for (int i = 0; i < 90; ++i) {
    const std::string name = i == 0 ? "id" : i == 3 ? "it``s" : "c" + IntToStr(i);
    const std::string line = "  `" + name + "` " + kinds[i % 10].shown;
    // Demanding a blank or a comma after the type keeps a short type from matching a longer one:
    // "datetime" must not be satisfied by "datetime(6)".
    EXPECT_TRUE(show.find(line + " ") != std::string::npos || show.find(line + ",") != std::string::npos)
        << line << "\n" << show;
  }
  EXPECT_NE(show.find("`id` bigint(20) NOT NULL"), std::string::npos) << show;
  // c1 was never marked not null by the test; the build did so because of the unique index on that
  // one column.
  EXPECT_NE(show.find("`c1` bigint(20) NOT NULL"), std::string::npos) << show;
  EXPECT_NE(show.find("PRIMARY KEY (`id`)"), std::string::npos) << show;
  EXPECT_NE(show.find("UNIQUE KEY `ixc1` (`c1`)"), std::string::npos) << show;
  EXPECT_NE(show.find("KEY `ix_pair` (`it``s`,`c5`)"), std::string::npos) << show;
  EXPECT_NE(show.find("CHARSET=utf8mb4"), std::string::npos) << show;
  // The catalogue of MariaDB shows a text default as an SQL literal, with its outer quotes and
  // escapes. The plain value is checked by the insert at the end.
  EXPECT_EQ(db.Checker().Scalar("select column_default from information_schema.columns where table_schema='" +
                                db.Database() + "' and table_name='wide' and column_name='c13'"),
            "'O''Brien \\\\ Sons'");
  // The server's refusal reaches the caller.
  try {
    // The same script fails at its first statement, as the table is already there.
    c->ExecuteSql(c->GetSql());
    FAIL() << "creating the table twice must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Table 'wide' already exists");
  }
  // c13 is left out so that the server fills in its default, which must come back with a single
  // quote and a single backslash.
  db.Checker().Exec("insert into `" + db.Database() + "`.wide (id, c1) values (1, 1)");
  EXPECT_EQ(db.Checker().Scalar("select c13 from `" + db.Database() + "`.wide"), "O'Brien \\ Sons");
}
