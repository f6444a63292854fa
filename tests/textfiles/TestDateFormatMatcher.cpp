#include <gtest/gtest.h>

#include "UAppHooks.h"
#include "UDateFormatParser.h"
#include "UFileDateFormatMatcher.h"
#include "UMysqlDateFormatParser.h"
#include "UTableStruct.h"

namespace {

TSampleRows Column(std::initializer_list<std::string> values) {
  TSampleRows rows;
  for (const std::string& v : values) rows.push_back({"x", v});
  return rows;
}

}  // namespace

TEST(DateFormatMatcher, TheBaseProposesNothing) {
  TDateFormatMatcher none;
  EXPECT_EQ(none.MatchColumnFormat("d", 1, Column({"2020-01-31"})), "");
  EXPECT_TRUE(none.GetFormatChoices().Empty());

  // Even with a parser the base is not enabled.
  auto parser = TDateFormatParser::New();
  TDateFormatMatcher withParser(parser.get());
  EXPECT_EQ(withParser.MatchColumnFormat("d", 1, Column({"2020-01-31"})), "");
  EXPECT_EQ(&withParser.GetFormatChoices(), &parser->FormatChoices());
  EXPECT_EQ(withParser.DetectColumnFormat(1, Column({"2020-01-31"})), "yyyy-mm-dd");
  EXPECT_EQ(withParser.DetectColumnFormat(1, Column({"soon"})), "yyyy-mm-dd hh24:mi:ss");
}

TEST(FileDateFormatMatcher, ProposesOnlyRealDateFormats) {
  TScopedAppHooks hooks;
  hooks->DateFormatParserFactory = [](const std::string& kind) -> std::unique_ptr<TDateFormatParser> {
    return kind == "MySQL" ? TDateFormatParser::New<TMysqlDateFormatParser>() : nullptr;
  };
  struct TCase {
    const char* Name;
    std::string DBType;
    TSampleRows Rows;
    std::string Expected;
  };
  const TCase cases[] = {
      {"dates, neutral parser", "", Column({"2020-01-31", "2020-02-01"}), "yyyy-mm-dd"},
      {"dates, MySQL", "MySQL", Column({"2020-01-31", "2020-02-01"}), "%Y-%m-%d"},
      {"day first decided by every value", "MySQL", Column({"25/02/2020", "03/04/2020"}), "%d/%m/%Y"},
      {"N/A among dates", "", Column({"2020-01-31", "N/A"}), "yyyy-mm-dd"},
      {"small number", "", Column({"12"}), ""},
      {"spreadsheet serial", "", Column({"42000"}), ""},
      {"year-month number", "", Column({"202001"}), ""},
      {"empty values", "", Column({"", ""}), ""},
      {"text", "", Column({"soon"}), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableStruct source;
    source.SetDBType(c.DBType);
    TFileDateFormatMatcher matcher(source);
    EXPECT_EQ(matcher.GetDateFormatParser(), &source.DateFormatParser());
    EXPECT_EQ(matcher.MatchColumnFormat("any", 1, c.Rows), c.Expected);
  }

  TTableStruct mysql;
  mysql.SetDBType("MySQL");
  TFileDateFormatMatcher matcher(mysql);
  const TStringList& choices = matcher.GetFormatChoices();
  ASSERT_GT(choices.Count(), 1);
  EXPECT_EQ(choices[0], "Auto Detect");
  EXPECT_EQ(&choices, &mysql.DateFormatParser().FormatChoices());
  EXPECT_TRUE(choices.Contains("%Y-%m-%d"));
}
