// The program-wide debug memory log (every debug line of "Global", kept for
// the error report and the log viewer) and the list of logged items.
#pragma once

#include <string>

class TDebugHelper {
public:
  TDebugHelper() = delete;
  // Creates the debug memory log (debug level, 524288 characters) on
  // "Global" and the list of logged items; runs once, also on first use.
  static void Init();
  // Detaches and frees the debug memory log and frees the list.
  static void Done();

  static void GetLogText(std::string& text);
  static std::string GetLogText();
  // Clears the debug memory log and the list of logged items.
  static void Clear();
  static void AddLoggedItem(const std::string& text);
  // True when the list holds text, letter case ignored.
  static bool IsItemLogged(const std::string& text);
};
