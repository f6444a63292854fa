// The program-wide registry of named loggers. "Global" is the default logger
// of the whole program, "cmdline" the logger of a command-line run.
#pragma once

#include <string>

#include "ULogger.h"

class TLog {
public:
  TLog() = delete;
  // GetLogger("Global").
  static TLogger* GetLogger();
  // The logger registered under name (letter case ignored); a new logger
  // without appenders is registered and returned when there is none.
  // Loggers live until the end of the program.
  static TLogger* GetLogger(const std::string& name);

  // Creates the registry (it is also created on first use).
  static void Init();
  // Frees every registered logger; called once at the end of the program.
  static void Done();
};
