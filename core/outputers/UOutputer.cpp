/*
 * Passes lines to the log file; an empty FLogFileName switches this off.
 */
#include "UOutputer.h"

#include "ULogFileUtils.h"

void TOutputer::WriteLine(const std::string& text) {
  if (!FLogFileName.empty()) AppendLogLine(FLogFileName, text);
}
