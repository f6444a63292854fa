#include "UFileLogAppender.h"

#include <cstdio>

#include "ULogFileUtils.h"
#include "USysUtils.h"

void TFileLogAppender::Append(const std::string& text) {
  if (FileName.empty()) return;
  try {
    AppendLogLine(FileName, text);
  } catch (const std::exception& e) {
    // Losing a log line must not abort a run that is writing rows.
    if (!FWriteFailed) std::fprintf(stderr, "Log write failed: %s\n", e.what());
    FWriteFailed = true;
  }
}
