// An appender that adds each message as one time-stamped line to a file.
#pragma once

#include <string>

#include "ULogAppender.h"

class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}

  // AppendLogLine(FileName, text); nothing when FileName is empty. A line that
  // cannot be written does not stop the caller: the first failure of this
  // appender is reported on standard error, later ones are dropped silently.
  void Append(const std::string& text) override;

  const std::string FileName;

  // True once a write to FileName has failed.
  bool WriteFailed() const { return FWriteFailed; }

private:
  bool FWriteFailed = false;
};
