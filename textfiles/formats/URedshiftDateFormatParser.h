// Date formats and values for Redshift: the same texts and steps as for
// PostgreSQL, in a class of its own.
#pragma once

#include "UPostgresDateFormatParser.h"

class TRedshiftDateFormatParser : public TPostgresDateFormatParser {
protected:
  friend class TDateFormatParser;
  explicit TRedshiftDateFormatParser(const TDateLocaleFacts& facts) : TPostgresDateFormatParser(facts) {}
};
