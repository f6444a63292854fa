// Column types for new tables: field types to native types, native types of
// one kind to another, and whole table definitions.
#include <gtest/gtest.h>

#include <string>

#include "DatabaseTestConnection.h"
#include "UDBFieldTypeMap.h"
#include "UDBImportSettings.h"
#include "UMysqlDBDictionary.h"
#include "USysUtils.h"
#include "UTableInfoMapper.h"
#include "UVanticFieldTypeMap.h"

TEST(VanticFieldTypeMap, FieldTypesByKind) {
  const struct {
    const char* kind;
    const char* fieldType;
    const char* expected;
  } cases[] = {
      {"MySQL", "ftString", "varchar(255)"},
      {"MySQL", "ftInteger", "bigint"},
      {"MySQL", "ftLargeint", "bigint"},
      // DOUBLE keeps 15 digits; FLOAT would make 1234567.89 into 1234570.
      {"MySQL", "ftFloat", "double"},
      // Fractional seconds are kept, and the whole calendar range.
      {"MySQL", "ftTimeStamp", "datetime(6)"},
      {"MySQL", "ftDate", "date"},
      {"MySQL", "ftTime", "time"},
      {"MySQL", "ftDateTime", "datetime"},
      {"MySQL", "ftMemo", "longtext"},
      {"MySQL", "ftBoolean", "boolean"},
      {"MySQL", "ftSmallint", "varchar(255)"},  // not in the table: "unknown"
      {"MySQL", "ftGuid", "varchar(255)"},
      {"SQL Server", "ftGuid", "uniqueidentifier"},
      {"SQL Server", "ftMemo", "varchar(MAX)"},
      {"Oracle", "ftWideString", "nvarchar2(255)"},
      {"DBF", "ftFloat", "numeric(15,4)"},
      {"PostgreSQL", "ftBytes", "bit(127)"},
      {"Access", "ftBoolean", "yesno"},
  };
  // One map serves all the rows, so each SetDBType must fully replace the kind selected by the row
  // before.
  TVanticFieldTypeMap map;
  for (const auto& c : cases) {
    map.SetDBType(c.kind);
    EXPECT_EQ(map.GetDBType(c.fieldType), c.expected) << c.kind << " " << c.fieldType;
  }
}

TEST(VanticFieldTypeMap, UnknownKindsKeepTheSelectionAndNoneGivesNothing) {
  TVanticFieldTypeMap map;
  // With no kind selected the answer is empty, unlike the varchar(255) that a selected kind gives
  // for a field type it does not know.
  EXPECT_EQ(map.GetDBType("ftString"), "");
  map.SetDBType("ODBC");
  EXPECT_EQ(map.GetDBType("ftString"), "");
  map.SetDBType("SQL Server");
  map.SetDBType("Azure SQL");
  // "Azure SQL" has no types of its own here, so SQL Server's stay in force: "int", where MySQL
  // would give "bigint". The name reported is still the one set last.
  EXPECT_EQ(map.GetDBType("ftInteger"), "int");
  EXPECT_EQ(map.GetDBTypeName(), "Azure SQL");
}

TEST(VanticFieldTypeMap, DefaultFieldTypeSettingTypesStrings) {
  // The setting belongs to TDBImportSettings, not to the map, and outlives this test unless it is
  // cleared below. EXPECT failures do not leave the test early, so the clearing is still reached
  // after one.
  TDBImportSettings::SetDefaultFieldType("text");
  TVanticFieldTypeMap map;
  map.SetDBType("Oracle");
  EXPECT_EQ(map.GetDBType("ftString"), "text");
  EXPECT_EQ(map.GetDBType("ftWideString"), "nvarchar2(255)");
  TDBImportSettings::SetDefaultFieldType("");
  // The same map answers differently with no new SetDBType, so the setting must be looked up at
  // each call and not stored when the kind is selected.
  EXPECT_EQ(map.GetDBType("ftString"), "varchar2(255)");
}

// A length is carried over while the target type can hold it; past that the target's large text
// type is used, as varchar(5000) becomes nvarchar(MAX). A missing, zero or non-numeric length
// counts as 255. For Oracle numbers the scale decides: number(10,0) and the empty number(,) become
// bigint, while number(10,2) stays a decimal with both its digits.
TEST(DBFieldTypeMap, ConvertsBetweenKinds) {
  const struct {
    const char* source;
    const char* target;
    const char* type;
    const char* expected;
  } cases[] = {
      {"MySQL", "SQL Server", "varchar(50)", "nvarchar(50)"},
      {"MySQL", "SQL Server", "varchar(5000)", "nvarchar(MAX)"},
      {"MySQL", "SQL Server", "longtext", "nvarchar(MAX)"},
      {"MySQL", "SQL Server", "geometry", "varchar(255)"},
      {"MySQL", "SQL Server", "varchar", "nvarchar(255)"},
      {"MySQL", "SQL Server", "varchar(0)", "nvarchar(255)"},
      {"MySQL", "SQL Server", "varchar(abc)", "nvarchar(255)"},
      {"SQL Server", "MySQL", "nvarchar(16000)", "nvarchar(16000)"},
      // utf8mb4: 4 bytes a character, so the limit is 16383 characters.
      {"SQL Server", "MySQL", "nvarchar(20000)", "text"},
      {"SQL Server", "MySQL", "nvarchar(MAX)", "longtext"},
      {"SQL Server", "MySQL", "decimal(18,0)", "bigint"},
      {"Oracle", "MySQL", "number(10,0)", "bigint"},
      {"Oracle", "MySQL", "number(,)", "bigint"},
      {"Oracle", "MySQL", "number(10,2)", "decimal(10,2)"},
      {"Oracle", "MySQL", "timestamp(6)", "timestamp"},
      {"SQLite", "MySQL", "varchar(300)", "longtext"},
      {"SQLite", "MySQL", "nvarchar(50)", "nvarchar(50)"},
      {"PostgreSQL", "Oracle", "character varying(3000)", "nclob"},
      {"PostgreSQL", "Oracle", "text", "clob"},
      {"DB2", "Access", "varchar(300)", "longchar"},
      {"MySQL", "PostgreSQL", "blob", "bytea"},
  };
  for (const auto& c : cases) {
    // A new map for each row, so that no source or target kind is left over from the row before.
    TDBFieldTypeMap map;
    map.SetSourceDBType(c.source);
    map.SetTargetDBType(c.target);
    EXPECT_EQ(map.ConvertType(c.type), c.expected) << c.source << " " << c.type << " => " << c.target;
  }
}

TEST(DBFieldTypeMap, UnselectedKindsGiveNothing) {
  TDBFieldTypeMap map;
  EXPECT_EQ(map.ConvertType("int"), "");
  map.SetSourceDBType("MySQL");
  map.SetTargetDBType("Redshift");
  EXPECT_EQ(map.ConvertType("int"), "");
  // A column whose type cannot be converted keeps its line with an empty type, so the list still
  // has one line per column. Text() ends each line with CR LF.
  EXPECT_EQ(map.ConvertTypes(TStringList{"a=int"}).Text(), "a=\r\n");
}

TEST(DBFieldTypeMap, ListsConvertInOrderAndSameKindKeepsTypes) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("MySQL");
  map.SetTargetDBType("MySQL");
  EXPECT_EQ(map.ConvertTypes(TStringList{"a=int", "b=enum('x','y')", "c=longtext"}).Join("|"),
            "a=int|b=varchar('x','y')|c=longtext");
  // Only the source changes; the target is still MySQL from above.
  map.SetSourceDBType("SQL Server");
  // The target's create-table rewrite runs after the conversion.
  TStringList wide;
  // Alone, an nvarchar(255) would fit. At 4 bytes a character, 70 of them need 70 * 255 * 4 =
  // 71400 bytes, more than the 65535 MySQL allows in a row, so the columns have to be judged
  // together.
  for (int i = 0; i < 70; ++i) wide.Add("c" + IntToStr(i) + "=nvarchar(255)");
  const TStringList out = map.ConvertTypes(wide);
  // ASSERT, not EXPECT: out[0] below must not be read from an empty list.
  ASSERT_EQ(out.Count(), 70);
  EXPECT_EQ(out[0], "c0=text");
  // The name is lower-cased, leading blanks go and a numeric length is cut off, but the blank
  // before the bracket stays. "(max)" is kept, as part of the name.
  EXPECT_EQ(TDBFieldTypeMap::GetBaseTypeName("  VarChar (20)"), "varchar ");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseTypeName("NVARCHAR(MAX)"), "nvarchar(max)");
}

// Brackets around the whole value, the N prefix, a cast after the literal and the quotes are taken
// off, and a doubled quote becomes one. The brackets of a call such as now() stay. A nextval
// default gives an empty text, as its sequence means nothing outside the source database.
TEST(TableInfoMapper, SimplifiesCatalogueDefaults) {
  const struct {
    const char* raw;
    const char* expected;
  } cases[] = {
      {"((0))", "0"},
      {"('abc')", "abc"},
      {"'abc'::character varying", "abc"},
      {"nextval('t_id_seq'::regclass)", ""},
      {"N'x'", "x"},
      {"'it''s'", "it's"},
      {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      {"now()", "now()"},
  };
  for (const auto& c : cases) EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.raw), c.expected) << c.raw;
}

TEST(TableInfoMapper, DefinitionsForMysql) {
  // The lists hold name=value lines, keyed by column name or, for Indexes and IndexKinds, by index
  // name. MapTableInfo rewrites them in place, so the checks below read the same object.
  TTableInfo t;
  t.FieldNames = {"id", "a", "b", "note", "flag"};
  t.FieldTypes = {"id=number(10,0)", "a=timestamp(6)", "b=timestamp", "note=clob", "flag=number(1)"};
  t.DefaultValues = {"a=SYSDATE", "b=SYSDATE", "note='x'", "flag=null"};
  t.AutoIncrement = {"id=-1"};
  t.Indexes = {"ix_note=note", "ix_flag=flag", "ix_both=flag,note"};
  t.IndexKinds = {"ix_note=NON_UNIQUE", "ix_flag=UNIQUE", "ix_both=NON_UNIQUE"};
  TTableInfoMapper mapper;
  mapper.MapTableInfo(t, "Oracle", "MySQL");
  // number(1) has no scale and becomes decimal(1), not bigint. That makes flag a non-integer
  // column, which is why its "null" default is dropped below.
  EXPECT_EQ(t.FieldTypes.Join("|"), "id=bigint|a=timestamp|b=timestamp|note=longtext|flag=decimal(1)");
  // Two timestamp columns lose their defaults, a text column its default,
  // a "null" default of a non-integer column goes.
  EXPECT_EQ(t.DefaultValues.Join("|"), "");
  // No index over a text column, also with other columns; the
  // auto-increment column is the key.
  EXPECT_EQ(t.Indexes.Join("|"), "ix_flag=flag");
  // The kinds of the dropped indexes must go with them, or IndexKinds would name indexes that
  // Indexes no longer has.
  EXPECT_EQ(t.IndexKinds.Join("|"), "ix_flag=UNIQUE");
  // PrimaryKeys was left empty above, so both entries come from the mapping: "-1" is a true value,
  // and a column outside the key gets an explicit "false".
  EXPECT_EQ(t.PrimaryKeys.Values("id"), "-1");
  EXPECT_EQ(t.PrimaryKeys.Values("note"), "false");
}

TEST(TableInfoMapper, WithoutASourceDatabaseMapRaises) {
  TTableInfoMapper mapper;
  // Map has to read the source table through a dictionary, and this mapper was given none.
  // MapTableInfo in the test above needs none, because its caller supplies the definition.
  EXPECT_THROW(mapper.Map("MySQL", "s", "t", "SQL Server", "dbo", "t"), Exception);
}

TEST(TableInfoMapper, ReadsTheSourceTableFromItsDatabase) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("map");
  // This goes straight to the checker, without the "use" that db.Exec sends first, so the table
  // name carries its database.
  db.Checker().Exec("create table `" + db.Database() +
                    "`.src (id int auto_increment primary key, name varchar(40) default 'n', body longtext,"
                    " n int default 5, key ix_body (body(10)))");
  TMysqlDBDictionary dictionary;
  // The dictionary gets a pointer to the connection and the mapper one to the dictionary. Locals
  // are destroyed in reverse order, so db, declared first, outlives both.
  dictionary.SetConnection(&db.Connection());
  TTableInfoMapper mapper(&dictionary);
  auto t = mapper.Map("MySQL", db.Database(), "src", "SQL Server", "dbo", "dst");
  ASSERT_TRUE(t);
  // The result carries the target's schema and table name, not those it was read from.
  EXPECT_EQ(t->Schema, "dbo");
  EXPECT_EQ(t->TableName, "dst");
  EXPECT_EQ(t->FieldTypes.Values("name"), "nvarchar(40)");
  EXPECT_EQ(t->FieldTypes.Values("body"), "nvarchar(MAX)");
  EXPECT_EQ(t->DefaultValues.Values("name"), "n");
  EXPECT_EQ(t->DefaultValues.Values("n"), "5");
  // -1 means no such name. The index covers only the first 10 characters of body, but it is
  // dropped all the same, since body becomes nvarchar(MAX).
  EXPECT_EQ(t->Indexes.IndexOfName("ix_body"), -1);
  // Accepts any spelling of true; the default of false makes a missing entry for id fail the
  // check.
  EXPECT_TRUE(StrToBoolDef(t->PrimaryKeys.Values("id"), false));
}
