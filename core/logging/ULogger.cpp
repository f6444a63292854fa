/*
 * Formats a message once and passes the same line to the appenders in the order they were added,
 * leaving out those whose Level is above the message's level.
 */
#include "ULogger.h"

#include <algorithm>

void TLogger::AddAppender(TLogAppender* appender) {
  if (appender) FAppenders.push_back(appender);
}

// Removes one entry per call, so an appender added twice must be removed twice; an unknown one is
// ignored.
void TLogger::RemoveAppender(TLogAppender* appender) {
  auto it = std::find(FAppenders.begin(), FAppenders.end(), appender);
  if (it != FAppenders.end()) FAppenders.erase(it);
}

void TLogger::Log(int32_t level, const std::string& text) {
  // Saves the formatting when nobody listens.
  if (FAppenders.empty()) return;
  const std::string line = FormatMessage(level, text);
  // By index: an appender may detach itself while writing.
  for (size_t i = 0; i < FAppenders.size(); ++i) {
    TLogAppender* a = FAppenders[i];
    if (level >= a->Level) a->Append(line);
  }
}

std::string TLogger::FormatMessage(int32_t level, const std::string& text) {
  const char* prefix;
  switch (level) {
    case LOG_INFO: prefix = "[info]\t"; break;
    case LOG_WARN: prefix = "[warn]\t"; break;
    case LOG_ERROR: prefix = "[error]\t"; break;
    case LOG_FATAL: prefix = "[fatal]\t"; break;
    default: prefix = "[debug]\t"; break;
  }
  return prefix + text;
}
