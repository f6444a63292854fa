/*
 * Passes date-format questions about a column to the parser that GetDateFormatParser returns, and
 * answers with an empty text or list when there is none.
 */
#include "UDateFormatMatcher.h"

#include "UDateFormatParser.h"
#include "UStringList.h"

TDateFormatParser* TDateFormatMatcher::GetDateFormatParser() const { return FDateFormatParser; }

std::string TDateFormatMatcher::DetectColumnFormat(int index, const TSampleRows& rows) {
  TDateFormatParser* parser = GetDateFormatParser();
  return parser ? parser->DetectColumnFormat(rows, index) : std::string();
}

std::string TDateFormatMatcher::MatchColumnFormat(const std::string& name, int index, const TSampleRows& rows) {
  if (IsEnabled() && AcceptsColumn(name) && GetDateFormatParser()) return DetectColumnFormat(index, rows);
  return {};
}

const TStringList& TDateFormatMatcher::GetFormatChoices() const {
  // Static, so the reference returned without a parser stays valid after the call.
  static const TStringList empty;
  const TDateFormatParser* parser = GetDateFormatParser();
  return parser ? parser->FormatChoices() : empty;
}
