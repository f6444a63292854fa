// The command-line runner's first layer: reads the process's parameters as
// name=value pairs and attaches the run's log file to the logger "cmdline".
#pragma once

#include <memory>
#include <string>

#include "UStringList.h"

class TFileLogAppender;
class TLogger;
class TConvertSessionObjectFactory;

class TCmdLineProcessor {
public:
  explicit TCmdLineProcessor(std::vector<std::string> params);
  virtual ~TCmdLineProcessor();
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

  TCmdLineProcessor* SetSessionObjectFactory(TConvertSessionObjectFactory* factory) {
    FSessionObjectFactory = factory;
    return this;
  }

  // ParseParams, then Process. An exception escaping Process is written as
  // an error line on the logger and makes the result false.
  bool Execute();

  // The value of a parameter, names matched without regard to letter case,
  // trimmed of blanks and control characters.
  std::string Param(const std::string& name) const;

  const TStringList& ParamList() const { return FParamList; }
  // False once the run reported an error line (a failed logon, a missing or
  // invalid file, a failed or partly failed item).
  bool Succeeded() const { return FSucceeded; }
  const std::string& LogFile() const { return FLogFile; }
  TLogger* Logger() const { return FLogger; }

protected:
  // The work of the run; false here.
  virtual bool Process() { return false; }
  // False when there are no parameters; otherwise fills ParamList, reads
  // "logfile" and attaches an info-level file appender on it to "cmdline".
  bool ParseParams();

  // Writes text as an error line on the logger (and standard error) and
  // marks the run as not succeeded.
  void LogError(const std::string& text);

  TConvertSessionObjectFactory* FSessionObjectFactory = nullptr;
  bool FSucceeded = true;

private:
  std::vector<std::string> FParams;
  TStringList FParamList;
  std::string FLogFile;
  TLogger* FLogger = nullptr;
  std::unique_ptr<TFileLogAppender> FLogAppender;
};
