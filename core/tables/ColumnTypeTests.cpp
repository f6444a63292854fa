/*
 * Decides which kinds of number a column of sampled text can hold, by running a single-value check
 * over its rows. The numeric tests share one loop, which skips unusable values and answers false
 * for a column that has nothing else. The integer checks demand that the text survives a round
 * trip, while the numeric and float tests allow more spellings but first turn away identifiers.
 * The long-value test has its own loop because it measures whatever text is there.
 */
#include "ColumnTypeTests.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ULogFileUtils.h"
#include "UCharUtils.h"
#include "USysUtils.h"

namespace ColumnTypeTests {

namespace {

// Only the first row's width is checked here; later rows may be shorter, so the loops test each
// row's size again.
bool HasColumn(const TSampleRows& sample, int column) {
  return !sample.empty() && column >= 0 && column < static_cast<int>(sample.front().size());
}

bool IsUsable(std::string_view v) { return !v.empty() && !SameText(v, "N/A"); }

// Applies test to every usable value of the column; true when at least one
// value was usable and none failed.
template <class TTest>
bool AllUsableValues(const TSampleRows& sample, int column, TTest test) {
  if (!HasColumn(sample, column)) return false;
  bool any = false;
  for (const TSampleRow& row : sample) {
    if (column >= static_cast<int>(row.size())) continue;
    const std::string& v = row[column];
    if (!IsUsable(v)) continue;
    if (!test(v)) return false;
    any = true;
  }
  return any;
}

// from_chars takes no leading space or plus sign and reports overflow; the end check turns away
// trailing text such as "12a".
bool FitsInt64(std::string_view value, int64_t& out) {
  const char* first = value.data();
  const char* last = value.data() + value.size();
  const auto [end, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && end == last;
}

// The number the text stands for is finite as a double.
bool IsFiniteNumber(std::string_view value, char decimalSeparator) {
  std::string t(value);
  // from_chars refuses a leading plus and knows only "." as decimal separator, so "+1,5" with a
  // comma separator becomes "1.5" first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (decimalSeparator != '.')
    for (char& c : t)
      if (c == decimalSeparator) c = '.';
  double d = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  // A well-formed text can still be out of range: "1e999" fails here.
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(d);
}

}  // namespace

// The form is scanned by hand because from_chars would also accept words such as "inf" and "nan".
// "5." and ".5" pass with one digit each, "." fails with none, and "1e" fails for lack of exponent
// digits.
bool IsDecimalNumberText(std::string_view v, char decimalSeparator) {
  size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  size_t digits = 0;
  while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  if (i < v.size() && v[i] == decimalSeparator) {
    ++i;
    while (i < v.size() && IsDigit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < v.size() && IsDigit(v[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == v.size() && IsFiniteNumber(v, decimalSeparator);
}

bool IsCanonicalInt64Text(std::string_view v) {
  int64_t n = 0;
  // "007" comes back as "7" and "-0" as "0", so neither is canonical.
  return FitsInt64(v, n) && std::to_string(n) == v;
}

bool IsCanonicalInt32Text(std::string_view v) {
  int64_t n = 0;
  // Parsing in 64 bits first lets the range be compared without overflow: 2147483647 passes,
  // 2147483648 does not.
  return FitsInt64(v, n) && n >= std::numeric_limits<int32_t>::min() &&
         n <= std::numeric_limits<int32_t>::max() && std::to_string(n) == v;
}

int SignificantDigits(std::string_view v) {
  int digits = 0;
  bool leading = true;
  for (const char c : v) {
    if (c == 'e' || c == 'E') break;
    if (!IsDigit(c)) continue;
    // Zeros count only after the first nonzero digit: "0.0050" gives 2, and "0.00" gives 0.
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

bool LooksLikeIdentifier(std::string_view v) {
  std::string_view digits = v;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.size() > 1 && digits[0] == '0' && IsDigit(digits[1])) return true;
  if (digits.empty()) return false;
  for (char c : digits)
    if (!IsDigit(c)) return false;
  int64_t n = 0;
  // The plus is cut off because FitsInt64 refuses it; otherwise "+5" would be taken for a number
  // beyond 64 bits.
  return !FitsInt64(v[0] == '+' ? v.substr(1) : v, n);
}

bool IsAllNumeric(const TSampleRows& sample, int column) {
  return AllUsableValues(sample, column,
                         [](std::string_view v) { return !LooksLikeIdentifier(v) && IsDecimalNumberText(v, '.'); });
}

bool IsAllInteger(const TSampleRows& sample, int column) {
  return AllUsableValues(sample, column, [](std::string_view v) { return IsCanonicalInt32Text(v); });
}

bool IsAllInt64(const TSampleRows& sample, int column) {
  return AllUsableValues(sample, column, [](std::string_view v) { return IsCanonicalInt64Text(v); });
}

bool IsAllFloat(const TSampleRows& sample, int column, char decimalSeparator) {
  return AllUsableValues(sample, column, [decimalSeparator](std::string_view v) {
    int64_t n = 0;
    // The digit limit covers integers too: 1234567890123456 has 16 significant digits and fails,
    // although it fits 64 bits.
    return !LooksLikeIdentifier(v) && SignificantDigits(v) <= MaxExactDoubleDigits &&
           (IsDecimalNumberText(v, decimalSeparator) || FitsInt64(v, n));
  });
}

bool IsAllFloat(const TSampleRows& sample, int column) {
  return IsAllFloat(sample, column, GetDecimalSeparator());
}

bool HasLongValue(const TSampleRows& sample, int column) {
  if (!HasColumn(sample, column)) return false;
  for (const TSampleRow& row : sample)
    if (column < static_cast<int>(row.size()) && row[column].size() > 255) return true;
  return false;
}

}  // namespace ColumnTypeTests
