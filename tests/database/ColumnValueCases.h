// The cases of the column value converter: one table, read without a server
// by the converter's own test and written through both the live writer and
// the SQL-script writer by the test that compares their verdicts.
#pragma once

#include <string>
#include <vector>

#include "UColumnValueConverter.h"
#include "UFieldTypes.h"

namespace ColumnValueCases {

// The destination table of the cases. FieldType is what the MySQL provider
// reports for DBType, except for flag, which a destination reports as a
// boolean.
struct TColumn {
  const char* Name;
  TFieldType FieldType;
  const char* DBType;
  const char* DateFormat;
  const char* NullMarker;
};

inline const std::vector<TColumn>& Columns() {
  static const std::vector<TColumn> columns = {
      {"i", TFieldType::ftInteger, "int(11)", "", ""},
      {"big", TFieldType::ftLargeint, "bigint(20)", "", ""},
      {"ubig", TFieldType::ftLargeint, "bigint(20) unsigned", "", ""},
      {"u", TFieldType::ftSmallint, "tinyint(3) unsigned", "", ""},
      {"amount", TFieldType::ftBCD, "decimal(12,2)", "", "n/a"},
      {"wide", TFieldType::ftFMTBcd, "decimal(30,10)", "", ""},
      {"comma", TFieldType::ftBCD, "decimal(12,2)", "", ""},
      {"x", TFieldType::ftFloat, "double", "", ""},
      {"f", TFieldType::ftFloat, "float", "", ""},
      {"dbl2", TFieldType::ftFloat, "double(10,2)", "", ""},
      {"flt2", TFieldType::ftFloat, "float(7,2)", "", ""},
      {"uamount", TFieldType::ftBCD, "decimal(10,2) unsigned", "", ""},
      {"ux", TFieldType::ftFloat, "double unsigned", "", ""},
      {"s", TFieldType::ftString, "varchar(5)", "", "none"},
      {"d", TFieldType::ftDate, "date", "", ""},
      {"dt", TFieldType::ftDateTime, "datetime", "", ""},
      {"df", TFieldType::ftDate, "date", "%d/%m/%Y", ""},
      {"dft", TFieldType::ftDate, "date", "%d/%m/%Y %H:%i:%s", ""},
      {"dfi", TFieldType::ftDate, "date", "%Y-%m-%d %H:%i:%s", ""},
      {"dtf", TFieldType::ftDateTime, "datetime", "%Y-%m-%d %H:%i:%s.%f", ""},
      {"dt6f", TFieldType::ftDateTime, "datetime(6)", "%Y-%m-%d %H:%i:%s.%f", ""},
      {"tm", TFieldType::ftTime, "time", "", ""},
      {"tm3", TFieldType::ftTime, "time(3)", "", ""},
      {"tmf", TFieldType::ftTime, "time", "%H:%i:%s", ""},
      {"tmd", TFieldType::ftTime, "time", "%Y-%m-%d %H:%i:%s", ""},  // what a detection finding nothing gives
      {"tmdf", TFieldType::ftTime, "time", "%d/%m/%Y %H:%i:%s", ""},
      {"dpr", TFieldType::ftDateTime, "datetime", "Detect Per Record", ""},
      {"dprd", TFieldType::ftDate, "date", "detect per record", ""},
      {"flag", TFieldType::ftBoolean, "tinyint(1)", "", ""},
      {"b", TFieldType::ftBlob, "blob", "", ""},
      {"t", TFieldType::ftMemo, "text", "", ""},
  };
  return columns;
}

using K = TColumnValueKind;

struct TCase {
  const char* Column;
  std::string Text;
  K Kind;
  // Integer and Double: the number as text; Decimal, Text, Bytes and
  // DateTime: the text; Reject: a part of the reason.
  std::string Expected;
};

inline const std::vector<TCase>& Cases() {
  using namespace std::string_literals;
  static const std::vector<TCase> cases = {
      // Integer columns. The first value decides the column's number kind.
      {"i", " 12 ", K::Integer, "12"},
      {"i", "(5)", K::Integer, "-5"},                    // an accounting negative
      {"i", "NumberInt( 7 )", K::Integer, "7"},
      {"i", "numberlong(8)", K::Integer, "8"},
      {"i", "0x1F", K::Integer, "31"},                   // explicit hexadecimal
      {"i", "1,234", K::Integer, "1234"},                // a thousands group
      {"i", "12.000", K::Integer, "12"},
      {"i", "-", K::Null, ""},
      {"i", "NA", K::Null, ""},
      {"i", "null", K::Null, ""},
      {"i", "(null)", K::Null, ""},
      {"i", "7); DELETE FROM sentinel; --", K::Reject, "is not a valid number"},
      {"i", "1 OR 1=1", K::Reject, "is not a valid"},
      {"i", "12.5", K::Reject, "is not a valid integer value"},
      {"i", "abc", K::Reject, "is not a valid"},
      {"i", "1F", K::Reject, "is not a valid"},          // never hexadecimal without 0x
      {"i", "Item(3)", K::Reject, "is not a valid number"},
      {"i", "(-5)", K::Reject, "is not a valid number"},
      {"i", "5)", K::Reject, "is not a valid number"},
      {"i", "3,5", K::Reject, "comma is ambiguous"},
      {"i", "NaN", K::Reject, "is not a valid"},
      {"i", "NULL", K::Reject, "is not a valid"},
      {"i", "2147483648", K::Reject, "out of the range"},
      {"i", "-2147483648", K::Integer, "-2147483648"},
      {"big", "9007199254740993", K::Integer, "9007199254740993"},
      {"big", "-9223372036854775808", K::Integer, "-9223372036854775808"},
      {"big", "9223372036854775808", K::Reject, "out of the range"},
      {"big", "0xFFFFFFFFFFFFFFFF", K::Reject, "out of the range"},
      {"big", "0x1FFFFFFFFFFFFFFFF", K::Reject, "is not a valid integer value"},
      {"ubig", "18446744073709551615", K::Decimal, "18446744073709551615"},  // beyond 64 signed bits
      {"ubig", "18446744073709551616", K::Reject, "out of the range"},
      {"ubig", "-1", K::Reject, "out of the range"},
      {"u", "255", K::Integer, "255"},
      {"u", "256", K::Reject, "out of the range"},
      {"u", "-1", K::Reject, "out of the range"},
      // Exact decimals go as text, checked against the column's digits.
      {"amount", "1.5", K::Decimal, "1.5"},
      {"amount", "( 1,234.50 )", K::Decimal, "-1234.50"},
      {"amount", "$5", K::Decimal, "5"},
      {"amount", "12.3400", K::Decimal, "12.3400"},
      {"amount", "1e3", K::Decimal, "1e3"},
      {"amount", "N/A", K::Null, ""},                    // the column's null marker
      {"amount", "12.345", K::Reject, "more decimal places than the column keeps (2)"},
      {"amount", "1.2345e1", K::Reject, "more decimal places"},
      {"amount", "12345678901", K::Reject, "out of the range"},
      {"amount", "1e10", K::Reject, "out of the range"},
      {"amount", "0x1F", K::Reject, "is not a valid integer value"},  // hexadecimal in an integer column only
      {"amount", "1,5", K::Reject, "comma is ambiguous"},
      {"amount", "1,2.5", K::Reject, "is not a valid number"},
      {"amount", "(1)(2)", K::Reject, "is not a valid number"},
      {"wide", "12345678901234567890.0123456789", K::Decimal, "12345678901234567890.0123456789"},
      // The first value with a separator decides a column's decimal separator;
      // a value that contradicts it is refused, never read another way.
      {"comma", "7", K::Decimal, "7"},                    // digits alone decide nothing
      {"comma", "1.234,5", K::Decimal, "1234.5"},         // a decimal comma, full stops grouping thousands
      {"comma", "12,5", K::Decimal, "12.5"},
      {"comma", "1.234", K::Decimal, "1234"},
      {"comma", "2,5-", K::Decimal, "-2.5"},
      {"comma", "$3,25", K::Decimal, "3.25"},
      {"comma", "1,234.5", K::Reject, "whose decimal separator is \",\""},
      {"comma", "12.5", K::Reject, "whose decimal separator is \",\""},
      {"comma", "1.23,4", K::Reject, "whose decimal separator is \",\""},
      {"comma", "1,2,3", K::Reject, "is not a valid number"},
      // Binary floating point: the double the server reads from the text.
      {"x", "0.1", K::Double, "0.1"},
      {"x", "-2.5e-3", K::Double, "-0.0025"},
      {"x", "+7", K::Double, "7"},
      {"x", "1,234.5", K::Double, "1234.5"},
      {"x", "123456789.123456789", K::Double, "123456789.12345679"},
      {"x", "1e400", K::Reject, "out of the range of a floating-point column"},
      {"f", "3E38", K::Double, "3e+38"},
      {"f", "1e39", K::Reject, "out of the range of a floating-point column"},
      // FLOAT(M,D) and DOUBLE(M,D) keep D places and M-D digits before the
      // point, as a DECIMAL does: the server would round the rest.
      {"dbl2", "1.23", K::Double, "1.23"},
      {"dbl2", "1.230", K::Double, "1.23"},
      {"dbl2", "1.5e-1", K::Double, "0.15"},
      {"dbl2", "12345678.99", K::Double, "12345678.99"},
      {"dbl2", "1.234", K::Reject, "more decimal places than the column keeps (2)"},
      {"dbl2", "-0.001", K::Reject, "more decimal places than the column keeps (2)"},
      {"dbl2", "123456789", K::Reject, "out of the range of the column"},
      {"flt2", "12.34", K::Double, "12.34"},
      {"flt2", "12.345", K::Reject, "more decimal places than the column keeps (2)"},
      {"flt2", "123456", K::Reject, "out of the range of the column"},
      // Unsigned number columns take no negative number.
      {"uamount", "1.5", K::Decimal, "1.5"},
      {"uamount", "-0.00", K::Decimal, "-0.00"},
      {"uamount", "-1.5", K::Reject, "takes no negative numbers"},
      {"uamount", "(2)", K::Reject, "takes no negative numbers"},
      {"ux", "2.5", K::Double, "2.5"},
      {"ux", "-2.5", K::Reject, "takes no negative numbers"},
      {"ux", "-1e-300", K::Reject, "takes no negative numbers"},
      // Text: as it stands, within the column's length.
      {"s", "O'Br\\", K::Text, "O'Br\\"},
      {"s", " a  ", K::Text, " a  "},
      {"s", "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", K::Text, "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"},
      {"s", "NULL", K::Text, "NULL"},
      {"s", "NONE", K::Null, ""},                        // the column's null marker, any letter case
      {"s", "null", K::Null, ""},
      {"s", "", K::Text, ""},
      {"s", "toolong", K::Reject, "longer than the column s keeps (5 characters)"},
      {"t", "x', (select 1)) -- ", K::Text, "x', (select 1)) -- "},
      {"t", "two\r\nlines\0nul"s, K::Text, "two\r\nlines\0nul"s},
      {"b", "\x01\x00\xFFz"s, K::Bytes, "\x01\x00\xFFz"s},
      // Dates without a format: ISO texts only, real calendar dates.
      {"d", "2024-02-29", K::DateTime, "2024-02-29"},
      {"d", " 1900-01-01 ", K::DateTime, "1900-01-01"},
      {"d", "", K::Null, ""},
      {"d", "NULL", K::Null, ""},
      {"d", "n/a", K::Null, ""},
      {"d", "0000-00-00", K::Null, ""},
      {"d", "05/06/07", K::Reject, "is not a date the column's format recognises"},
      {"d", "2024-2-9", K::Reject, "format recognises"},
      {"d", "2023-02-29", K::Reject, "format recognises"},
      {"d", "2024-13-01", K::Reject, "format recognises"},
      {"dt", "2024-02-29 13:45:07", K::DateTime, "2024-02-29 13:45:07"},
      {"dt", "2024-02-29T13:45:07.000", K::DateTime, "2024-02-29T13:45:07.000"},
      {"dt", "2024-02-29T13:45:07.5", K::Reject, "more fractional digits than the column keeps (0)"},
      {"d", "2024-02-29 00:00:00", K::DateTime, "2024-02-29 00:00:00"},
      {"d", "2024-02-29 10:00:00", K::Reject, "has a time of day"},
      {"dt", "2024-02-29 24:00:00", K::Reject, "format recognises"},
      {"dt", "0000-00-00 00:00:00", K::Null, ""},
      {"tm", "10:11:12", K::DateTime, "10:11:12"},
      {"tm", "101112", K::Reject, "format recognises"},
      {"tm", "10:61:00", K::Reject, "format recognises"},
      // A TIME column takes the server's own times: beyond a day, negative.
      {"tm", "838:59:59", K::DateTime, "838:59:59"},
      {"tm", "-01:00:00", K::DateTime, "-01:00:00"},
      {"tm", "24:00:00", K::DateTime, "24:00:00"},
      {"tm", "-838:59:59", K::DateTime, "-838:59:59"},
      {"tm", "9:05", K::DateTime, "9:05"},
      {"tm", "10:11:12.000", K::DateTime, "10:11:12.000"},
      {"tm", "839:00:00", K::Reject, "format recognises"},
      {"tm", "1000:00:00", K::Reject, "format recognises"},
      {"tm", "--1:00:00", K::Reject, "format recognises"},
      {"tm", "10:11.5", K::Reject, "format recognises"},
      {"tm", "10:11:12.5", K::Reject, "more fractional digits than the column keeps (0)"},
      {"tm3", "-838:59:59.999", K::DateTime, "-838:59:59.999"},
      {"tm3", "10:11:12.1230", K::DateTime, "10:11:12.1230"},
      {"tm3", "10:11:12.1234", K::Reject, "more fractional digits than the column keeps (3)"},
      {"tmf", "24:00:00", K::DateTime, "24:00:00"},
      {"tmf", "100:00:00", K::DateTime, "100:00:00"},
      {"tmd", "-01:00:00", K::DateTime, "-01:00:00"},
      {"tmd", "10:00:00", K::DateTime, "10:00:00"},
      {"tmd", "2024-01-01 10:00:00", K::Reject, "format recognises"},
      // "detect per record": each value by the format detected from it.
      {"dpr", "25/02/2020", K::DateTime, "2020-02-25"},
      {"dpr", "01/02/2020", K::DateTime, "2020-01-02"},  // the US row comes first
      {"dpr", "2020-01-31 10:20:30", K::DateTime, "2020-01-31 10:20:30"},
      {"dpr", "Thu, 02 Jan 2020 10:20:30 +0100", K::DateTime, "2020-01-02 10:20:30"},
      {"dpr", "mar 5, 2021", K::DateTime, "2021-03-05"},
      {"dpr", "2020-01-31 10:20:30.0000000", K::DateTime, "2020-01-31 10:20:30.000000"},
      {"dpr", "42000", K::DateTime, "2014-12-27"},
      {"dpr", "30/02/2020", K::Reject, "is not a valid date"},
      {"dpr", "soon", K::Reject, "is not a date of any format the detector knows"},
      {"dpr", "2020-01-31 10:20:30.5", K::Reject, "more fractional digits than the column keeps (0)"},
      {"dprd", "31.01.2020", K::DateTime, "2020-01-31"},
      {"dprd", "2020-01-31 10:20:30", K::Reject, "has a time of day"},
      // A date with a format: converted for the server's string-to-date.
      {"df", "29/02/2024", K::DateTime, "29/02/2024"},
      {"df", "30/02/2024", K::Reject, "is not a valid date"},
      {"df", "2024-02-29", K::Reject, "is not a valid date of the column's format"},
      {"df", "29/02/2024 junk", K::Reject, "is not a valid date of the column's format"},
      // Read by the column's format and checked as an ISO text is: no
      // fraction digit the column would drop, no time of day in a date
      // column, no date in a time column.
      {"dft", "01/02/2024 00:00:00", K::DateTime, "01/02/2024 00:00:00"},
      {"dft", "01/02/2024 13:45:00", K::Reject, "has a time of day, which a date column does not keep"},
      {"dft", "01/02/2024 00:00:01", K::Reject, "has a time of day"},
      {"dft", "31/02/2024 00:00:00", K::Reject, "is not a valid date"},
      {"dfi", "2024-02-29 00:00:00", K::DateTime, "2024-02-29 00:00:00"},
      {"dfi", "2024-02-29 10:00:00", K::Reject, "has a time of day"},
      {"dtf", "2024-01-01 10:00:00.000", K::DateTime, "2024-01-01 10:00:00.000"},
      {"dtf", "2024-01-01 10:00:00.750", K::Reject, "more fractional digits than the column keeps (0)"},
      {"dtf", "2024-01-01 10:00:00.5", K::Reject, "more fractional digits than the column keeps (0)"},
      {"dt6f", "2024-01-01 10:00:00.750", K::DateTime, "2024-01-01 10:00:00.750"},
      {"dt6f", "2024-01-01 10:00:00.1234560", K::DateTime, "2024-01-01 10:00:00.123456"},
      {"dt6f", "2024-01-01 10:00:00.123456000", K::DateTime, "2024-01-01 10:00:00.123456"},
      {"dt6f", "2024-01-01 10:00:00.1234567", K::Reject, "more fractional digits than the column keeps (6)"},
      {"dt6f", "2024-01-01 10:00:00.123456001", K::Reject, "more fractional digits than the column keeps (6)"},
      {"tmdf", "01/02/2024 13:45:00", K::Reject, "has a date, which a time column does not keep"},
      // Yes/no columns.
      {"flag", "yes", K::Integer, "1"},
      {"flag", " No ", K::Integer, "0"},
      {"flag", "5", K::Integer, "1"},
      {"flag", "0", K::Integer, "0"},
      {"flag", "--", K::Null, ""},
      {"flag", "maybe", K::Reject, "is not a valid boolean value"},
  };
  return cases;
}

}  // namespace ColumnValueCases
