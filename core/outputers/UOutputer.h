// Line output of a run: every line also goes to a log file when one is named.
#pragma once

#include <string>

class TOutputer {
public:
  virtual ~TOutputer() = default;
  virtual void AttachStatus() = 0;
  virtual void Clear() {}
  // One time-stamped line in the log file (opened and closed per line);
  // nothing without a file name.
  virtual void WriteLine(const std::string& text);
  void SetLogFileName(const std::string& name) { FLogFileName = name; }
  const std::string& LogFileName() const { return FLogFileName; }

protected:
  std::string FLogFileName;
};
