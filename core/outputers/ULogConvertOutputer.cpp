/*
 * Builds the closing log lines of one item from the final counters of its status.
 */
#include "ULogConvertOutputer.h"

#include "UTimeUtils.h"

void TLogConvertOutputer::HandleFinish(TConvertStatus& s) {
  if (!s.SourceDescription.empty() && !s.DestDescription.empty()) {
    WriteLine(s.SourceDescription);
    WriteLine(s.DestDescription);
  }
  std::string line = std::to_string(s.ConvertedRows) + " records" + "    Elapsed: " +
                     FormatElapsedTime(s.GetElapsed(), true);
  if (s.ErrorRows > 0) line += ".  " + std::to_string(s.ErrorRows) + " rows can not convert.";
  // The separator depends on whether the error part came before: "  " after it, ".  " directly
  // after the elapsed time.
  if (s.PerhapsCommittedRows > 0)
    line += (s.ErrorRows > 0 ? "  " : ".  ") + std::to_string(s.PerhapsCommittedRows) + " rows perhaps committed.";
  WriteLine(line);
}
