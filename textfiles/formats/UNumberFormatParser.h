// Classifies a number text (decimal comma, trailing minus, yes/no word,
// hexadecimal, dollar amount, NumberInt(...)/NumberLong(...) wrapper, plain)
// and rewrites it as a plain number text.
#pragma once

#include <string>
#include <string_view>

enum class TNumberFormat {
  nfUndefined,   // not classified yet
  nfNethedland,  // decimal comma or trailing minus
  nfBoolean,     // a yes/no word
  nfHex,         // hexadecimal digits
  nfDollar,      // a currency amount with "$"
  nfNumberInt,   // NumberInt(...)
  nfNumberLong,  // NumberLong(...)
  nfNormal       // anything else
};

// The kind's name as the debug log shows it ("nfNormal").
const char* NumberFormatName(TNumberFormat kind);

class TNumberFormatParser {
public:
  // Reads the user's locale separator and the configured one
  // (TextHooks().DecimalSeparator).
  TNumberFormatParser();
  TNumberFormatParser(char systemSeparator, char configuredSeparator);

  TNumberFormat Classify(std::string_view text) const;
  // The mode "DB" (exact) makes the text readable by the platform's number
  // conversion under the system separator; any other mode writes a plain
  // number with "." as decimal separator (the configured separator decides
  // what a comma is in a plain number).
  std::string ToSqlNumber(std::string_view value, TNumberFormat kind, std::string_view mode) const;
  // The same into a reused buffer.
  void ToSqlNumber(std::string_view value, TNumberFormat kind, std::string_view mode, std::string& out) const;

  // A number written with decimalSeparator ("." or ","), the other of the
  // two grouping thousands: an optional sign, digits (or one to three digits
  // followed by groups of a separator and three digits), optionally the
  // decimal separator and digits, optionally an exponent; a trailing minus
  // instead of a leading sign. Written into out as a plain number with "."
  // as decimal separator; false (out undefined) for any other text, such as
  // one whose separators contradict decimalSeparator ("1,234.5" when "," is
  // the decimal separator).
  static bool ReadSeparatedNumber(std::string_view text, char decimalSeparator, std::string& out);

  char SystemSeparator() const { return FSystemSeparator; }
  char ConfiguredSeparator() const { return FConfiguredSeparator; }

private:
  bool IsCommaNumber(std::string_view text) const;
  static bool IsBoolean(std::string_view text);
  static bool IsHex(std::string_view text);
  static bool IsDollar(std::string_view text);

  char FSystemSeparator;
  char FConfiguredSeparator;
};
