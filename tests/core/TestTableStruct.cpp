#include <gtest/gtest.h>

#include "ColumnTypeTests.h"
#include "UAppHooks.h"
#include "UDateFormatParser.h"
#include "UMysqlDateFormatParser.h"
#include "USysUtils.h"
#include "UTableStruct.h"

namespace {

// One sample column: ten rows at most, one value per row.
TSampleRows Column(std::initializer_list<std::string> values) {
  TSampleRows rows;
  for (const std::string& v : values) rows.push_back({v});
  return rows;
}

// Installs a parser factory that knows MySQL for the life of the object.
class TMysqlParserFactory {
public:
  TMysqlParserFactory() {
    FHooks->DateFormatParserFactory = [](const std::string& kind) -> std::unique_ptr<TDateFormatParser> {
      if (kind == "MySQL") return TDateFormatParser::New<TMysqlDateFormatParser>();
      return nullptr;
    };
  }

private:
  TScopedAppHooks FHooks;
};

}  // namespace

TEST(TableStruct, ColumnTypesFromSampleValues) {
  const std::string long256(256, 'x');
  const std::string long255(255, 'x');
  std::string utf8_256;  // 128 characters, 256 bytes
  for (int i = 0; i < 128; ++i) utf8_256 += "\xC3\xA9";
  struct TCase {
    const char* Name;
    TSampleRows Sample;
    char DecimalSeparator;
    std::string DBType;
    TFieldType Expected;
  };
  const TCase cases[] = {
      {"integers with empty values", Column({"1", "2", "3", "", "", "", "", "", "", ""}), '.', "",
       TFieldType::ftInteger},
      {"only empty values and N/A", Column({"", "N/A", "n/a", ""}), '.', "", TFieldType::ftString},
      {"N/A mixed into integers", Column({"N/A", "5", "n/a", "-7"}), '.', "", TFieldType::ftInteger},
      {"beyond 32 bits", Column({"1", "2", "3000000000"}), '.', "", TFieldType::ftLargeint},
      {"largest 64-bit value", Column({"1", "9223372036854775807"}), '.', "", TFieldType::ftLargeint},
      {"one past the 64-bit range", Column({"1", "9223372036854775808"}), '.', "", TFieldType::ftString},
      {"long identifier", Column({"12345678901234567890123", "1"}), '.', "", TFieldType::ftString},
      {"float with a point", Column({"1", "2.5"}), '.', "", TFieldType::ftFloat},
      {"float with the locale's comma", Column({"1", "2,5", "-0,75"}), ',', "", TFieldType::ftFloat},
      {"point under a comma locale", Column({"1", "2.5"}), ',', "", TFieldType::ftString},
      {"exponent", Column({"1e5", "2.5E-3"}), '.', "", TFieldType::ftFloat},
      // A double keeps 15 significant digits exactly; more would come back altered.
      {"15 significant digits", Column({"12345.6789012345", "-0.000123456789012345"}), '.', "", TFieldType::ftFloat},
      {"16 significant digits", Column({"1.5", "1234567890.123456"}), '.', "", TFieldType::ftString},
      {"17-digit integer among fractions", Column({"0.5", "12345678901234567"}), '.', "", TFieldType::ftString},
      {"zero and zero fractions", Column({"0", "0.5", "-0.25"}), '.', "", TFieldType::ftFloat},
      {"zero fraction with comma", Column({"0,5", "0"}), ',', "", TFieldType::ftFloat},
      {"leading zero", Column({"007", "1"}), '.', "", TFieldType::ftString},
      {"leading zero with sign", Column({"-01", "1"}), '.', "", TFieldType::ftString},
      {"leading zero before a fraction", Column({"00.5"}), '.', "", TFieldType::ftString},
      {"postcodes", Column({"01234", "90210"}), '.', "", TFieldType::ftString},
      {"text", Column({"abc", "1"}), '.', "", TFieldType::ftString},
      {"256-byte value among numbers", Column({"1", long256, "2"}), '.', "", TFieldType::ftMemo},
      {"255-byte value", Column({long255}), '.', "", TFieldType::ftString},
      {"256 bytes of two-byte characters", Column({utf8_256}), '.', "", TFieldType::ftMemo},
      {"dates", Column({"2020-01-31", "N/A", "", "2020-02-29"}), '.', "", TFieldType::ftDate},
      {"date-times", Column({"2020-01-31 10:20:30", "2020-02-01 00:00:00"}), '.', "", TFieldType::ftDateTime},
      {"milliseconds", Column({"2020-01-31 10:20:30.123"}), '.', "", TFieldType::ftTimeStamp},
      {"one fraction digit", Column({"2020-01-31 10:20:30.5"}), '.', "", TFieldType::ftTimeStamp},
      {"milliseconds, MySQL", Column({"2020-01-31 10:20:30.123"}), '.', "MySQL", TFieldType::ftTimeStamp},
      {"microseconds, MySQL", Column({"2020-01-31T10:20:30.123456"}), '.', "MySQL", TFieldType::ftTimeStamp},
      {"seconds, MySQL", Column({"2020-01-31 10:20:30"}), '.', "MySQL", TFieldType::ftDateTime},
      {"ambiguous day and month", Column({"25/02/2020", "03/04/2020"}), '.', "", TFieldType::ftDate},
      {"year-month numbers", Column({"202001", "202002"}), '.', "", TFieldType::ftInteger},
      {"six-digit year-month-day numbers", Column({"200131"}), '.', "", TFieldType::ftInteger},
      {"spreadsheet serial numbers", Column({"12", "42000"}), '.', "", TFieldType::ftInteger},
      {"eight-digit dates", Column({"20200131", "20200201"}), '.', "", TFieldType::ftDate},
      {"times of day", Column({"10:20:30", "23:59:59"}), '.', "", TFieldType::ftTime},
      {"date then text", Column({"2020-01-31", "soon"}), '.', "", TFieldType::ftString},
  };
  TMysqlParserFactory factory;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableStruct ts;
    ts.SetDBType(c.DBType);
    ts.DecimalSeparator = c.DecimalSeparator;
    ts.FieldNames = {"c"};
    ts.ReadSourceSampleForFieldTypes(c.Sample);
    EXPECT_EQ(ts.GetFieldTypesText().Text(), std::string("c=") + FieldTypeName(c.Expected) + "\r\n");
  }
}

TEST(TableStruct, TooFewSampleColumnsRaiseAfterTypingTheEarlierOnes) {
  TTableStruct ts;
  ts.FieldNames = {"a", "b", "c", "d"};
  const TSampleRows sample = {{"1", "x", "2020-01-31"}, {"2", "y", "2020-02-01"}};
  try {
    ts.ReadSourceSampleForFieldTypes(sample);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Column Count should not > 3\r\n TTableStruct.ReadSourceSampleForFieldTypes, FieldName: d "
              "FieldIndex: 3 >  Source Column Count: 3 - 1");
  }
  EXPECT_EQ(ts.GetFieldTypesText().Join(","), "a=ftInteger,b=ftString,c=ftDate,d=ftString");

  ts.FieldNames = {"a", "b", "c", "d"};
  try {
    ts.ReadSourceSampleForToFile(sample);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Column Count should not > 3\r\n TTableStruct.ReadSourceSampleForToFile, FieldName: d "
              "FieldIndex: 3 >  Source Column Count: 3 - 1");
  }

  ts.DateFormats = {"d=auto detect"};
  try {
    ts.ReadSourceSample(sample);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TTableStruct.ReadSourceSample, FieldName: d FieldIndex: 3 >  Source Column Count: 3 - 1");
  }
}

TEST(TableStruct, AnEmptySampleLeavesEveryColumnAString) {
  TTableStruct ts;
  ts.FieldNames = {"a", "a", "b"};
  ts.ReadSourceSampleForFieldTypes({});
  EXPECT_EQ(ts.FieldTypes.size(), 2u);  // a repeated name keeps one entry
  EXPECT_EQ(ts.GetFieldTypesText().Join(","), "a=ftString,a=ftString,b=ftString");
}

TEST(TableStruct, AutoDetectFormatsAreReplacedByDetectedOnes) {
  TMysqlParserFactory factory;
  struct TCase {
    const char* Name;
    std::string DBType;
    TSampleRows Sample;
    std::string Expected;
  };
  const TCase cases[] = {
      {"every value decides, not the last one", "", Column({"25/02/2020", "03/04/2020"}), "dd/mm/yyyy"},
      {"ambiguous values in US order", "", Column({"01/02/2020", "03/04/2020"}), "mm/dd/yyyy"},
      {"N/A and empty values are skipped", "", Column({"N/A", "", "2020-01-31"}), "yyyy-mm-dd"},
      {"nothing usable gives the default", "", Column({"", "N/A"}), "yyyy-mm-dd hh24:mi:ss"},
      {"unrecognised gives the default", "", Column({"soon"}), "yyyy-mm-dd hh24:mi:ss"},
      {"database form", "MySQL", Column({"2020-01-31", "2020-02-01"}), "%Y-%m-%d"},
      {"day first in database form", "MySQL", Column({"25/02/2020", "03/04/2020"}), "%d/%m/%Y"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableStruct ts;
    ts.SetDBType(c.DBType);
    ts.FieldNames = {"id", "when "};  // the header had a blank after the name
    ts.DateFormats = {"when=AUTO DETECT", "id=yyyy"};
    TSampleRows sample = c.Sample;
    for (TSampleRow& row : sample) row.insert(row.begin(), "1");
    ts.ReadSourceSample(sample);
    EXPECT_EQ(ts.DateFormats.Join("|"), "when=" + c.Expected + "|id=yyyy");
  }
}

TEST(TableStruct, AutoDetectForAnUnknownColumnIsAnError) {
  TTableStruct ts;
  ts.FieldNames = {"a"};
  ts.DateFormats = {"b=auto detect"};
  EXPECT_THROW(ts.ReadSourceSample(Column({"2020-01-31"})), Exception);
  // Nothing to detect: no error.
  ts.DateFormats = {"b=yyyy"};
  EXPECT_NO_THROW(ts.ReadSourceSample(Column({"2020-01-31"})));
}

TEST(TableStruct, FileTargetsGetDateFormatsAndNumberFields) {
  TMysqlParserFactory factory;
  TTableStruct ts;
  ts.SetDBType("MySQL");
  ts.FieldNames = {"day", "amount", "zip", "name", "serial"};
  ts.DateFormats = {"old=yyyy"};
  ts.NumberFields = {"old"};
  ts.ReadSourceSampleForToFile({});
  EXPECT_EQ(ts.DateFormats.Join(","), "old=yyyy");  // an empty sample changes nothing
  EXPECT_EQ(ts.NumberFields.Join(","), "old");

  const TSampleRows sample = {{"2020-01-31", "1.5", "01234", "Ann", "42000"},
                              {"2020-02-01", "N/A", "90210", "Bob", "42001"}};
  ts.ReadSourceSampleForToFile(sample);
  EXPECT_EQ(ts.DateFormats.Join(","), "day=%Y-%m-%d");
  EXPECT_EQ(ts.NumberFields.Join(","), "amount,serial");
}

TEST(TableStruct, ResetKeepsTheKindAndItsParser) {
  TMysqlParserFactory factory;
  TTableStruct ts;
  EXPECT_EQ(ts.LoadType, "");
  EXPECT_EQ(ts.DateFormatParser().TranslateFormat("yyyy-mm-dd"), "yyyy-mm-dd");
  ts.SetDBType("MySQL");
  TDateFormatParser* parser = &ts.DateFormatParser();
  EXPECT_EQ(parser->TranslateFormat("yyyy-mm-dd"), "%Y-%m-%d");
  ts.SetDBType("MySQL");
  EXPECT_EQ(&ts.DateFormatParser(), parser);  // same kind: the parser stays

  ts.Schema = "s";
  ts.TableName = "t";
  ts.UpdateKey = "id";
  ts.FieldNames = {"id"};
  ts.FieldTypes["id"] = TFieldType::ftInteger;
  ts.DateFormats = {"id=yyyy"};
  ts.Reset();
  EXPECT_EQ(ts.LoadType, "Replace");
  EXPECT_TRUE(ts.Schema.empty() && ts.TableName.empty() && ts.UpdateKey.empty());
  EXPECT_TRUE(ts.FieldNames.Empty() && ts.FieldTypes.empty() && ts.DateFormats.Empty());
  EXPECT_EQ(ts.DBType(), "MySQL");
  EXPECT_EQ(&ts.DateFormatParser(), parser);

  ts.SetDBType("");
  EXPECT_EQ(ts.DateFormatParser().TranslateFormat("yyyy-mm-dd"), "yyyy-mm-dd");
  ts.SetDBType("Azure SQL");  // a kind without a parser of its own
  EXPECT_EQ(ts.DateFormatParser().TranslateFormat("yyyy-mm-dd"), "yyyy-mm-dd");
}

TEST(TableStruct, FieldTypeQueries) {
  TTableStruct ts;
  ts.SetFieldNames({"a", "b"});
  EXPECT_EQ(ts.GetFieldTypesText().Join(","), "a=,b=");
  ts.FieldTypes["a"] = TFieldType::ftTimeStamp;
  ts.FieldTypes["b"] = TFieldType::ftFloat;
  EXPECT_TRUE(ts.IsDateTimeField("a"));
  EXPECT_FALSE(ts.IsDateTimeField("b"));
  try {
    ts.IsDateTimeField("A");  // the dictionary compares exactly
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Dictionary key does not exist");
  }
  EXPECT_FALSE(ts.HasAutoDetectDateFormat());
  ts.DateFormats = {"a=yyyy", "b=Auto Detect"};
  EXPECT_TRUE(ts.HasAutoDetectDateFormat());
}

TEST(ColumnTypeTests, NoRowsOrNoSuchColumnIsFalse) {
  const TSampleRows sample = Column({"1"});
  for (auto test : {&ColumnTypeTests::IsAllNumeric, &ColumnTypeTests::IsAllInteger, &ColumnTypeTests::IsAllInt64,
                    &ColumnTypeTests::HasLongValue}) {
    EXPECT_FALSE(test({}, 0));
    EXPECT_FALSE(test(sample, 1));
  }
  EXPECT_TRUE(ColumnTypeTests::IsAllInteger(sample, 0));
  EXPECT_FALSE(ColumnTypeTests::IsAllFloat({}, 0, '.'));
}

TEST(ColumnTypeTests, IntegerTextsMustBeCanonical) {
  const struct {
    const char* Value;
    bool Int32, Int64, Numeric;
  } cases[] = {
      {"5", true, true, true},         {"-5", true, true, true},        {"+5", false, false, true},
      {"-0", false, false, true},      {" 5", false, false, false},     {"0x1F", false, false, false},
      {"2147483647", true, true, true}, {"2147483648", false, true, true}, {"1.0", false, false, true},
      {"007", false, false, false},    {"1e3", false, false, true},     {"e3", false, false, false},
      {"1e", false, false, false},     {".5", false, false, true},      {"1e999", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const TSampleRows sample = Column({c.Value});
    EXPECT_EQ(ColumnTypeTests::IsAllInteger(sample, 0), c.Int32);
    EXPECT_EQ(ColumnTypeTests::IsAllInt64(sample, 0), c.Int64);
    EXPECT_EQ(ColumnTypeTests::IsAllNumeric(sample, 0), c.Numeric);
  }
}
