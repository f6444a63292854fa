/*
 * Pins how TNumberFormatParser names the kind of a number text and rewrites it in plain form.
 * Classify looks at one value and returns its kind; ToSqlNumber then rewrites a value by a given
 * kind, which may come from an earlier value of the same column. Both depend on the separators the
 * parser was built with, so the same text can be a grouped integer under one setting and a decimal
 * under another.
 */
#include <gtest/gtest.h>

#include "UNumberFormatParser.h"
#include "UTextHooks.h"
#include "USysUtils.h"

// Under a point system "1,234" is a thousands group and gives 1234; under a comma system it is a
// decimal and gives 1.234. "0,123" is a decimal even under the point. A trailing minus makes
// nfNethedland whatever the separator, and moves to the front. Hex needs capitals, and an E
// followed by digits is an exponent: "1E" gives 30, but "1E5" stays as it is.
TEST(NumberFormatParser, ClassifiesAndRewrites) {
  struct {
    const char* Value;
    char System;
    char Configured;
    // An empty mode writes the decimal point. With "DB" the rows under the comma setting get a
    // decimal comma instead: "2.5" becomes "2,5".
    const char* Mode;
    TNumberFormat Kind;
    const char* Text;
  } const cases[] = {
      // Decimal commas and trailing minus signs.
      {"1,5", '.', '.', "", TNumberFormat::nfNethedland, "1.5"},
      {"0,123", '.', '.', "", TNumberFormat::nfNethedland, "0.123"},
      {"1.234,50", '.', '.', "", TNumberFormat::nfNethedland, "1234.50"},
      {"15-", '.', '.', "", TNumberFormat::nfNethedland, "-15"},
      {"12.50-", '.', '.', "", TNumberFormat::nfNethedland, "-12.50"},
      {"12.50-", '.', '.', "DB", TNumberFormat::nfNethedland, "-12.50"},
      {"1.234,50-", '.', '.', "", TNumberFormat::nfNethedland, "-1234.50"},
      {"1,234", ',', ',', "", TNumberFormat::nfNethedland, "1.234"},
      {"1,234", ',', ',', "DB", TNumberFormat::nfNethedland, "1,234"},
      {"12.50-", ',', ',', "DB", TNumberFormat::nfNethedland, "-12,50"},
      {"1.234,50", ',', ',', "DB", TNumberFormat::nfNethedland, "1234,50"},
      // Thousands groups.
      {"1,234", '.', '.', "", TNumberFormat::nfNormal, "1234"},
      {"1,234,567", '.', '.', "", TNumberFormat::nfNormal, "1234567"},
      {"1,234.50", '.', '.', "", TNumberFormat::nfNormal, "1234.50"},
      {"1,234.50", '.', ',', "", TNumberFormat::nfNormal, "1234.50"},
      {"1,234.50", ',', ',', "DB", TNumberFormat::nfNormal, "1234,50"},
      {"123", '.', '.', "", TNumberFormat::nfNormal, "123"},
      {"2.5", ',', ',', "DB", TNumberFormat::nfNormal, "2,5"},
      {"2.5", '.', '.', "DB", TNumberFormat::nfNormal, "2.5"},
      // Yes/no words.
      {" Yes ", '.', '.', "", TNumberFormat::nfBoolean, "1"},
      {"Y", '.', '.', "", TNumberFormat::nfBoolean, "1"},
      {"TRUE", '.', '.', "DB", TNumberFormat::nfBoolean, "1"},
      {"No", '.', '.', "", TNumberFormat::nfBoolean, "0"},
      {"false", '.', '.', "", TNumberFormat::nfBoolean, "0"},
      {"\xE6\x98\xAF", '.', '.', "", TNumberFormat::nfBoolean, "1"},
      {"\xE5\x90\xA6", '.', '.', "", TNumberFormat::nfBoolean, "0"},
      // Hexadecimal, never scientific notation.
      {"1F", '.', '.', "", TNumberFormat::nfHex, "31"},
      {"FFFFFFFFFFFFFFFF", '.', '.', "", TNumberFormat::nfHex, "18446744073709551615"},
      {"1f", '.', '.', "", TNumberFormat::nfNormal, "1f"},
      {"1E5", '.', '.', "", TNumberFormat::nfNormal, "1E5"},
      {"2.5e-3", '.', '.', "", TNumberFormat::nfNormal, "2.5e-3"},
      {"1E+05", '.', '.', "", TNumberFormat::nfNormal, "1E+05"},
      {"1E", '.', '.', "", TNumberFormat::nfHex, "30"},
      // Dollars.
      {"$12.50", '.', '.', "", TNumberFormat::nfDollar, "12.50"},
      {"US$12", '.', '.', "", TNumberFormat::nfDollar, "12"},
      {"$1,234", '.', '.', "", TNumberFormat::nfDollar, "1234"},
      {"$1,234", ',', ',', "", TNumberFormat::nfDollar, "1234"},
      {"$1,234.50", '.', '.', "", TNumberFormat::nfDollar, "1234.50"},
      {"$1,234.50", ',', ',', "DB", TNumberFormat::nfDollar, "1234,50"},
      // Wrappers.
      {"NumberInt(42)", '.', '.', "", TNumberFormat::nfNumberInt, "42"},
      {"NumberLong(42)", '.', '.', "", TNumberFormat::nfNumberLong, "42"},
      {"numberint(42)", '.', '.', "", TNumberFormat::nfNormal, "numberint(42)"},
      // Quotes and blanks come off at the end.
      {"'12'", '.', '.', "", TNumberFormat::nfNormal, "12"},
      {"\"1\"\"2\"", '.', '.', "", TNumberFormat::nfNormal, "1\"2"},
      {" 7 ", '.', '.', "", TNumberFormat::nfNormal, "7"},
  };
  for (const auto& c : cases) {
    // Both separators are passed in, so the result doesn't hang on the machine's locale.
    const TNumberFormatParser parser(c.System, c.Configured);
    const TNumberFormat kind = parser.Classify(c.Value);
    // Compared by name, so that a failure prints readable kinds.
    EXPECT_EQ(NumberFormatName(kind), NumberFormatName(c.Kind)) << c.Value << " under " << c.System;
    // Uses the kind just found, not the expected one, to test both steps as a chain.
    EXPECT_EQ(parser.ToSqlNumber(c.Value, kind, c.Mode), c.Text)
        << c.Value << " under " << c.System << "/" << c.Configured << " mode " << c.Mode;
  }
}

TEST(NumberFormatParser, ColumnKindAppliesToLaterValues) {
  // A column's kind comes from its first value; later values may differ.
  const TNumberFormatParser dot('.', '.');
  // Here the configured separator differs from the system's and decides how a comma is read.
  const TNumberFormatParser comma('.', ',');
  // A comma that groups no thousands is not removed: "3,5" is no 35.
  EXPECT_EQ(dot.ToSqlNumber("3,5", TNumberFormat::nfNormal, ""), "3,5");
  EXPECT_EQ(comma.ToSqlNumber("3,5", TNumberFormat::nfNormal, ""), "3.5");
  EXPECT_EQ(dot.ToSqlNumber("3,5", TNumberFormat::nfUndefined, ""), "3,5");
  // None of these is grouped by thousands: a group has one, two or four digits, or no digit stands
  // before the comma. Removing the commas would change the number, so the text comes back
  // untouched.
  for (const char* v : {"1,5", "12,34,567", "1,2345", ",123", "1,234,56", "1,2.5"})
    EXPECT_EQ(dot.ToSqlNumber(v, TNumberFormat::nfNormal, ""), v);
  // Proper groups lose their commas, while the sign and the fraction stay.
  EXPECT_EQ(dot.ToSqlNumber("-12,345,678.9", TNumberFormat::nfNormal, ""), "-12345678.9");
  // With a configured comma the roles swap: the point groups and the comma becomes the decimal
  // point.
  EXPECT_EQ(comma.ToSqlNumber("1.234,5", TNumberFormat::nfNormal, ""), "1234.5");
  std::string buffer;
  // This form writes the result into the caller's string.
  dot.ToSqlNumber("1,5", TNumberFormat::nfNethedland, "DB", buffer);
  EXPECT_EQ(buffer, "1.5");
}

// The largest value that fits is the table's 18446744073709551615. One more leading digit must
// raise an Exception, not wrap around to a wrong number.
TEST(NumberFormatParser, HexBeyondSixtyFourBitsFails) {
  const TNumberFormatParser parser('.', '.');
  EXPECT_THROW(parser.ToSqlNumber("1FFFFFFFFFFFFFFFF", TNumberFormat::nfHex, ""), Exception);
}

TEST(NumberFormatParser, ConfiguredSeparatorComesFromTheSetting) {
  TScopedTextHooks hooks;
  hooks->DecimalSeparator = [](char) { return ','; };
  const TNumberFormatParser configured;
  EXPECT_EQ(configured.ConfiguredSeparator(), ',');
  // Without a hook the configured separator falls back to the system's.
  hooks->DecimalSeparator = nullptr;
  const TNumberFormatParser plain;
  EXPECT_EQ(plain.ConfiguredSeparator(), plain.SystemSeparator());
}
