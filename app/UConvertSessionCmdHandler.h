// Runs one session file from the command line, its lines going to the run's
// log file.
#pragma once

#include <string>

class TConvertSessionObjectFactory;

class TConvertSessionCmdHandler {
public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : FFactory(factory) {}
  // Loads the session, makes its outputer and executor, runs it. True when
  // every item succeeded.
  bool Execute(const std::string& sessionFile, const std::string& logFile);

private:
  TConvertSessionObjectFactory* FFactory;
};
