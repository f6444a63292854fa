/*
 * Keeps one set of import settings in memory for the whole program and moves it to and from an ini
 * file. Load must run before number parsing is to follow these settings, because it installs the
 * hook that supplies the separator. The setters change memory only; Save makes the values last.
 */
#include "UDBImportSettings.h"

#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UTextHooks.h"

namespace {

const char* const kSection = "DBImport";

struct TValues {
  std::string DefaultFieldType;
  char DecimalSeparator = 0;  // 0 until set: the system's separator
};

TValues& Values() {
  static TValues values;
  return values;
}

}  // namespace

const std::string& TDBImportSettings::DefaultFieldType() { return Values().DefaultFieldType; }

void TDBImportSettings::SetDefaultFieldType(const std::string& value) { Values().DefaultFieldType = value; }

char TDBImportSettings::DecimalSeparator() {
  const char c = Values().DecimalSeparator;
  return c ? c : GetDecimalSeparator();
}

void TDBImportSettings::SetDecimalSeparator(char value) { Values().DecimalSeparator = value; }

std::string TDBImportSettings::FileName() { return GetAppDataDir() + "config.ini"; }

void TDBImportSettings::Load() {
  TValues& v = Values();
  // Defaults are set before the file is read, so a missing file or an empty separator entry leaves
  // them in force.
  v.DecimalSeparator = GetDecimalSeparator();
  v.DefaultFieldType.clear();
  const std::string file = FileName();
  if (FileExists(file)) {
    const TIniFile ini(file, false);
    v.DefaultFieldType = ini.ReadString(kSection, "DefaultFieldType", "");
    const std::string separator = ini.ReadString(kSection, "DecimalSeparator", "");
    if (!separator.empty()) v.DecimalSeparator = separator[0];
  }
  // The hook ignores its argument and asks for the value on each call, so a later
  // SetDecimalSeparator takes effect without reinstalling it.
  TextHooks().DecimalSeparator = [](char) { return TDBImportSettings::DecimalSeparator(); };
}

void TDBImportSettings::Save() {
  const std::string file = FileName();
  if (FileExists(file)) CopyFileReplace(file, file + ".bak");
  TIniFile ini(file, false);
  ini.WriteString(kSection, "DefaultFieldType", DefaultFieldType());
  ini.WriteString(kSection, "DecimalSeparator", std::string(1, DecimalSeparator()));
  ini.UpdateFile();
}
