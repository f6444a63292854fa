#include "UConvertRowsSelectOptions.h"

#include "UIniFile.h"
#include "USysUtils.h"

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
  LoadRows = ini.ReadInteger(section, "LoadRows", 0);
  SkipRows = ini.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}
