/*
 * Compares the SQL text TSqlCreator builds for a MySQL table with literal strings; no database is
 * involved. A test adds columns to a structure, hands the creator a pointer to it, and asks for a
 * statement with named placeholders, which FillParamValue then replaces by literals one column at
 * a time. The structure is shared and not frozen: tests change its load type, key or schema after
 * SetTableStruct and expect the next statement to follow.
 */
#include <gtest/gtest.h>

#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "USqlCreator.h"
#include "USysUtils.h"
#include "UTableStruct.h"

namespace {

// A MySQL destination structure with the database kinds' date parsers.
class TMysqlStruct {
public:
  TMysqlStruct() {
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    Struct.SetDBType("MySQL");
    Struct.TableName = "t";
    Struct.LoadType = "Append";
  }
  // Columns are numbered from 0 in the order they are added, and that number is what
  // FillParamValue and ParseNumber take. The type is stored by name, so both lists must be filled
  // together.
  void Add(const std::string& name, TFieldType type) {
    Struct.FieldNames.Add(name);
    Struct.FieldTypes[name] = type;
  }
  // Declared before Struct so that the hooks outlive the structure that uses the parsers.
  TScopedAppHooks FHooks;
  TTableStruct Struct;
};

}  // namespace

TEST(SqlCreator, ParameterNamesAreCleanedAndKeptApart) {
  TMysqlStruct s;
  const std::string forty(40, 'x');
  for (const char* n : {"a b", "a-b", "Price/Unit", "a,b", "a=b"}) s.Add(n, TFieldType::ftString);
  s.Add(forty, TFieldType::ftString);
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  c.Prepare();
  // Space, hyphen, comma and equals sign become an underscore, so four names end up as p_a_b_0.
  // Each later one gets _001 appended until it is free: "a,b" finds p_a_b_0 and p_a_b_0_001 taken
  // and becomes p_a_b_0_001_001. "Price/Unit" is cut at the slash, and the forty x are cut to 26.
  EXPECT_EQ(c.ParamNames().Join("|"), "p_a_b_0|p_a_b_0_001|p_Price_0|p_a_b_0_001_001|p_a_b_0_001_001_001|p_" +
                                          std::string(26, 'x') + "_0");
  // Filling the first column leaves the second column's placeholder alone.
  const std::string sql = c.GetInsertSql();
  const std::string filled = c.FillParamValue(sql, 0, "x");
  // The first name is a prefix of the second, so a plain text replacement would turn :p_a_b_0_001
  // into 'x'_001.
  EXPECT_NE(filled.find("values ('x',:p_a_b_0_001,"), std::string::npos) << filled;
}

TEST(SqlCreator, StatementsByLoadType) {
  TMysqlStruct s;
  s.Add("id", TFieldType::ftInteger);
  s.Add("name", TFieldType::ftString);
  s.Add("d", TFieldType::ftDate);
  s.Struct.DateFormats.SetValue("d", "%Y-%m-%d");
  // Differs in case from the column "id", which must still be recognised as the key.
  s.Struct.UpdateKey = "ID";
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  const std::string insert =
      "insert into `t` (`id`,`name`,`d`) \r\n  values (:p_id_0,:p_name_0,str_to_date(:p_d_0,'%Y-%m-%d')) ";
  // Replace gives the same plain insert as Append, because emptying the table is a separate
  // statement (GetDeleteSql). A load type that is not known also falls back to insert.
  for (const char* t : {"Append", "REPLACE", "something"}) {
    s.Struct.LoadType = t;
    EXPECT_EQ(c.GetSql(), insert) << t;
  }
  EXPECT_EQ(c.GetBatchInsertSql(), insert);
  s.Struct.LoadType = "Update";
  // The key column leaves the set list and appears only in the where clause.
  EXPECT_EQ(c.GetSql(), "update `t` set `name`=:p_name_0,`d`=str_to_date(:p_d_0,'%Y-%m-%d')\r\nwhere `id`=:p_id_0 ");
  s.Struct.LoadType = "upsert";
  s.Struct.UpdateKey = "id";
  // The placeholders of name and d occur twice here, so a value has to be filled in at both
  // places.
  EXPECT_EQ(c.GetSql(),
            "INSERT INTO `t` (`id`,`name`,`d`)\r\nVALUES (:p_id_0,:p_name_0,str_to_date(:p_d_0,'%Y-%m-%d'))\r\n"
            "ON DUPLICATE KEY UPDATE `name`=:p_name_0,`d`=str_to_date(:p_d_0,'%Y-%m-%d')");
  EXPECT_EQ(c.GetTruncateSql(), "truncate table `t`");
  EXPECT_EQ(c.GetDeleteSql(), "delete from `t`");
  s.Struct.Schema = "s";
  EXPECT_EQ(c.GetFullTableName(), "`s`.`t`");
}

TEST(SqlCreator, UpdateWithoutItsKeyIsRefused) {
  TMysqlStruct s;
  s.Add("id", TFieldType::ftInteger);
  s.Add("name", TFieldType::ftString);
  s.Struct.LoadType = "Update";
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  // An empty key, a name that is no column and a list of two columns are each refused, since an
  // update without a usable where clause could change rows it was not meant for.
  for (const char* key : {"", "idx", "id,name"}) {
    s.Struct.UpdateKey = key;
    EXPECT_THROW(c.GetSql(), Exception) << key;
  }
}

TEST(SqlCreator, ColumnClassesAndBinaryLob) {
  TMysqlStruct s;
  s.Add("i", TFieldType::ftInteger);
  s.Add("big", TFieldType::ftLargeint);
  s.Add("dec", TFieldType::ftFMTBcd);
  s.Add("d", TFieldType::ftDateTime);
  s.Add("m", TFieldType::ftMemo);
  s.Add("s", TFieldType::ftString);
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  c.Prepare();
  // "I" finds the column "i": column names are looked up without regard to case.
  EXPECT_TRUE(c.IsNumberColumn("I") && c.IsNumberColumn("big") && c.IsNumberColumn("dec"));
  EXPECT_TRUE(c.IsDateColumn("d") && c.IsLobColumn("m") && !c.IsLobColumn("s"));
  EXPECT_TRUE(c.HasLobColumns());
  // The memo column is a lob but holds text, so it does not count as binary. Only the blob added
  // next changes the answer.
  EXPECT_FALSE(c.HasBinaryLob());
  s.Add("b", TFieldType::ftBlob);
  c.Prepare();
  EXPECT_TRUE(c.HasBinaryLob());
}

TEST(SqlCreator, LiteralValues) {
  TMysqlStruct s;
  s.Add("n", TFieldType::ftFloat);
  s.Add("s", TFieldType::ftString);
  s.Add("d", TFieldType::ftDate);
  s.Add("b", TFieldType::ftBoolean);
  s.Struct.DateFormats.SetValue("d", "%Y-%m-%d");
  s.Struct.NullIfs.SetValue("n", "n/a");
  s.Struct.NullIfs.SetValue("s", "n/a");
  s.Struct.NullIfs.SetValue("d", "n/a");
  s.Struct.NullIfs.SetValue("b", "n/a");
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  const std::string sql = c.GetSql();
  const std::string dateExpr = "str_to_date(:p_d_0,'%Y-%m-%d')";
  // The cases show two kinds of null. A marker set in NullIfs matches in whatever case, so "N/A"
  // fits "n/a", while the built-in text marker is exact: "null" becomes null but "NULL" stays a
  // string. An empty or all-zero date also gives null, whereas 1900-01-01 is kept as a real date.
  struct TCase {
    int Column;
    std::string Value;
    std::string Replaced;  // what stands in for the placeholder (or the date expression)
  } cases[] = {
      {0, "12.5", "12.5"},
      {0, "--", "null"},
      {0, "N/A", "null"},
      {0, "(5)", "-5"},                // an accounting negative
      {0, "numberLong( 7 )", "7"},
      {1, "null", "null"},
      {1, "(null)", "null"},
      {1, "NULL", "'NULL'"},
      {1, "N/A", "null"},
      {1, "O'Brien", "'O''Brien'"},
      {1, "AT'&T", "'AT''&T'"},
      {1, "a\\b\r\nc", "'a\\\\b\\r\\nc'"},  // a script reader keeps no raw CR LF
      {1, "x', (select 1)) -- ", "'x'', (select 1)) -- '"},
      {2, "", "null"},
      {2, "N/A", "null"},
      {2, "0000-00-00 00:00:00.0", "null"},
      {2, "2024-02-29", "str_to_date('2024-02-29','%Y-%m-%d')"},
      {2, "1900-01-01", "str_to_date('1900-01-01','%Y-%m-%d')"},
      {3, "", "null"},
      {3, "1", "1"},
      {3, "N/A", "null"},              // null markers hold for every column, as in a live load
  };
  // For the date column the whole str_to_date call is replaced, because a null must stand alone
  // and not inside the function.
  const std::string placeholders[] = {":p_n_0", ":p_s_0", dateExpr, ":p_b_0"};
  for (const TCase& k : cases) {
    // The expected text is the full statement with one spot changed, so each case also proves that
    // the other placeholders were left as they were.
    std::string expected = sql;
    const std::string& ph = placeholders[k.Column];
    expected.replace(expected.find(ph), ph.size(), k.Replaced);
    EXPECT_EQ(c.FillParamValue(sql, k.Column, k.Value), expected) << k.Value;
  }
  // A value a live load rejects never goes into a statement: the row is
  // rejected, so that the script cannot fail on the server.
  for (const char* v : {"NaN", "1 OR 1=1", "7); DELETE FROM sentinel; --", "Item(3)", "ABC", "3,5"})
    EXPECT_THROW(c.FillParamValue(sql, 0, v), Exception) << v;
  // Text a substitution put in for one column is never taken for another
  // column's placeholder.
  std::string filled = c.FillParamValue(sql, 1, ":p_n_0");
  // The text column was filled first, so its literal already contains :p_n_0. Replacing each match
  // would turn that quoted text into 7 as well.
  filled = c.FillParamValue(filled, 0, "7");
  EXPECT_NE(filled.find("values (7,':p_n_0',"), std::string::npos) << filled;
}

TEST(SqlCreator, NumberTextsByColumnKind) {
  TMysqlStruct s;
  s.Add("flag", TFieldType::ftInteger);
  s.Add("amount", TFieldType::ftFloat);
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  c.Prepare();
  // The first value decides the column's kind; numbers in a column of yes/no
  // words stay numbers.
  EXPECT_EQ(c.ParseNumber(0, "yes", "SQL"), "1");
  EXPECT_EQ(c.ParseNumber(0, "No", "SQL"), "0");
  EXPECT_EQ(c.ParseNumber(0, "5", "SQL"), "5");
  // With both marks present the later one is the decimal mark, so the dot groups thousands. The
  // next value of the same column may still use the dot as its decimal mark.
  EXPECT_EQ(c.ParseNumber(1, "1.234,5", "SQL"), "1234.5");
  EXPECT_EQ(c.ParseNumber(1, " 12.25 ", "SQL"), "12.25");
  EXPECT_TRUE(TColumnValueConverter::IsDecimalText("-1.5e-3"));
  // An exponent needs digits after the e, and a number needs at least one digit.
  EXPECT_FALSE(TColumnValueConverter::IsDecimalText("1e"));
  EXPECT_FALSE(TColumnValueConverter::IsDecimalText("."));
  // This is 2^53 + 1, which a double cannot hold exactly; judging the text avoids that loss.
  EXPECT_TRUE(TColumnValueConverter::IsIntegerText("+9007199254740993"));
  EXPECT_FALSE(TColumnValueConverter::IsIntegerText("-"));
}

TEST(SqlCreator, NullMarkersAndEmptyDates) {
  TMysqlStruct s;
  s.Add("a", TFieldType::ftString);
  s.Struct.NullIfs.SetValue("A", "none");
  TSqlCreator c;
  c.SetTableStruct(&s.Struct);
  c.Prepare();
  EXPECT_TRUE(c.IsNullMarker("a", "NONE"));
  // The marker is compared without trimming, so a trailing space makes it an ordinary value.
  EXPECT_FALSE(c.IsNullMarker("a", "none "));
  // Zero dates count as empty whatever the order of their parts, the separator or a zero time
  // behind them.
  for (const char* t : {"", "-", "--", "null", "n/a", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})
    EXPECT_TRUE(TSqlCreator::IsEmptyDate(t)) << t;
  for (const char* t : {"1900-01-01", "1899-12-31 00:00:00", "2024-01-01"})
    EXPECT_FALSE(TSqlCreator::IsEmptyDate(t)) << t;
}

TEST(SqlCreator, UnknownDatabaseKindHasNoDialect) {
  TTableStruct ts;
  ts.SetDBType("NoSuchKind");
  ts.FieldNames.Add("a");
  TSqlCreator c;
  c.SetTableStruct(&ts);
  // SetDBType accepts the unknown name; the failure comes here, before SQL in a wrong dialect
  // could be produced.
  EXPECT_THROW(c.GetSql(), Exception);
}
