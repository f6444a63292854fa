// String-list helpers and numbered names that respect a length limit.
#pragma once

#include <string>
#include <string_view>

class TStringList;

// The first maxLength - suffixLength bytes of name (never cutting a UTF-8
// character), "_" and a counter padded with "0" to suffixLength - 1 digits.
// The counter is 1, or n + 1 when the cut-off tail of name is "_" followed by
// the digits of n: ABCDEFGH (8, 3) gives ABCDE_01, ABCDE_01 gives ABCDE_02.
// A counter wider than the padding is not cut.
std::string MakeNumberedName(std::string_view name, int maxLength, int suffixLength);

// Every item replaced by DequoteText(item, quoteChar).
void DequoteStrings(TStringList& list, char quoteChar);
// Deletes items from the end while the last one is blank.
void TrimTrailingEmptyLines(TStringList& list);
// Every item in double quotes, joined by "," ("\"a\",\"b\"").
std::string JoinQuotedNames(const TStringList& list);
// Clears dest, then adds every item of source lower-cased.
void LowerCaseStrings(const TStringList& source, TStringList& dest);
