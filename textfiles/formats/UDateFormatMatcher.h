// Answers the field-mapping grids' two date-format questions: which format to
// propose for a column from the sample rows, and which formats to offer. The
// base proposes nothing; the file and table variants work from a structure
// and its parser.
#pragma once

#include <string>

#include "USampleRows.h"

class TDateFormatParser;
class TStringList;

class TDateFormatMatcher {
public:
  // The parser is not owned; null in a matcher without one.
  explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : FDateFormatParser(parser) {}
  virtual ~TDateFormatMatcher() = default;
  TDateFormatMatcher(const TDateFormatMatcher&) = delete;
  TDateFormatMatcher& operator=(const TDateFormatMatcher&) = delete;

  // [the parser given to the constructor]
  virtual TDateFormatParser* GetDateFormatParser() const;
  // The format of a sample column. [the parser's DetectColumnFormat: the
  // database form, the default format when nothing is recognised]
  virtual std::string DetectColumnFormat(int index, const TSampleRows& rows);
  virtual bool IsEnabled() const { return false; }
  // The column may carry a date format. [false]
  virtual bool AcceptsColumn(const std::string& name) const { return false; }

  // DetectColumnFormat when IsEnabled, AcceptsColumn (name) and there is a
  // parser (tested in this order); otherwise empty.
  std::string MatchColumnFormat(const std::string& name, int index, const TSampleRows& rows);
  // The parser's choice list ("Auto Detect" followed by its database
  // formats), or an empty list without a parser. The list stays the parser's.
  const TStringList& GetFormatChoices() const;

protected:
  TDateFormatParser* FDateFormatParser;
};
