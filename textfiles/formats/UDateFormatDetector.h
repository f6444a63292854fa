// Recognises the shape of a date or time text: an ordered table of regular
// expressions, each paired with a generic date format; the first expression
// that matches a value names its format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "URegex.h"

// Generic format notation and the special format names.
namespace DateFormats {
inline constexpr std::string_view CannotDetect = "Cannot Detect";
inline constexpr std::string_view CannotDetectUpper = "CANNOT DETECT";
inline constexpr std::string_view AutoDetect = "Auto Detect";
inline constexpr std::string_view DetectPerRecord = "detect per record";
inline constexpr std::string_view IsoDate = "ISODate";
inline constexpr std::string_view ExcelDate = "Excel Date";
inline constexpr std::string_view ExcelTime = "Excel Time";
inline constexpr std::string_view ExcelDateTime = "Excel DateTime";
inline constexpr std::string_view DefaultFormat = "yyyy-mm-dd hh24:mi:ss";
}  // namespace DateFormats

// One named building block of the table's expressions.
struct TDateRegexBlock {
  std::string_view Name;        // "YEAR_4_REG"
  std::string_view Expression;  // "(\d{4})"
};

class TDateFormatDetector {
public:
  // Builds and compiles the table (once per detector; JIT where available).
  TDateFormatDetector();
  ~TDateFormatDetector();
  TDateFormatDetector(const TDateFormatDetector&) = delete;
  TDateFormatDetector& operator=(const TDateFormatDetector&) = delete;

  // The generic format of the first row matching the normalised value, or
  // "Cannot Detect".
  std::string Detect(std::string_view value) const;
  // The index of the first matching row, or -1.
  int64_t DetectRow(std::string_view value) const;
  // Whether row matches the value (normalised here first).
  bool MatchesRow(int64_t row, std::string_view value) const;
  // Whether row matches a value already normalised by Normalize.
  bool MatchesNormalized(int64_t row, std::string_view normalized) const;

  // Blanks and control characters trimmed at both ends, upper-cased (ASCII),
  // then enclosing double quotes and then enclosing single quotes removed.
  static std::string Normalize(std::string_view value);
  // The same into out, whose buffer is reused.
  static void NormalizeInto(std::string_view value, std::string& out);

  int64_t Count() const { return static_cast<int64_t>(FRows.size()); }
  const std::string& Format(int64_t row) const { return FRows[static_cast<size_t>(row)].Format; }
  const std::string& Expression(int64_t row) const { return FRows[static_cast<size_t>(row)].Expression; }
  const TRegex& Regex(int64_t row) const { return FRows[static_cast<size_t>(row)].Regex; }
  // The row of a generic format: exact letter case first, then ignoring
  // case; -1 when there is none.
  int64_t IndexOfFormat(std::string_view format) const;

  // The fourteen named blocks every date part of the table is written with.
  static const std::vector<TDateRegexBlock>& Blocks();

private:
  struct TRow {
    std::string Format;
    std::string Expression;
    TRegex Regex;
  };
  std::vector<TRow> FRows;
};
