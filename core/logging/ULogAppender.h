// The base of every log appender: something a logger hands formatted lines to.
#pragma once

#include <cstdint>
#include <string>

// Log levels.
enum : int32_t { LOG_DEBUG = 0, LOG_INFO = 1, LOG_WARN = 2, LOG_ERROR = 3, LOG_FATAL = 4 };

class TLogAppender {
public:
  TLogAppender() = default;
  virtual ~TLogAppender() = default;
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  // Writes one formatted message.
  virtual void Append(const std::string& text) = 0;

  // Set Level and return the appender itself, so that construction and level
  // can be chained.
  TLogAppender* SetDebugLevel() { Level = LOG_DEBUG; return this; }
  TLogAppender* SetInfoLevel() { Level = LOG_INFO; return this; }
  TLogAppender* SetErrorLevel() { Level = LOG_ERROR; return this; }

  // The lowest level this appender receives.
  int32_t Level = 0;
};
