// The column value converter read by its table of cases, without a server,
// and the SQL literal of every kind of result.
#include <gtest/gtest.h>

#include <charconv>

#include "ColumnValueCases.h"
#include "UAppHooks.h"
#include "UColumnValueConverter.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "USqlCreator.h"
#include "UTableStruct.h"
#include "UTextHooks.h"

namespace {

using namespace ColumnValueCases;

// The cases' destination as a MySQL structure with the kinds' date parsers.
class TCasesStruct {
public:
  // The factory goes into the hooks before any test prepares a converter from the structure, so
  // that column plans with a date format can get their parser. The rest copies the column list
  // into lookups keyed by column name, while the position in FieldNames becomes the column index
  // that Convert and Plan take.
  TCasesStruct() {
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    Struct.SetDBType("MySQL");
    Struct.TableName = "conv";
    Struct.LoadType = "Append";
    for (const TColumn& c : Columns()) {
      Struct.FieldNames.Add(c.Name);
      Struct.FieldTypes[c.Name] = c.FieldType;
      Struct.FieldDBTypes.SetValue(c.Name, c.DBType);
      // An empty string in the column list means that nothing is set: the column then gets no
      // entry at all, rather than an entry with an empty value.
      if (*c.DateFormat) Struct.DateFormats.SetValue(c.Name, c.DateFormat);
      if (*c.NullMarker) Struct.NullIfs.SetValue(c.Name, c.NullMarker);
    }
  }

private:
  // Declared before Struct, so it is built first and destroyed last: the hooks are in place for
  // the structure's whole life.
  TScopedAppHooks FHooks;

public:
  // Tests hand its address to a TSqlCreator, so the TCasesStruct has to be declared before the
  // creator and outlive it.
  TTableStruct Struct;
};

std::string NumberText(double d) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
}

// The kind's value is the index, so the names must stand in the order of the enumerators, and a
// new kind needs its name at the same place.
const char* KindName(TColumnValueKind k) {
  static const char* const names[] = {"Null", "Integer", "Double", "Decimal", "Text", "Bytes", "DateTime", "Reject"};
  return names[static_cast<int>(k)];
}

}  // namespace

// One converter reads the whole table, and a column's first number decides how its later ones are
// read. The order of the cases of a column is therefore part of what they expect.
TEST(ColumnValueConverter, EveryCaseOfTheTable) {
  TCasesStruct s;
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  creator.Prepare();
  TColumnValueConverter& c = creator.Converter();
  for (const TCase& k : Cases()) {
    SCOPED_TRACE(std::string(k.Column) + " <" + k.Text + ">");
    const int column = s.Struct.FieldNames.IndexOf(k.Column);
    ASSERT_GE(column, 0);
    const TColumnValue v = c.Convert(column, k.Text);
    // The std::string on one side makes this compare characters instead of pointers, and a failure
    // prints the names of the kinds.
    ASSERT_EQ(KindName(v.Kind), std::string(KindName(k.Kind))) << v.Text;
    switch (v.Kind) {
      case TColumnValueKind::Null: break;
      case TColumnValueKind::Integer: EXPECT_EQ(std::to_string(v.Integer), k.Expected); break;
      case TColumnValueKind::Double: EXPECT_EQ(NumberText(v.Double), k.Expected); break;
      // A rejected value carries its message in Text, and the case gives only a fragment of it, so
      // the rest of the wording may change freely.
      case TColumnValueKind::Reject:
        EXPECT_NE(std::string(v.Text).find(k.Expected), std::string::npos) << v.Text;
        break;
      default: EXPECT_EQ(std::string(v.Text), k.Expected);
    }
  }
}

TEST(ColumnValueConverter, TheFirstValueDecidesTheColumnsNumberKind) {
  TCasesStruct s;
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  creator.Prepare();
  TColumnValueConverter& c = creator.Converter();
  const int amount = s.Struct.FieldNames.IndexOf("amount");
  // Decimal commas first: "12,5" is then twelve and a half.
  EXPECT_EQ(std::string(c.Convert(amount, "1.234,5").Text), "1234.5");
  EXPECT_EQ(std::string(c.Convert(amount, "12,5").Text), "12.5");
  // A word decides nothing for a number column; hexadecimal-looking text
  // neither: the next number decides.
  const int i = s.Struct.FieldNames.IndexOf("i");
  EXPECT_EQ(c.Convert(i, "ABC").Kind, TColumnValueKind::Reject);
  EXPECT_EQ(c.Plan(i).NumberKind, TNumberFormat::nfUndefined);
  // The trailing minus is read as a sign, giving -15, and as the first accepted number of the
  // column it also settles the column's kind.
  EXPECT_EQ(c.Convert(i, "15-").Integer, -15);
  EXPECT_EQ(c.Plan(i).NumberKind, TNumberFormat::nfNethedland);
  // Prepare starts every column afresh.
  creator.Prepare();
  EXPECT_EQ(c.Plan(i).NumberKind, TNumberFormat::nfUndefined);
  // The same column read "12,5" as 12.5 before Prepare. With "1.5" as its first value the point
  // becomes the decimal separator, and the same text is refused.
  EXPECT_EQ(std::string(c.Convert(amount, "1.5").Text), "1.5");
  EXPECT_EQ(c.Convert(amount, "12,5").Kind, TColumnValueKind::Reject);  // now a comma among decimal points
}

// The hook answers with a comma whatever it is passed, and it is installed before Prepare, which
// builds the plans. Points can then only group digits: "1.234" is 1234 and "1.234.567,25" is
// 1234567.25, while "12.5" is refused because two digits are no group.
TEST(ColumnValueConverter, ConfiguredDecimalCommaHoldsForEveryValue) {
  TScopedTextHooks hooks;
  hooks->DecimalSeparator = [](char) { return ','; };
  TCasesStruct s;
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  creator.Prepare();
  TColumnValueConverter& c = creator.Converter();
  const int amount = s.Struct.FieldNames.IndexOf("amount");
  const int x = s.Struct.FieldNames.IndexOf("x");
  EXPECT_EQ(c.Plan(amount).DecimalSeparator, ',');
  const struct {
    int Column;
    const char* Text;
    TColumnValueKind Kind;
    const char* Expected;
  } cases[] = {
      // A value with a decimal point first does not change the setting.
      {amount, "1,234.5", TColumnValueKind::Reject, "whose decimal separator is \",\""},
      {amount, "12.5", TColumnValueKind::Reject, "whose decimal separator is \",\""},
      {amount, "3,5", TColumnValueKind::Decimal, "3.5"},
      {amount, "1.234.567,25", TColumnValueKind::Decimal, "1234567.25"},
      {amount, "1.234", TColumnValueKind::Decimal, "1234"},
      {amount, "42", TColumnValueKind::Decimal, "42"},
      {x, "0,1", TColumnValueKind::Double, "0.1"},
      {x, "1,234.5", TColumnValueKind::Reject, "whose decimal separator is \",\""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Text);
    const TColumnValue v = c.Convert(k.Column, k.Text);
    ASSERT_EQ(KindName(v.Kind), std::string(KindName(k.Kind))) << v.Text;
    if (v.Kind == TColumnValueKind::Double)
      EXPECT_EQ(NumberText(v.Double), k.Expected);
    else if (v.Kind == TColumnValueKind::Reject)
      EXPECT_NE(std::string(v.Text).find(k.Expected), std::string::npos) << v.Text;
    else
      EXPECT_EQ(std::string(v.Text), k.Expected);
  }
}

TEST(ColumnValueConverter, PlansComeFromTheDatabaseTypes) {
  TCasesStruct s;
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  creator.Prepare();
  const TColumnValueConverter& c = creator.Converter();
  // The lambda looks the plan up anew at each call and returns a copy, so calls after the second
  // Prepare below see the rebuilt plans.
  auto plan = [&](const char* name) { return c.Plan(s.Struct.FieldNames.IndexOf(name)); };
  EXPECT_EQ(plan("amount").Precision, 12);
  EXPECT_EQ(plan("amount").Scale, 2);
  EXPECT_FALSE(plan("amount").BinaryFloat);
  EXPECT_TRUE(plan("x").BinaryFloat && !plan("x").SingleFloat);
  EXPECT_TRUE(plan("f").BinaryFloat && plan("f").SingleFloat);
  EXPECT_EQ(plan("u").Max, 255u);
  EXPECT_EQ(plan("ubig").Max, UINT64_MAX);
  // The two limits have different units: s holds 5 characters, however many bytes they take, while
  // t holds 65535 bytes, so multi-byte characters use it up sooner.
  EXPECT_EQ(plan("s").MaxLength, 5);
  EXPECT_FALSE(plan("s").LengthInBytes);
  EXPECT_EQ(plan("t").MaxLength, 65535);
  EXPECT_TRUE(plan("t").LengthInBytes);
  EXPECT_TRUE(plan("df").HasDateFormat);
  EXPECT_FALSE(plan("d").HasDateFormat);
  EXPECT_EQ(plan("flag").Class, TColumnClass::Boolean);
  EXPECT_EQ(plan("wide").Class, TColumnClass::Number);
  EXPECT_EQ(plan("big").Class, TColumnClass::Integer);
  // "auto detect" that no sample resolved leaves a column on ISO texts.
  s.Struct.DateFormats.SetValue("d", "Auto Detect");
  creator.Prepare();
  EXPECT_FALSE(plan("d").HasDateFormat);
  // A file target without field types: the date and number lists decide.
  TTableStruct file;
  file.SetDBType("MySQL");
  file.FieldNames = {"n", "when", "s"};
  TColumnValueConverter untyped;
  // The first list marks the date columns and the second the number columns, one flag per field in
  // the order of FieldNames. The third field is in neither list and falls back to text.
  untyped.Compile(file, {false, true, false}, {true, false, false});
  EXPECT_EQ(untyped.Plan(0).Class, TColumnClass::Number);
  EXPECT_EQ(untyped.Plan(1).Class, TColumnClass::Date);
  EXPECT_EQ(untyped.Plan(2).Class, TColumnClass::Text);
  EXPECT_EQ(untyped.Convert(0, "0x10").Kind, TColumnValueKind::Reject);
}

TEST(ColumnValueConverter, LiteralOfEveryKind) {
  TCasesStruct s;
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  creator.Prepare();
  // The text starts with "<" before the call, which shows that AppendLiteral adds to what is there
  // instead of replacing it; the brackets also make stray blanks visible.
  auto literal = [&](const char* column, std::string_view text) {
    std::string out = "<";
    const int i = s.Struct.FieldNames.IndexOf(column);
    creator.AppendLiteral(out, i, creator.Converter().Convert(i, text));
    return out + ">";
  };
  EXPECT_EQ(literal("i", "N/A"), "<null>");
  EXPECT_EQ(literal("i", "(42)"), "<-42>");
  EXPECT_EQ(literal("x", "0.1"), "<0.1>");
  EXPECT_EQ(literal("x", "1e300"), "<1e+300>");
  EXPECT_EQ(literal("amount", "-1,234.50"), "<-1234.50>");
  EXPECT_EQ(literal("amount", "1.5e0"), "<'1.5e0'>");  // read exactly, not as a double
  EXPECT_EQ(literal("s", "O'B\\"), "<'O''B\\\\'>");
  // The length is given because the value contains a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(literal("b", std::string("\x01\x00\xFF", 3)), "<X'0100FF'>");
  EXPECT_EQ(literal("d", "2024-02-29"), "<'2024-02-29'>");
  const int i = s.Struct.FieldNames.IndexOf("i");
  std::string out;
  // A rejected value has no literal, so the call throws instead of writing something into the
  // statement.
  EXPECT_THROW(creator.AppendLiteral(out, i, creator.Converter().Convert(i, "x")), Exception);
}

TEST(ColumnValueConverter, StatementTemplateHasASlotPerParameter) {
  TCasesStruct s;
  // Only the field list is narrowed; the types and formats of the other columns stay behind under
  // their names and must not produce slots.
  s.Struct.FieldNames = {"i", "s", "df"};
  TSqlCreator creator;
  creator.SetTableStruct(&s.Struct);
  const TStatementTemplate t = creator.MakeTemplate(creator.GetSql());
  // The texts surround the slots, so there is one more text than slots: Texts[0], slot 0,
  // Texts[1], slot 1, Texts[2], slot 2, Texts[3].
  ASSERT_EQ(t.Slots.size(), 3u);
  ASSERT_EQ(t.Texts.size(), 4u);
  EXPECT_EQ(t.Texts[0], "insert into `conv` (`i`,`s`,`df`) \r\n  values (");
  EXPECT_EQ(t.Texts[1], ",");
  EXPECT_EQ(t.Texts[3], ") ");
  EXPECT_EQ(t.Slots[0].Column, 0);
  EXPECT_EQ(t.Slots[2].Column, 2);
  // The date slot covers the whole string-to-date call.
  EXPECT_EQ(t.Slots[2].Prefix, "str_to_date(");
  EXPECT_EQ(t.Slots[2].Suffix, ",'%d/%m/%Y')");
  EXPECT_EQ(t.Texts[2], ",");
}
