#include <gtest/gtest.h>

#include "DateSamples.h"
#include "UDB2DateFormatParser.h"
#include "UDateFormatParser.h"
#include "UMysqlDateFormatParser.h"
#include "UOracleDateFormatParser.h"
#include "UPostgresDateFormatParser.h"
#include "URedshiftDateFormatParser.h"

namespace {

// The value-rewriting steps, one at a time.
class TStepParser : public TDateFormatParser {
public:
  using TStep = void (TStepParser::*)();
  std::string Run(TStep step, std::string_view value, std::string_view currentFormat) {
    FValue = value;
    FCurrentFormat = currentFormat;
    (this->*step)();
    return FValue;
  }
  using TDateFormatParser::ReplaceTSeparator;
  using TDateFormatParser::StripDayName;
  using TDateFormatParser::StripFraction;
  using TDateFormatParser::StripTimeZone;
  using TDateFormatParser::StripZuluSuffix;
  using TDateFormatParser::UnwrapIsoDate;

protected:
  friend class TDateFormatParser;
  explicit TStepParser(const TDateLocaleFacts& facts) : TDateFormatParser(facts) {}
};

TDateLocaleFacts GermanFacts() {
  TDateLocaleFacts f;
  f.AmDesignator = "vorm.";
  f.PmDesignator = "nachm.";
  f.ShortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  return f;
}

std::string Text(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt); }

}  // namespace

TEST(DateFormatParser, StrToDateTimeReadsEverySample) {
  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>(TDateLocaleFacts{});
  for (const TDateSample& s : DateSamples()) {
    const std::string expected = s.Expected;
    const bool timeOnly = expected.size() == 15;
    // By the generic format and by the database format alike.
    for (const std::string& format : {std::string(s.Format), parser->TranslateFormat(s.Format)}) {
      const std::string got = Text(parser->StrToDateTime(s.Value, format));
      if (timeOnly)
        EXPECT_EQ(got.substr(11), expected.substr(0, 12)) << s.Value << " by " << format;
      else
        EXPECT_EQ(got, expected.substr(0, 23)) << s.Value << " by " << format;
    }
  }
}

TEST(DateFormatParser, StrToDateTimeEdges) {
  auto parser = TDateFormatParser::New(TDateLocaleFacts{});
  // Not the shape of its format, or no format the table knows and no shape.
  EXPECT_EQ(Text(parser->StrToDateTime("hello", "yyyy-mm-dd")), "1900-01-01 00:00:00.000");
  EXPECT_EQ(Text(parser->StrToDateTime("hello", "no such format")), "1900-01-01 00:00:00.000");
  // A format the table does not know: the value's own shape.
  EXPECT_EQ(Text(parser->StrToDateTime("2020-02-25", "YYYY/MM")), "2020-02-25 00:00:00.000");
  EXPECT_THROW(parser->StrToDateTime("2020-02-30", "yyyy-mm-dd"), Exception);
  EXPECT_THROW(parser->StrToDateTime("24:00:00", "hh24:mi:ss"), Exception);
  EXPECT_EQ(Text(parser->StrToDateTime("12:00:00 AM", "hh:mi:ss AM")), "1900-01-01 00:00:00.000");
  EXPECT_EQ(Text(parser->StrToDateTime("12:00:00 PM", "hh:mi:ss AM")), "1900-01-01 12:00:00.000");
  EXPECT_EQ(Text(parser->StrToDateTime("01/02/69", "mm/dd/yy")), "2069-01-02 00:00:00.000");
  EXPECT_EQ(Text(parser->StrToDateTime("01/02/70", "mm/dd/yy")), "1970-01-02 00:00:00.000");

  auto german = TDateFormatParser::New(GermanFacts());
  EXPECT_EQ(Text(german->StrToDateTime("25 Mär 2020", "dd mon yyyy")), "2020-03-25 00:00:00.000");
  EXPECT_EQ(Text(german->StrToDateTime("25/02/2020 10:20:30 nachm.", "dd/mm/yyyy hh:mi:ss AM")),
            "2020-02-25 22:20:30.000");
}

TEST(DateFormatParser, RewritingSteps) {
  auto p = TDateFormatParser::New<TStepParser>(TDateLocaleFacts{});
  struct {
    TStepParser::TStep Step;
    const char* Value;
    const char* Format;
    const char* Expected;
  } const cases[] = {
      {&TStepParser::StripTimeZone, "2020-01-01 10:00:00+05:30", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-01 10:00:00"},
      {&TStepParser::StripTimeZone, "2020-01-01 10:00:00-0800", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-01 10:00:00"},
      {&TStepParser::StripTimeZone, "2020-01-01 10:00:00.123+05", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-01 10:00:00.123"},
      {&TStepParser::StripTimeZone, "Tue Feb 25 2020 10:20:30 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR",
       "Tue Feb 25 2020 10:20:30"},
      {&TStepParser::StripTimeZone, "2020-01-01 10:00:00 GMT", "yyyy-mm-dd hh24:mi:ss TZR", "2020-01-01 10:00:00"},
      {&TStepParser::StripTimeZone, "2020-01-01T10:00:00Z", "ISODate", "2020-01-01T10:00:00"},
      // Only a real zone goes: a date's own digits stay.
      {&TStepParser::StripTimeZone, "2020-01-01", "ISODate", "2020-01-01"},
      {&TStepParser::StripTimeZone, "2020-01-01 10:00", "ISODate", "2020-01-01 10:00"},
      {&TStepParser::StripTimeZone, "2020-01-01 10:00:00+05:30", "yyyy-mm-dd hh24:mi:ss", "2020-01-01 10:00:00+05:30"},
      {&TStepParser::ReplaceTSeparator, "2020-01-01T10:00:00T", "", "2020-01-01 10:00:00T"},
      // The T of a day name is no separator.
      {&TStepParser::ReplaceTSeparator, "Tue Jan 06 2020T10:20:30", "", "Tue Jan 06 2020 10:20:30"},
      {&TStepParser::StripZuluSuffix, "10:00:00ZZ", "", "10:00:00Z"},
      {&TStepParser::StripFraction, "2020-01-01 10:30:30.123", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-01 10:30:30"},
      // The designator keeps its meaning; a time without a fraction keeps
      // its seconds.
      {&TStepParser::StripFraction, "10:30:30:123PM", "hh24:mi:ss:fff", "10:30:30PM"},
      {&TStepParser::StripFraction, "Jan 02 2020 03:04:05:123 PM", "mon dd yyyy hh:mi:ss:fffAM",
       "Jan 02 2020 03:04:05 PM"},
      {&TStepParser::StripFraction, "2020-01-01 10:30:30", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-01 10:30:30"},
      {&TStepParser::StripFraction, "2020-01-01T10:30:30", "ISODate", "2020-01-01T10:30:30"},
      {&TStepParser::StripFraction, "2020-01-02 10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff",
       "2020-01-02 10.20.30"},
      {&TStepParser::StripFraction, "2020-01-01 10:30:30.5", "yyyy-mm-dd hh24:mi:ss", "2020-01-01 10:30:30.5"},
      {&TStepParser::StripDayName, "Thu, 02 Jan 2020", "dy, dd mon yyyy", "02 Jan 2020"},
      {&TStepParser::StripDayName, "Thu Jan 02 2020", "dy mon dd yyyy", "Jan 02 2020"},
      // A value whose comma a conversion took keeps its date.
      {&TStepParser::StripDayName, "Thu 2020-01-02", "dy, dd mon yyyy", "2020-01-02"},
      {&TStepParser::StripDayName, "2020-01-02", "dy, dd mon yyyy", "2020-01-02"},
      {&TStepParser::UnwrapIsoDate, R"(ISODate("2020-01-01T10:00:00Z"))", "ISODate", "2020-01-01T10:00:00Z"},
      {&TStepParser::UnwrapIsoDate, R"(isodate("2020-01-01"))", "ISODate", "2020-01-01"},
      {&TStepParser::UnwrapIsoDate, R"(ISODate("2020-01-01)", "ISODate", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(p->Run(c.Step, c.Value, c.Format), c.Expected) << c.Value << " / " << c.Format;
}

TEST(DateFormatParser, ConvertValueBasics) {
  auto p = TDateFormatParser::New(TDateLocaleFacts{});
  p->ConvertValue("x", "yyyy-mm-dd");
  EXPECT_EQ(p->ConvertValue("", "hh24:mi:ss"), "");
  EXPECT_EQ(p->GivenFormat(), "yyyy-mm-dd");  // an empty value changes nothing else
  EXPECT_EQ(p->ConvertValue("43831", "Excel Date"), "2020-01-01");
  EXPECT_EQ(p->ConvertValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
  EXPECT_EQ(p->ConvertValue("0.25", "Excel Time"), "06:00:00");
  EXPECT_EQ(p->ConvertValue("0.25", "Detect Per Record"), "06:00:00");
  EXPECT_EQ(p->CurrentFormat(), "Excel Time");
  EXPECT_EQ(p->ConvertValue("42000", "detect per record"), "2014-12-27");
  EXPECT_EQ(p->ConvertValue("2020-01-01 10:00", "some format"), "2020-01-01 10:00");
  EXPECT_EQ(p->CurrentFormat(), "some format");
  EXPECT_EQ(p->GetDefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(p->TranslateIsoFormat("isodate"), "yyyy-mm-ddThh24:mi:ss.fffTZR");
  EXPECT_TRUE(TDateFormatParser::FormatHasFraction("hh24:mi:ss:fff"));
  EXPECT_TRUE(TDateFormatParser::FormatHasFraction("ISODate"));
  EXPECT_FALSE(TDateFormatParser::FormatHasFraction("yyyy-mm-dd"));
}

TEST(DateFormatParser, LocalWordsAreTranslatedOncePerFormat) {
  auto p = TDateFormatParser::New<TMysqlDateFormatParser>(GermanFacts());
  EXPECT_EQ(p->ConvertValue("25 Mär 2020", "%d %M %Y"), "25 mar 2020");
  EXPECT_EQ(p->ConvertValue("10:20:30 nachm.", "%h:%i:%s %p"), "10:20:30 PM");
  EXPECT_EQ(p->ConvertValue("Di., 25 Mär 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"),
            "25 mar 2020 10:20:30");
  // Once a format is known to carry local words, every later value goes
  // through the translation until the caches are reset.
  p->ConvertValue("25 Mai 2020", "%d %M %Y");
  EXPECT_EQ(p->Value(), "25 may 2020");
  p->ResetFormatCaches();
  EXPECT_EQ(p->ConvertValue("25 May 2020", "%d %M %Y"), "25 May 2020");

  TDateLocaleFacts none;
  none.AmDesignator.clear();
  none.PmDesignator.clear();
  auto q = TDateFormatParser::New<TMysqlDateFormatParser>(none);
  EXPECT_EQ(q->ConvertValue("10:20:30 PM", "%h:%i:%s %p"), "10:20:30 PM");
}

TEST(DateLocaleTranslator, EnglishAndLocalWords) {
  const TDateLocaleTranslator en{TDateLocaleFacts{}};
  EXPECT_EQ(en.ReplaceLocalMonthNames("05 Jan 2020"), "05 jan 2020");
  EXPECT_EQ(en.ReplaceLocalMonthNames("05 JAN 2020"), "05 JAN 2020");
  EXPECT_EQ(en.MonthNamesToNumbers("Mar 05 2020"), "3 05 2020");
  EXPECT_EQ(en.MonthNamesToNumbers("DEC 01 2020"), "12 01 2020");
  EXPECT_EQ(en.MonthNamesToNumbers("Mon Jan 06 XYZ"), "mon 1 06 xyz");
  EXPECT_EQ(en.ReplaceLocalMonthNames("Jan Jan"), "jan Jan");
  EXPECT_TRUE(en.ContainsLocalAmPm("10 PM"));
  EXPECT_EQ(en.ReplaceLocalAmPm("AM PM AM"), "AM PM AM");

  TDateLocaleFacts empty;
  empty.AmDesignator.clear();
  empty.PmDesignator.clear();
  const TDateLocaleTranslator none(empty);
  EXPECT_FALSE(none.ContainsLocalAmPm("10:00 AM"));
  EXPECT_FALSE(none.ContainsLocalAmPm(""));
  EXPECT_EQ(none.ReplaceLocalAmPm("10:00 AM"), "10:00 AM");

  const TDateLocaleTranslator de(GermanFacts());
  EXPECT_TRUE(de.ContainsLocalMonthName("25 Mär 2020"));
  EXPECT_FALSE(de.ContainsLocalMonthName("25 Mar 2020"));
  EXPECT_EQ(de.ReplaceLocalMonthNames("25 Mär 2020"), "25 mar 2020");
  EXPECT_EQ(de.MonthNamesToNumbers("25 Okt 2020"), "25 10 2020");
  EXPECT_EQ(de.ReplaceLocalAmPm("10:00 vorm. / 11:00 nachm."), "10:00 AM / 11:00 PM");
}

TEST(DateLocaleTranslator, ReadsANamedLocale) {
  // The C locale is always there and speaks English.
  const TDateLocaleFacts c = TDateLocaleFacts::Read("C");
  EXPECT_EQ(c.AmDesignator, "AM");
  EXPECT_EQ(c.PmDesignator, "PM");
  EXPECT_EQ(c.ShortMonthNames[2], "Mar");
  const TDateLocaleFacts missing = TDateLocaleFacts::Read("xx_NO_SUCH_LOCALE");
  EXPECT_EQ(missing.ShortMonthNames[11], "Dec");
}

TEST(DateFormatParsers, MysqlFormats) {
  auto p = TDateFormatParser::New<TMysqlDateFormatParser>(TDateLocaleFacts{});
  struct {
    const char* Generic;
    const char* Translated;
  } const translations[] = {
      {"yyyy-mm-dd hh24:mi:ss", "%Y-%m-%d %H:%i:%s"},
      {"dd mon yyyy", "%d %M %Y"},
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "%Y-%m-%d %H:%i:%s.%f"},
      {"mm/dd/yyyy hh:mi:ss AM", "%m/%d/%Y %h:%i:%s %p"},
      {"hh:mi:ss AM", "%h:%i:%s %p"},
      {"mon dd yyyy hh:mi:ss:fffAM", "%M %d %Y %h:%i:%s:%f%p"},
      {"yyyy-mm-ddThh24:mi:ss.fffTZR", "%Y-%m-%dT%H:%i:%s.%fTZR"},
      {"Excel DateTime", "Excel DateTime"},
  };
  for (const auto& t : translations) EXPECT_EQ(p->TranslateFormat(t.Generic), t.Translated);
  struct {
    const char* Format;
    const char* Sql;
  } const sqlFormats[] = {
      {"Excel DateTime", "%Y-%m-%d %H:%i:%s"},
      {"Excel Date", "%Y-%m-%d"},
      {"Excel Time", "%H:%i:%s"},
      {"%Y/%m/%d %p %h:%i:%s", "%Y/%m/%d %h:%i:%s %p"},
      {"yyyy/mm/dd AM hh:mi:ss", "%Y/%m/%d %h:%i:%s %p"},
      {"yyyy-mm-dd hh24:mi:ssTZR", "%Y-%m-%d %H:%i:%s"},
      {"dy, dd mon yyyy hh24:mi:ss TZR", "%d %M %Y %H:%i:%s"},
      {"ISODate", "%Y-%m-%dT%H:%i:%s.%f"},
      {"%Y%m", "%Y%m%d"},
  };
  for (const auto& s : sqlFormats) EXPECT_EQ(p->GetSqlDateFormat(s.Format, TFieldType::ftDateTime), s.Sql) << s.Format;

  struct {
    const char* Value;
    const char* Format;
    const char* Converted;
  } const values[] = {
      {"2020-01-02 10:20:30.1234560", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:20:30.123456"},
      {"2020-01-02 10:20:30.1234560 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:20:30.123456"},
      {"2020-01-02 10:20:30.123456000", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:20:30.123456"},
      // A non-zero digit beyond the sixth is never dropped: the server
      // refuses the value instead of storing another.
      {"2020-01-02 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:20:30.1234567"},
      {"2020-01-02 10:20:30.1234567 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:20:30.1234567"},
      {"2020-01-02 10:20:30.123456780", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:20:30.123456780"},
      {"Thu, 02 Jan 2020 10:20:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "02 jan 2020 10:20:30"},
      {"2020/01/02 PM 03:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020/01/02 03:04:05 PM"},
      {"Mon Jan 06 10:20:30 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "jan 06 10:20:30 2020"},
      {"2020-01-02 10:20:30", "%Y-%m-%d %H:%i:%s", "2020-01-02 10:20:30"},
      {"01/02/20 10:20", "%m/%d/%y %H:%i", "01/02/20 10:20"},
  };
  for (const auto& v : values) EXPECT_EQ(p->ConvertValue(v.Value, v.Format), v.Converted) << v.Value;
}

TEST(DateFormatParsers, OracleFormats) {
  auto p = TDateFormatParser::New<TOracleDateFormatParser>(TDateLocaleFacts{});
  EXPECT_EQ(p->TranslateFormat("yyyy-mm-dd hh24:mi:ss"), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(p->TranslateFormat("yyyy-mm-ddThh24:mi:ss.fffTZR"), R"(YYYY-MM-DD"T"HH24:MI:SS.FF3TZH:TZM)");
  EXPECT_EQ(p->TranslateFormat("yyyy-mm-ddThh24:mi:ssZ"), R"(YYYY-MM-DD"T"HH24:MI:SS"Z")");
  EXPECT_EQ(p->TranslateFormat("Excel DateTime"), "EXCEL DATETIME");
  EXPECT_TRUE(p->FormatChoices().Contains(R"(YYYY-MM-DD"T"HH24:MI:SS)"));

  const std::string tz = p->TranslateFormat("yyyy-mm-dd hh24:mi:ssTZR");
  EXPECT_EQ(p->GetSqlDateFormat(tz, TFieldType::ftTimeStamp),
            "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),"
            "'YYYY-MM-DD HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')");
  EXPECT_EQ(p->GetSqlDateFormat(tz, TFieldType::ftDate),
            "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SSTZH:TZM'),"
            "'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')");
  const std::string ff = p->TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff");
  EXPECT_EQ(p->GetSqlDateFormat(ff, TFieldType::ftTimeStamp), "YYYY-MM-DD HH24:MI:SS.FF3");
  EXPECT_EQ(p->GetSqlDateFormat(ff, TFieldType::ftDateTime),
            "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),"
            "'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')");
  EXPECT_EQ(p->GetSqlDateFormat("EXCEL DATETIME", TFieldType::ftDateTime), "YYYY-MM-DD HH24:MI:SS");
  // A format from a session file cannot break out of its string literal.
  EXPECT_EQ(p->GetSqlDateFormat("YYYY'); drop table x; --TZH:TZM", TFieldType::ftDate),
            "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY''); DROP TABLE X; --TZH:TZM'),"
            "'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')");

  EXPECT_EQ(p->ConvertValue("2020-01-02 10:20:30.1234567 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"),
            "2020-01-02 10:20:30.123456 +08:00");
  EXPECT_EQ(p->ConvertValue("2020-01-02 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"),
            "2020-01-02 10:20:30.123456");
  const std::string now = p->ConvertValue("SysDate", "YYYY-MM-DD HH24:MI:SS");
  ASSERT_EQ(now.size(), 19u);
  EXPECT_EQ(now.substr(0, 4), FormatDateTime("yyyy", Now()));
}

TEST(DateFormatParsers, Db2AndPostgresFormats) {
  auto db2 = TDateFormatParser::New<TDB2DateFormatParser>(TDateLocaleFacts{});
  EXPECT_EQ(db2->TranslateFormat("yyyy-mm-dd hh24:mi:ss.ffffff"), "YYYY-MM-DD HH24:MI:SS.FF6");
  EXPECT_EQ(db2->GetSqlDateFormat("yyyy-mm-ddThh24:mi:ss.fffZ", TFieldType::ftDateTime), "YYYY-MM-DD HH24:MI:SS.FF3");
  EXPECT_EQ(db2->GetSqlDateFormat("Excel Date", TFieldType::ftDate), "YYYY-MM-DD");
  EXPECT_EQ(db2->ConvertValue("2020-01-02T10:20:30.123Z", "YYYY-MM-DDTHH24:MI:SS.FF3Z"), "2020-01-02 10:20:30.123");
  EXPECT_EQ(db2->ConvertValue("2020-01-02t10:20:30.123z", "YYYY-MM-DDTHH24:MI:SS.FF3Z"), "2020-01-02 10:20:30.123");

  std::vector<std::unique_ptr<TDateFormatParser>> parsers;
  parsers.push_back(TDateFormatParser::New<TPostgresDateFormatParser>(TDateLocaleFacts{}));
  parsers.push_back(TDateFormatParser::New<TRedshiftDateFormatParser>(TDateLocaleFacts{}));
  for (const auto& pg : parsers) {
    EXPECT_EQ(pg->TranslateFormat("yyyy-mm-dd hh24:mi:ss.ffffff"), "YYYY-MM-DD HH24:MI:SS.US");
    EXPECT_EQ(pg->TranslateFormat("yyyy-mm-dd hh24:mi:ss.fff"), "YYYY-MM-DD HH24:MI:SS.MS");
    EXPECT_EQ(pg->TranslateFormat("yyyy-mm-ddThh24:mi:ssTZR"), R"(YYYY-MM-DD"T"HH24:MI:SSTZR)");
    const std::string iso = pg->TranslateFormat("yyyy-mm-ddThh24:mi:ssTZR");
    // A translated format is not translated a second time.
    EXPECT_EQ(pg->GetSqlDateFormat(iso, TFieldType::ftDateTime), R"(YYYY-MM-DD"T"HH24:MI:SS)");
    EXPECT_EQ(pg->GetSqlDateFormat("EXCEL TIME", TFieldType::ftTime), "HH24:MI:SS");
    EXPECT_EQ(pg->ConvertValue("2020-01-02T10:20:30+01:00", iso), "2020-01-02T10:20:30");
  }
}
