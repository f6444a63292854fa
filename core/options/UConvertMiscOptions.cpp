/*
 * Saves, loads and compares a run's error limit and log path.
 */
#include "UConvertMiscOptions.h"

#include <cstdint>

#include "UIniFile.h"

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  // A saved 0 loads as 0; the default of 50 applies only when the key is missing or blank.
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
  ini.UpdateFile();
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  // 0 and below mean no limit; the stored form is 32-bit.
  ErrorsToAllow = ReadIntegerKey(ini, section, "ErrorsToAllow", DefaultErrorsToAllow, INT32_MIN, INT32_MAX);
  // Read after the number, so a bad "ErrorsToAllow" raises with both fields still unchanged.
  LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o && LogFile == o->LogFile && ErrorsToAllow == o->ErrorsToAllow;
}
