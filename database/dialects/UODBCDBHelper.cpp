/*
 * Leaves a name bare when it can stand so, and quotes it otherwise: "Order_1" passes unchanged,
 * while "1st" and "my name" get double quotes.
 */
#include "UODBCDBHelper.h"

namespace {

bool IsPlainIdentifier(std::string_view s) {
  // Must come before s[0] is read; an empty name therefore gets quoted.
  if (s.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(s[0])) return false;
  for (const char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '$' && c != '#' && c != '@') return false;
  return true;
}

}  // namespace

std::string TODBCDBHelper::QuoteName(std::string_view name) const {
  if (IsPlainIdentifier(name) || IsQuotedWith(name, '"', '"')) return std::string(name);
  return QuoteWith(name, '"', '"');
}
