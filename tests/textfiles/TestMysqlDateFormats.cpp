// The MySQL date parser against the real server: every detectable sample,
// rewritten by the parser and read by str_to_date with the parser's format,
// must store exactly the date-time it stands for.
#include <gtest/gtest.h>

#include "DateSamples.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UMysqlDateFormatParser.h"

namespace {

std::string SqlText(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

bool IsTimeOnly(const char* expected) { return std::string(expected).size() == 15; }

}  // namespace

TEST(MysqlDateFormatsOnServer, EverySampleStoresItsDateTime) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  const std::string schema = db.CreateScratchDatabase("dates");
  db.Exec("use " + schema);
  // Strict, and no zero day or month: a value the server has to guess at fails.
  db.Exec("set session sql_mode='STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE'");
  db.Exec("create table samples (id int primary key, d datetime(6), t time(6))");

  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>(TDateLocaleFacts{});
  const auto& samples = DateSamples();
  for (size_t i = 0; i < samples.size(); ++i) {
    const TDateSample& s = samples[i];
    const std::string format = parser->DetectFormat(s.Value);
    ASSERT_EQ(format, parser->TranslateFormat(s.Format)) << s.Value;
    const std::string value = parser->ConvertValue(s.Value, format);
    const std::string sqlFormat = parser->GetSqlDateFormat(format, TFieldType::ftDateTime);
    const std::string column = IsTimeOnly(s.Expected) ? "t" : "d";
    const std::string insert = "insert into samples (id, " + column + ") values (" + std::to_string(i) +
                               ", str_to_date(" + SqlText(value) + ", " + SqlText(sqlFormat) + "))";
    try {
      db.Exec(insert);
    } catch (const std::exception& e) {
      ADD_FAILURE() << s.Value << " as [" << value << "] by [" << sqlFormat << "]: " << e.what();
      continue;
    }
    const std::string stored = db.Scalar("select " + column + " from samples where id = " + std::to_string(i));
    EXPECT_EQ(stored, s.Expected) << s.Value << " as [" << value << "] by [" << sqlFormat << "]";
  }
}

TEST(MysqlDateFormatsOnServer, StoredFormatsResolveToTheirRows) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  db.Exec("set session sql_mode='STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE'");
  // A column's format saved once and used for every value: four- and
  // two-digit years must not share a format, nor seven and six fraction
  // digits their clean-up.
  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>(TDateLocaleFacts{});
  struct {
    const char* Value;
    const char* Format;
    const char* Expected;
  } const cases[] = {
      {"12/31/1999", "%m/%d/%Y", "1999-12-31 00:00:00.000000"},
      {"12/31/99", "%m/%d/%y", "1999-12-31 00:00:00.000000"},
      {"2020-02-25 10:20:30.1234560", "%Y-%m-%d %H:%i:%s.%f", "2020-02-25 10:20:30.123456"},
      {"2020-02-25 10:20:30.5", "%Y-%m-%d %H:%i:%s.%f", "2020-02-25 10:20:30.500000"},
      {"Tue, 25 Feb 2020 10:20:30 +0100", "%w, %d %M %Y %H:%i:%s TZR", "2020-02-25 10:20:30.000000"},
      {"2020-02-25 PM 10:20:30", "%Y-%m-%d %p %h:%i:%s", "2020-02-25 22:20:30.000000"},
  };
  for (const auto& c : cases) {
    const std::string value = parser->ConvertValue(c.Value, c.Format);
    const std::string sqlFormat = parser->GetSqlDateFormat(c.Format, TFieldType::ftDateTime);
    const std::string got = db.Scalar("select cast(str_to_date(" + SqlText(value) + ", " + SqlText(sqlFormat) +
                                      ") as datetime(6))");
    EXPECT_EQ(got, c.Expected) << c.Value << " by " << c.Format;
  }
}
