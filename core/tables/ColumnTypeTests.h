// Column tests over sample rows, used to infer a column's field type.
//
// Each test takes the sample and a column index and is false when the sample
// has no rows or its first row has no value at that index. The numeric tests
// look at the values that are neither empty nor "N/A" (any letter case),
// need at least one of them, and stop at the first value that fails.
//
// A value that looks like an identifier rather than a quantity never counts
// as a number: a leading zero ("007", "-01"; "0" itself and "0.5"/"0,5" are
// numbers) or an all-digit text beyond the 64-bit range. Postcodes, account
// numbers and long identifiers thus keep their digits as text.
#pragma once

#include <string_view>

#include "USampleRows.h"

namespace ColumnTypeTests {

// Every value reads completely as a decimal number with "." as decimal
// separator and an optional exponent.
bool IsAllNumeric(const TSampleRows& sample, int column);
// Every value is a 32-bit integer in canonical decimal form (converting it to
// an integer and back gives the same text).
bool IsAllInteger(const TSampleRows& sample, int column);
// As IsAllInteger for 64-bit integers.
bool IsAllInt64(const TSampleRows& sample, int column);
// Every value reads as a floating-point number with the given decimal
// separator (by default the user's locale's) or as a 64-bit integer, and
// has at most MaxExactDoubleDigits significant digits: a double column
// gives every such value back as it was written.
bool IsAllFloat(const TSampleRows& sample, int column);
bool IsAllFloat(const TSampleRows& sample, int column, char decimalSeparator);
// Some value of the column, of any row, is longer than 255 bytes.
bool HasLongValue(const TSampleRows& sample, int column);

// The single-value checks behind the tests.
bool IsDecimalNumberText(std::string_view value, char decimalSeparator);
bool IsCanonicalInt64Text(std::string_view value);
bool IsCanonicalInt32Text(std::string_view value);
bool LooksLikeIdentifier(std::string_view value);

// The most significant decimal digits a double keeps exactly.
inline constexpr int MaxExactDoubleDigits = 15;
// The digits of a number text's mantissa without its leading zeros
// ("-0012.50" has 4).
int SignificantDigits(std::string_view value);

}  // namespace ColumnTypeTests
