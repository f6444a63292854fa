// A logger hands each message, with its level prefix, to its appenders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ULogAppender.h"

class TLogger {
public:
  TLogger() = default;
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // The logger does not own its appenders: whoever creates an appender
  // removes it from every logger it was added to before freeing it.
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);

  void Debug(const std::string& text) { Log(LOG_DEBUG, text); }
  void Info(const std::string& text) { Log(LOG_INFO, text); }
  void Error(const std::string& text) { Log(LOG_ERROR, text); }
  // Hands FormatMessage(level, text) to every appender whose Level <= level.
  void Log(int32_t level, const std::string& text);

  // "[info]\t", "[warn]\t", "[error]\t", "[fatal]\t" for 1..4, "[debug]\t"
  // for 0 and any other level, followed by text.
  static std::string FormatMessage(int32_t level, const std::string& text);

  const std::vector<TLogAppender*>& Appenders() const { return FAppenders; }

private:
  std::vector<TLogAppender*> FAppenders;
};
