// The export setting of "config.ini" section [DBExport].
#pragma once

class TDBExportSettings {
public:
  TDBExportSettings() = delete;
  // "NotCreateEmptyExportFile": an item whose reader reports 0 records is
  // skipped. Read once from the per-user "config.ini" (default false).
  static bool NotCreateEmptyExportFile();
  static void SetNotCreateEmptyExportFile(bool value);
  // Reads the per-user "config.ini" when it exists.
  static void Load();
};
