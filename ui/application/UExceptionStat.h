// The error memory log of an interface run: a 1024-character error-level
// memory appender on "Global" that tells whether an error was logged since it
// was last cleared; a finished conversion run opens the error report then.
#pragma once

#include <string>

class TExceptionStat {
public:
  TExceptionStat() = delete;
  // Creates the appender and attaches it to "Global" (once).
  static void Init();
  // Detaches and frees it.
  static void Done();
  // The appender holds text.
  static bool HasError();
  static void Clear();
  // When HasError: opens the error report with text, then clears.
  static void ShowReportIfError(const std::string& text);
};
