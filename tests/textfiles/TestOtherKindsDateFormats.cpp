// The date converters of the kinds that read date values without a format:
// Access, DBF, SQL Server and SQLite.
#include <gtest/gtest.h>

#include <string>

#include "UAccessDateFormatParser.h"
#include "UDBFDateFormatParser.h"
#include "UMsSqlDateFormatParser.h"
#include "USqliteDateFormatParser.h"

namespace {

// The parser's own rewrite of one value, without the common clean-up.
template <class P>
class TConvertOnly : public P {
public:
  explicit TConvertOnly(const TDateLocaleFacts& facts) : P(facts) {}
  // Sets the value and format that ConvertFormatValue works on and returns what it leaves behind.
  // Blanks, day names and zone offsets that ConvertValue would clear away can therefore still be
  // in the result.
  std::string Convert(std::string_view value, std::string_view genericFormat) {
    // The base class depends on P, so its members are found only through this->.
    this->FValue = value;
    this->FCurrentFormat = genericFormat;
    // A format the parser doesn't list skips the rewrite, and the value comes back as it went in.
    if (this->IsConvertFormat(genericFormat)) this->ConvertFormatValue();
    return this->FValue;
  }
};

struct TCase {
  const char* Value;
  // The generic name of the format, with hh24 for 24-hour time and f for fraction digits.
  const char* Format;
  const char* Expected;
};

// Takes a pointer range, so the shared table and the local ones can both be passed. One parser
// handles all rows in turn, so a row must not depend on what the row before it left in the fields.
template <class P>
void ExpectRewrites(const TCase* begin, const TCase* end) {
  auto p = TDateFormatParser::New<TConvertOnly<P>>(TDateLocaleFacts{});
  for (const TCase* c = begin; c != end; ++c)
    EXPECT_EQ(p->Convert(c->Value, c->Format), c->Expected) << c->Value << " / " << c->Format;
}

// Runs the full ConvertValue, with the clean-up that ExpectRewrites leaves out. For SQL Server "05
// Jan 20" is rewritten to "2020-Jan-05", but converted to "2020-1-05".
template <class P>
void ExpectConversions(const TCase* begin, const TCase* end) {
  auto p = TDateFormatParser::New<P>(TDateLocaleFacts{});
  for (const TCase* c = begin; c != end; ++c)
    EXPECT_EQ(p->ConvertValue(c->Value, c->Format), c->Expected) << c->Value << " / " << c->Format;
}

}  // namespace

// Rows both Access and DBF rewrite the same way.
const TCase KAccessAndDbf[] = {
    {"20200131", "yyyymmdd", "2020-01-31"},
    {"2020013", "yyyymmdd", "2020013"},  // not 8 characters: unchanged
    {"202001", "yyyymm", "2020-01-01"},
    {"200131", "yymmdd", "20-01-31"},
    {"31/01/20", "dd/mm/yy", "20-01-31"},
    {"31-01-20", "dd-mm-yy", "20-01-31"},
    {"20.01.31", "yy.mm.dd", "20-01-31"},
    {"20/01/31", "yy/mm/dd", "20-01-31"},
    {"2020.01.31", "yyyy.mm.dd", "2020-01-31"},
    {"31.01.2020", "dd.mm.yyyy", "31-01-2020"},
    {"05 Jan 20", "dd mon yy", "20 Jan 05"},
    {"Jan 05, 20", "mon dd, yy", "20 Jan 05"},
    {"2020-01-02T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", "2020-01-02 10:20:30.123"},
    {"01.02.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss", "01/02/2020 10:20:30"},
    {"31.01.2020 10:20:30", "dd.mm.yyyy hh24:mi:ss", "2020-01-31 10:20:30"},
    {"20200131 10:20:30", "yyyymmdd hh24:mi:ss", "2020-01-31 10:20:30"},
    {"2020_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-01-31 10:20:30"},
    {"2020-01-31-10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10.20.30.123456"},
    {"2020-01-31 10.20.30.12", "yyyy-mm-dd hh24.mi.ss.ff", "2020-01-31 10.20.30"},
    {"2020.01.31 10:20:30.123", "yyyy.mm.dd hh24:mi:ss.fff", "2020-01-31 10:20:30"},
    {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30"},
    {"31.01.2020.", "dd.mm.yyyy.", "2020-01-31"},
    {"31.01.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss", "2020-01-31 10:20:30"},
    {"2020:01:31", "yyyy:mm:dd", "2020-01-31"},
    {"2020:01:31 10:20:30", "yyyy:mm:dd hh24:mi:ss", "2020-01-31 10:20:30"},
    {"2020:01:31 10:20:30+01:00", "yyyy:mm:dd hh24:mi:ssTZR", "2020-01-31 10:20:30+01:00"},
    {"2020-01-31", "yyyy-mm-dd", "2020-01-31"},  // not in the list
};

// The shared rows mostly cut the value at fixed places, so the same date can come out differently
// by format. "31.01.2020" merely gets dashes, while the same date followed by a time is turned to
// year first. A two-digit year stays two digits.
TEST(AccessDateFormats, RewritesValuesOfKnownFormats) {
  ExpectRewrites<TAccessDateFormatParser>(std::begin(KAccessAndDbf), std::end(KAccessAndDbf));
  // In the log form with dd/mon/yyyy just the colon before the hours becomes a blank. In the last
  // two rows the year moves from the end to the front of the time and leaves two blanks behind;
  // the offset follows the time, with or without its own colon.
  const TCase accessOnly[] = {
      {"2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020-01-31 10:20:30"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2020 10:20:30 +0100"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30"},
      {"Mon Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Mon Jan 06  2020 10:20:30 +0800"},
      {"Mon Jan 06 10:20:30 +08:00 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Mon Jan 06  2020 10:20:30 +08:00"},
  };
  ExpectRewrites<TAccessDateFormatParser>(std::begin(accessOnly), std::end(accessOnly));
}

TEST(DBFDateFormats, RewritesTheAccessListWithoutItsAccessOnlyRows) {
  ExpectRewrites<TDBFDateFormatParser>(std::begin(KAccessAndDbf), std::end(KAccessAndDbf));
  // The first row is rewritten as for Access, except that the offset is dropped. The other four
  // formats aren't in the DBF list, so their values must come back unchanged.
  const TCase dbf[] = {
      {"Mon Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Mon Jan 06  2020 10:20:30"},
      {"2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020_01_31 10:20:30"},
      {"2020_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020_01_31 10_20_30"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2020:10:20:30 +0100"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30 UTC"},
  };
  ExpectRewrites<TDBFDateFormatParser>(std::begin(dbf), std::end(dbf));
}

// The whole conversion: an AM/PM designator keeps its meaning, an ISO value
// without a fraction keeps its seconds, a day name's T is no separator.
// Month names end in their lower-case English form.
TEST(AccessDateFormats, ConversionKeepsTimesWhole) {
  // The fraction goes, but the designator behind it stays: "03:04:05:123PM" becomes "03:04:05PM".
  // Offsets are cut off without shifting the time, so 10:20:30+01:00 remains 10:20:30. The double
  // blank in "jan 06  2020" comes from the rewrite and survives the clean-up.
  const TCase cases[] = {
      {"Jan 02 2020 03:04:05:123PM", "mon dd yyyy hh:mi:ss:fffAM", "jan 02 2020 03:04:05PM"},
      {"Jan 02 2020 03:04:05:123AM", "mon dd yyyy hh:mi:ss:fffAM", "jan 02 2020 03:04:05AM"},
      {R"(ISODate("2020-01-02T10:20:30Z"))", "ISODate", "2020-01-02 10:20:30"},
      {R"(ISODate("2020-01-02T10:20:30.123Z"))", "ISODate", "2020-01-02 10:20:30"},
      {R"(ISODate("2020-01-02T10:20:30+01:00"))", "ISODate", "2020-01-02 10:20:30"},
      {"2020-01-02 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 10:20:30"},
      {"2020-01-02T10:20:30", "yyyy-mm-ddThh24:mi:ss", "2020-01-02 10:20:30"},
      {"Tue Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "jan 06  2020 10:20:30"},
      {"Thu, 02 Jan 2020", "dy, dd mon yyyy", "02 jan 2020"},
      {"20200131", "yyyymmdd", "2020-01-31"},
  };
  ExpectConversions<TAccessDateFormatParser>(std::begin(cases), std::end(cases));
  // The same table holds for DBF. The two rewrites differ on the +0800 row, but the clean-up takes
  // the offset from the Access value too.
  ExpectConversions<TDBFDateFormatParser>(std::begin(cases), std::end(cases));
}

TEST(AccessDateFormats, FormatsTranslateHoursAndFractions) {
  auto p = TDateFormatParser::New<TAccessDateFormatParser>(TDateLocaleFacts{});
  // Access writes hours as hh without the 24, and fraction digits as n.
  EXPECT_EQ(p->TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh:mi:ss.nnn");
  // A format already in the database's form passes through unchanged.
  EXPECT_EQ(p->GetSqlDateFormat("yyyy-mm-dd hh:mi:ss.nnn", TFieldType::ftDateTime), "yyyy-mm-dd hh:mi:ss.nnn");
  // A value named by its database format converts as by the generic one.
  EXPECT_EQ(p->ConvertValue("2020.01.31", p->TranslateFormat("yyyy.mm.dd")), "2020-01-31");
  // The SQL Server parser likewise shortens hh24 to hh.
  auto m = TDateFormatParser::New<TMsSqlDateFormatParser>(TDateLocaleFacts{});
  EXPECT_EQ(m->TranslateFormat("dd/mm/yyyy hh24:mi:ss"), "dd/mm/yyyy hh:mi:ss");
  // For SQLite the generic format stays as it is, hh24 and fraction letters included.
  auto s = TDateFormatParser::New<TSqliteDateFormatParser>(TDateLocaleFacts{});
  EXPECT_EQ(s->TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh24:mi:ss.fff");
  // Pins the length of the list of choices, so a format added or removed shows up here.
  EXPECT_EQ(s->FormatChoices().Count(), 89);
}

TEST(MsSqlDateFormats, RewritesValuesOfKnownFormats) {
  // A two-digit year alone gets its century and goes last, "31/01/20" giving "01-31-2020"; with a
  // time behind it the year goes first, as in "2020-01-31 10:20". A month without a day gets day
  // 01. Points in a time become colons. A designator before the time moves behind it, and the
  // blanks around its old place stay.
  const TCase cases[] = {
      {"31/01/2020", "dd/mm/yyyy", "2020-01-31"},
      {"1/2/2020", "dd/mm/yyyy", "2020-2-1"},  // split, not cut: no digit lost
      {"31.01.2020", "dd.mm.yyyy", "2020-01-31"},
      {"31-01-2020", "dd-mm-yyyy", "2020-01-31"},
      {"31.01.2020.", "dd.mm.yyyy.", "2020-01-31"},
      {"31/01/20", "dd/mm/yy", "01-31-2020"},
      {"20/01/31", "yy/mm/dd", "01-31-2020"},
      {"20.01.31", "yy.mm.dd", "01-31-2020"},
      {"01/31/20", "mm/dd/yy", "01-31-2020"},
      {"01-31-20", "mm-dd-yy", "01-31-2020"},
      {"05 Jan 20", "dd mon yy", "2020-Jan-05"},
      {"05-Jan-20", "dd-mon-yy", "2020-Jan-05"},
      {"05 Jan 2020", "dd mon yyyy", "2020-Jan-05"},
      {"02 Jan 2020 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff", "2020-Jan-02 10:20:30:123"},
      {"2020/01/02 PM 03:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020/01/02   03:04:05 PM"},
      {"2020-05", "yyyy-mm", "2020-05-01"},
      {"202005", "yyyymm", "2020-05-01"},
      {"31/01/2020 10.20", "dd/mm/yyyy hh24.mi", "2020-01-31 10:20"},
      {"31-01-20 10:20", "dd-mm-yy hh24:mi", "2020-01-31 10:20"},
      {"2020 01 31 10:20:30", "yyyy mm dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31-10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10:20:30.123456"},
      {"31/01/2020 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM", "2020-01-31 10:20:30 PM"},
      {"01/31/20 10:20 PM", "mm/dd/yy hh:mi AM", "2020-01-31 10:20 PM"},
      {"01/31/20 22:20:30", "mm/dd/yy hh24:mi:ss", "2020-01-31 22:20:30"},
      {"Thu, 02 Jan 2020", "dy, dd mon yyyy", "Thu 2020-Jan-02"},
      {"Thu, 02 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "Thu 2020-Jan-02 10:20:30 +0100"},
      {"Tue Feb 25 2020 10:20:30 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", "Tue 2020-Feb-25 10:20:30 +0800"},
      {"Mon Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "Mon 2020-Jan-06 10:20:30"},
      {"31/Jan/2020:10:20:30 +0100", "dd/mon/yyyy:hh24:mi:ss TZR", "31/Jan/2020 10:20:30 +0100"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30 "},
      {"31.01.2020 10:20:30", "dd.mm.yyyy hh24:mi:ss", "2020-01-31 10:20:30"},
      {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30"},
      {"2020-01-31", "yyyy-mm-dd", "2020-01-31"},  // not in the list
  };
  ExpectRewrites<TMsSqlDateFormatParser>(std::begin(cases), std::end(cases));
}

TEST(MsSqlDateFormats, ConversionEndsWithMonthNumbersAndNoDayName) {
  // Month names turn into numbers without a leading zero, so Jan gives 1 and Feb gives 2, while
  // the day keeps its digits. Day names and offsets go. An ISODate value loses its wrapper and Z
  // but keeps the T, which the Access conversion replaces with a blank.
  const TCase cases[] = {
      {"05 Jan 20", "dd mon yy", "2020-1-05"},
      {"Thu, 02 Jan 2020", "dy, dd mon yyyy", "2020-1-02"},
      {"Tue Feb 25 2020 10:20:30 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", "2020-2-25 10:20:30"},
      {"Mon Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "2020-1-06 10:20:30"},
      {R"(ISODate("2020-01-02T10:20:30Z"))", "ISODate", "2020-01-02T10:20:30"},
      {"31/01/2020", "dd/mm/yyyy", "2020-01-31"},
  };
  ExpectConversions<TMsSqlDateFormatParser>(std::begin(cases), std::end(cases));
}

TEST(SqliteDateFormats, RebuildsValuesFromTheirParts) {
  // The parts are read by the format and joined again with the year first. In 12-hour times 12 AM
  // becomes 00, 12 PM stays 12 and 3 PM becomes 15. Fraction digits are kept as written, and
  // offsets are dropped without shifting the time. An Excel day number is counted from 1899-12-30,
  // so 43831 gives 2020-01-01. A text that doesn't fit its format is merely trimmed, and a bare
  // year and month stay as they are.
  const TCase cases[] = {
      {"01/02/2020", "mm/dd/yyyy", "2020-01-02"},
      {"1/2/2020", "mm/dd/yyyy", "2020-1-2"},  // digits as written
      {"31/01/20", "dd/mm/yy", "2020-01-31"},
      {"02 Jan 2020", "dd mon yyyy", "2020-1-02"},
      {"01/02/2020 03:04:05 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 15:04:05"},
      {"01/02/2020 12:04:05 AM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 00:04:05"},
      {"12:00:01 PM", "hh:mi:ss AM", "12:00:01"},
      {"3:04:05 PM", "hh:mi:ss AM", "15:04:05"},
      {"10:20:30", "hh24:mi:ss", "10:20:30"},
      {"2020-01-02 10:20", "yyyy-mm-dd hh24:mi", "2020-01-02 10:20"},
      {"2020-01-02 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:20:30.1234567"},
      {"2020-01-02 10:20:30.12", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:20:30.12"},
      {"Thu, 02 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-1-02 10:20:30"},
      {"2020-01-02T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-02 10:20:30"},
      {R"(ISODate("2020-01-02"))", "ISODate", R"(ISODate("2020-01-02"))"},
      {"202001", "yyyymm", "202001"},
      {"43831", "Excel Date", "2020-01-01"},
      {"  not a date ", "yyyy-mm-dd", "not a date"},
  };
  // SQLite is checked through the full conversion, so these results include the common clean-up.
  ExpectConversions<TSqliteDateFormatParser>(std::begin(cases), std::end(cases));
}
