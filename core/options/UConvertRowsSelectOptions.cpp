/*
 * Saves, loads and compares the choice of rows to convert, and tells whether it is a window.
 */
#include "UConvertRowsSelectOptions.h"

#include <cstdint>

#include "UIniFile.h"
#include "USysUtils.h"

// Any text other than "part", including an empty one, counts as no window.
bool TConvertRowsSelectOptions::IsPartRows() const { return SameText(LoadRowsType, "part"); }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
  ini.UpdateFile();
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ReadIntegerKey(ini, section, "LoadRows", 0, 0, INT32_MAX);
  // Fields are assigned one by one, so an error here leaves the two earlier ones already replaced.
  SkipRows = ReadIntegerKey(ini, section, "SkipRows", 0, 0, INT32_MAX);
}

// The type is compared exactly: "Part" and "part" differ here although IsPartRows treats them
// alike.
bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}
