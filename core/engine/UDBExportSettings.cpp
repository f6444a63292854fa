/*
 * Holds one export flag for the whole process, false until Load or the setter changes it; Load
 * leaves it alone when the config file does not exist.
 */
#include "UDBExportSettings.h"

#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "UPaths.h"

namespace {
bool& Slot() {
  static bool value = false;
  return value;
}
}  // namespace

bool TDBExportSettings::NotCreateEmptyExportFile() { return Slot(); }

void TDBExportSettings::SetNotCreateEmptyExportFile(bool value) { Slot() = value; }

void TDBExportSettings::Load() {
  const std::string file = GetAppDataDir() + "config.ini";
  if (!FileExists(file)) return;
  TIniFile ini(file);
  Slot() = ini.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
}
