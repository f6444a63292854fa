#include <gtest/gtest.h>

#include "DateSamples.h"
#include "UDateFormatDetector.h"
#include "UDateFormatParser.h"
#include "UMysqlDateFormatParser.h"

namespace {

const TDateFormatDetector& Detector() {
  static const TDateFormatDetector detector;
  return detector;
}

}  // namespace

TEST(DateFormatDetector, EverySampleFindsItsRow) {
  for (const TDateSample& s : DateSamples()) EXPECT_EQ(Detector().Detect(s.Value), s.Format) << s.Value;
}

TEST(DateFormatDetector, EveryRowIsReachable) {
  std::vector<bool> seen(static_cast<size_t>(Detector().Count()));
  for (const TDateSample& s : DateSamples()) {
    const int64_t row = Detector().DetectRow(s.Value);
    ASSERT_GE(row, 0) << s.Value;
    seen[static_cast<size_t>(row)] = true;
  }
  ASSERT_EQ(Detector().Count(), 88);
  for (int64_t r = 0; r < Detector().Count(); ++r) EXPECT_TRUE(seen[static_cast<size_t>(r)]) << Detector().Format(r);
}

TEST(DateFormatDetector, NormalisesBeforeMatching) {
  struct {
    const char* Value;
    const char* Format;
  } const cases[] = {
      {"", "Cannot Detect"},
      {"   ", "Cannot Detect"},
      {"\"\"", "Cannot Detect"},
      {"N/A", "Cannot Detect"},
      {"hello", "Cannot Detect"},
      {"2020-13-01", "Cannot Detect"},
      {"  \"2020-01-31\"  ", "yyyy-mm-dd"},
      {"'2020-01-31'", "yyyy-mm-dd"},
      {"\"2020-01-31\" trailing", "yyyy-mm-dd"},  // text after the closing quote goes
      {"\"2020-01-31", "yyyy-mm-dd"},             // no closing quote: the rest is taken
      {"\t2020-01-31\r", "yyyy-mm-dd"},
      {"ISODATE(\"2020\")", "ISODate"},
      {"0.5", "Excel Time"},
      {"120506", "yymmdd"},
      {"123456", "Cannot Detect"},  // no month 34
  };
  for (const auto& c : cases) EXPECT_EQ(Detector().Detect(c.Value), c.Format) << "[" << c.Value << "]";
}

TEST(DateFormatDetector, ExpressionsAreBuiltFromTheNamedBlocks) {
  EXPECT_EQ(Detector().Expression(1), R"(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)");
  EXPECT_EQ(Detector().Expression(0), "^ISODATE");
  EXPECT_EQ(Detector().Format(62), "hh:mi:ss AM");
  EXPECT_EQ(Detector().IndexOfFormat("EXCEL DATE"), 86);
  EXPECT_EQ(Detector().IndexOfFormat("dd-mm-yy hh24:mi"), 43);
  // The day-first row reads day, month, year like its name.
  EXPECT_TRUE(Detector().MatchesRow(43, "31-12-20 10:00"));
  EXPECT_FALSE(Detector().MatchesRow(43, "99-12-31 10:00"));
}

TEST(DateFormatParser, ColumnFormatFitsEveryUsableValue) {
  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>();
  const TSampleRows mixed = {{"x", "01/02/2020"}, {"x", "N/A"}, {"x", ""}, {"x", "25/02/2020"}};
  EXPECT_EQ(parser->DetectColumnFormat(mixed, 1), "%d/%m/%Y");
  // A day-first value before a value both orders fit must not swap them.
  const TSampleRows dayFirst = {{"25/02/2020"}, {"03/04/2020"}};
  EXPECT_EQ(parser->DetectColumnFormat(dayFirst, 0), "%d/%m/%Y");
  EXPECT_EQ(parser->DetectColumnFormatRaw(dayFirst, 0), "dd/mm/yyyy");
  // Values no single row fits: the last usable one decides.
  const TSampleRows shapes = {{"2020-01-31"}, {"10:20:30"}};
  EXPECT_EQ(parser->DetectColumnFormat(shapes, 0), "%H:%i:%s");
  const TSampleRows lastUnknown = {{"2020-01-31"}, {"hello"}};
  EXPECT_EQ(parser->DetectColumnFormat(lastUnknown, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser->DetectColumnFormatRaw(lastUnknown, 0), "Cannot Detect");
  EXPECT_EQ(parser->DetectColumnFormat({}, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser->DetectColumnFormat(mixed, 2), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser->DetectColumnFormatRaw({{""}, {""}}, 0), "CANNOT DETECT");
  // "N/A" never keeps a column from its format; alone, the raw form takes it
  // as a value.
  EXPECT_EQ(parser->DetectColumnFormatRaw({{"2020-01-31"}, {"N/A"}}, 0), "yyyy-mm-dd");
  EXPECT_EQ(parser->DetectColumnFormatRaw({{"n/a"}, {"N/A"}}, 0), "Cannot Detect");
  EXPECT_EQ(parser->DetectColumnFormat({{"2020-01-31"}, {"N/A"}}, 0), "%Y-%m-%d");
  // A row shorter than the first fails.
  EXPECT_THROW(parser->DetectColumnFormat({{"a", "2020-01-31"}, {"b"}}, 1), Exception);
}

TEST(DateFormatParser, DetectFormatTranslatesOrFallsBack) {
  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>();
  EXPECT_EQ(parser->DetectFormat("2020-01-31 10:20:30.123456"), "%Y-%m-%d %H:%i:%s.%f");
  EXPECT_EQ(parser->DetectFormat("no date"), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser->DetectValueFormat("no date"), "Cannot Detect");
}

TEST(DateFormatParser, ChoiceLists) {
  auto neutral = TDateFormatParser::New();
  const TStringList& choices = neutral->FormatChoices();
  ASSERT_EQ(choices.Count(), 89);
  EXPECT_EQ(choices[0], "Auto Detect");
  for (int64_t r = 0; r < neutral->Detector().Count(); ++r)
    EXPECT_EQ(choices[static_cast<int>(r) + 1], neutral->Detector().Format(r));

  // Every MySQL choice is offered once and maps back to a generic format
  // that translates to exactly that choice; %Y and %y are different choices.
  auto mysql = TDateFormatParser::New<TMysqlDateFormatParser>();
  const TStringList& my = mysql->FormatChoices();
  EXPECT_EQ(my[1], "ISODate");
  EXPECT_EQ(my[2], "%m/%d/%Y");
  EXPECT_TRUE(my.Contains("%m/%d/%y"));
  for (int i = 1; i < my.Count(); ++i) {
    EXPECT_EQ(mysql->TranslateFormat(mysql->GenericFormatOf(my[i])), my[i]);
    for (int k = 1; k < i; ++k) EXPECT_NE(my[k], my[i]);
  }
  EXPECT_EQ(my.Count(), 82);
}

TEST(DateFormatParser, DatabaseFormatsMapBackExactlyFirst) {
  auto mysql = TDateFormatParser::New<TMysqlDateFormatParser>();
  EXPECT_EQ(mysql->GenericFormatOf("%m/%d/%Y"), "mm/dd/yyyy");
  EXPECT_EQ(mysql->GenericFormatOf("%m/%d/%y"), "mm/dd/yy");
  EXPECT_EQ(mysql->GenericFormatOf("%Y-%m-%d %H:%i:%s"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(mysql->GenericFormatOf("%h:%i:%s %p"), "hh:mi:ss AM");
  // A stored format in another letter case still resolves.
  EXPECT_EQ(mysql->GenericFormatOf("%Y-%M-%D"), "yyyy-mm-dd");
  EXPECT_EQ(mysql->GenericFormatOf("%Q"), "");
}
