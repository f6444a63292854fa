/*
 * Checks the helpers that translate database kind names, classify field types and value texts, and
 * turn columns, connections and values into display or parameter texts. Most tests are tables of
 * inputs and exact results run through pure functions. Only the date test opens a database, an
 * SQLite one, because it needs real fields with declared types.
 */
#include <gtest/gtest.h>

#include "UDBKindUtils.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

TEST(DBKindUtils, KindNamesAndCodes) {
  struct {
    const char* in;
    const char* shortToCode;
    const char* codeToDisplay;
    const char* displayToCode;
  } cases[] = {
    {"My", "Mysql", "My", "My"},
    {"Mysql", "Mysql", "MySQL", "Mysql"},
    {"MsSql", "MsSql", "SQL Server", "MsSql"},
    {"Sql", "MsSql", "Sql", "Sql"},
    {"Azure SQL", "Azure SQL", "Azure SQL", "Azure SQL"},
    {"my SQL SERVER on postgres", "my SQL SERVER on postgres", "my SQL SERVER on postgres", "Postgres"},
    {"Microsoft SQL Server", "Microsoft SQL Server", "Microsoft SQL Server", "MsSql"},
    {"SQLite", "SQLite", "SQLite", "Sqlite"},
    {"Dbf", "Dbf", "DBF", "DBF"},
    {"Oracle", "Oracle", "Oracle", "Oracle"},
    {"Mdb", "Access", "Mdb", "Mdb"},
  };
  // Each input goes through all three translations separately, and a name that a function does not
  // know comes back unchanged. GetDBKindCode also finds a kind inside a longer text, in any letter
  // case: "my SQL SERVER on postgres" names two kinds, and Postgres wins.
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCodeToDBKindCode(c.in), c.shortToCode) << c.in;
    EXPECT_EQ(GetDBKindDisplayName(c.in), c.codeToDisplay) << c.in;
    EXPECT_EQ(GetDBKindCode(c.in), c.displayToCode) << c.in;
  }
  EXPECT_EQ(GetDBKindDisplayName(ShortCodeToDBKindCode("My")), "MySQL");
}

TEST(DBKindUtils, ValueWordsAndTypeTexts) {
  // Letter case does not matter here, but blanks do: "NA" would count as empty and " NA" does not.
  // IsNullText below is stricter and accepts lower case only.
  for (const char* v : {"", "-", "--", "n/a", "N/A", "na", "Na"}) EXPECT_TRUE(IsEmptyValueText(v)) << v;
  for (const char* v : {" NA", "null", "0", "---"}) EXPECT_FALSE(IsEmptyValueText(v)) << v;
  EXPECT_TRUE(IsNullText("null"));
  EXPECT_TRUE(IsNullText("(null)"));
  EXPECT_FALSE(IsNullText("NULL"));
  EXPECT_FALSE(IsNullText(" null"));
  EXPECT_TRUE(IsVarcharWithLength("nvarchar(10)"));
  EXPECT_TRUE(IsVarcharWithLength("varchar2(20)"));
  // The type test expects lower case and a length in parentheses, so callers have to lower the
  // type text first.
  EXPECT_FALSE(IsVarcharWithLength("VARCHAR(10)"));
  EXPECT_FALSE(IsVarcharWithLength("varchar"));
}

TEST(DBKindUtils, FieldTypeClasses) {
  using T = TFieldType;
  EXPECT_TRUE(IsBinaryLobFieldType(T::ftVarBytes));
  EXPECT_FALSE(IsBinaryLobFieldType(T::ftBytes));
  EXPECT_TRUE(IsTextLobFieldType(T::ftWideMemo));
  EXPECT_TRUE(IsLobFieldType(T::ftOraClob));
  EXPECT_TRUE(IsDateTimeFieldType(T::ftTimeStamp));
  EXPECT_FALSE(IsDateOrTimeFieldType(T::ftTimeStamp));
  EXPECT_TRUE(IsNumericFieldType(T::ftLargeint));
  // The two numeric tests differ: ftFMTBcd is a number column but not a numeric field type, so one
  // cannot stand in for the other.
  EXPECT_FALSE(IsNumericFieldType(T::ftFMTBcd));
  EXPECT_TRUE(IsNumberColumnFieldType(T::ftFMTBcd));
  EXPECT_FALSE(IsNumberColumnFieldType(T::ftBoolean));
  EXPECT_TRUE(IsIntegerFieldType(T::ftLargeint));
  EXPECT_FALSE(IsIntegerFieldType(T::ftBCD));
  EXPECT_TRUE(IsStringFieldType(T::ftFixedChar));
  EXPECT_FALSE(IsStringFieldType(T::ftMemo));
}

TEST(DBKindUtils, ParameterNames) {
  // The name is cut at the first slash, line breaks are removed and other punctuation becomes "_".
  // The rest is limited to 26 characters between "p_" and "_0", so 40 times "x" gives a name of 30
  // characters. For "/x" nothing remains before the slash, which leaves "p__0".
  struct {
    std::string column, param;
  } cases[] = {
    {"Order Date/Time", "p_Order_Date_0"},
    {"a.b", "p_a_b_0"},
    {"Price/Unit", "p_Price_0"},
    {"/x", "p__0"},
    {"it's (a) [b] <c>", "p_it_s__a___b___c__0"},
    {"line\r\nbreak", "p_linebreak_0"},
    {"a-b:c\"d\\e?f|g`h~i!j@k#l$m%n^o&p*q", "p_a_b_c_d_e_f_g_h_i_j_k_l_m__0"},
    {std::string(40, 'x'), "p_" + std::string(26, 'x') + "_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeParamName(c.column), c.param) << c.column;
}

TEST(DBKindUtils, ConnectionCaption) {
  // Parts that are not set disappear together with their separators, so the caption grows from "h"
  // to "u@h:3306:d" as the properties are filled in.
  TUniConnection c;
  EXPECT_EQ(GetConnectionCaption(c), "");
  c.SetDatabase("d");
  EXPECT_EQ(GetConnectionCaption(c), "d");
  c.SetDatabase("");
  c.SetServer("h");
  EXPECT_EQ(GetConnectionCaption(c), "h");
  c.SetUsername("u");
  c.SetPort(3306);
  EXPECT_EQ(GetConnectionCaption(c), "u@h:3306");
  c.SetDatabase("d");
  EXPECT_EQ(GetConnectionCaption(c), "u@h:3306:d");
}

// "#0." + n "#": a double's shortest text, in plain digits, cut to n
// decimals when it has more; other formats and other texts as they are.
TEST(DBKindUtils, DisplayValuesThroughTheirFormat) {
  // Fifteen places are few enough to hide binary rounding noise: 0.30000000000000004 has 17
  // decimals and is shown as 0.3. With two places 1.23556 rounds up to 1.24, and -0.0001 becomes 0
  // without its sign.
  const std::string fifteen = "#0." + std::string(15, '#');
  const struct {
    const char* Text;
    std::string Format;
    const char* Shown;
  } cases[] = {
      {"29260.8", fifteen, "29260.8"},
      {"424.45", fifteen, "424.45"},
      {"0.30000000000000004", fifteen, "0.3"},
      {"1e20", fifteen, "100000000000000000000"},
      {"1e-7", fifteen, "0.0000001"},
      {"1.23556", "#0.##", "1.24"},
      {"-0.0001", "#0.##", "0"},
      {"2.50", "#0.##", "2.5"},
      {"abc", "#0.##", "abc"},
      {"12.50", "", "12.50"},
      {"7", "#0", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDisplayValue(c.Text, c.Format), c.Shown) << c.Text << " " << c.Format;
}

TEST(DBKindUtils, DateValuesAsFixedTextsAndNumericDisplayFormats) {
  TUniConnection c;
  c.SetProviderName("SQLite");
  c.Connect();
  c.ExecSQL("create table t (d date, tm time, dt datetime, s varchar(10), i integer, f double, n decimal(8,3))");
  c.ExecSQL("insert into t values ('2024-02-29', '07:08:09', '2024-02-29 13:45:07.123', '2024-02-29', 1, 2.5, 3)");
  // SQLite does not check date texts, so it stores an hour of 25 and a month of 13, which the last
  // step needs.
  c.ExecSQL("insert into t values ('0000-00-00', '25:00:00', '2024-13-01 00:00:00', 'x', 1, 2.5, 3)");
  TUniQuery q(&c);
  q.SetSQL("select * from t");
  q.Open();
  EXPECT_EQ(FieldValueAsText(q.Fields(0)), "2024-02-29");
  EXPECT_EQ(FieldValueAsText(q.Fields(1)), "07:08:09");
  // The fraction .123 is dropped, as the fixed text ends at whole seconds.
  EXPECT_EQ(FieldValueAsText(q.Fields(2)), "2024-02-29 13:45:07");
  EXPECT_EQ(FieldValueAsText(q.Fields(3)), "2024-02-29");
  SetNumericDisplayFormats(q);
  EXPECT_EQ(q.Fields(4).DisplayFormat(), "");  // 64-bit integers keep theirs
  EXPECT_EQ(q.Fields(3).DisplayFormat(), "");
  q.Next();
  // An impossible date or time raises an exception instead of being passed on as text, so callers
  // must expect FieldValueAsText to fail on bad data.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(FieldValueAsText(q.Fields(i)), Exception) << i;
}
