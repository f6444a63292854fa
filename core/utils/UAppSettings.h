// The program's settings: the keys of conf.ini [App], read once into one
// typed object and checked as they are read.
//
// Every setting is stated once, in AppSettingDefs(): its key, its kind, its
// default, its allowed range and what it does (the README's table of settings
// is checked against it). A value that is not of its kind (not a whole
// number, not a boolean) or lies outside its range gives a warning line that
// names the key, the value and what is used instead (the default); a missing
// or empty key gives the default silently.
//
// Booleans are written "-1" / "0" and read by one rule (StrToBoolDef): "-1",
// "1" or any other non-zero number and "True" are true, "0" and "False"
// false.
//
// The file is read at the first use and again only after the program wrote a
// key (WriteAppConfig) or when the per-user folder changed; the stored format
// (plain text values in [App]) is unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TAppSettingKind { Boolean, Count, Text };

class TAppSettings;

// One setting of conf.ini [App].
struct TAppSettingDef {
  std::string_view Key;
  TAppSettingKind Kind;
  std::string_view Default;  // as stored ("-1"/"0" for booleans)
  int64_t Min = 0, Max = 0;  // a count's range
  std::string_view Meaning;  // one line for the README
  // Where the value lives in TAppSettings (the one of its kind).
  bool TAppSettings::*Flag = nullptr;
  int64_t TAppSettings::*Number = nullptr;
  std::string TAppSettings::*Text = nullptr;
};

class TAppSettings {
public:
  // Every field starts at its default (AppSettingDefs).
  TAppSettings();

  // The main window opens the start-task dialog at launch.
  bool ShowTaskListOnLaunch = false;
  // No reminder of a newer version.
  bool NotNotifyUpdate = false;
  // "yyyymmdd" of the last update check.
  std::string CheckUpdateDate;
  std::string LastOpenFolder;
  // The field editors' font.
  std::string Font;
  // The update and error-report service; empty for none.
  std::string ServiceUrl;
  // Seconds a MySQL command waits for the server's reply / to send its
  // request (0 = no limit).
  int64_t ReadTimeout = 0;
  int64_t WriteTimeout = 0;
  // Server sessions that write batches side by side.
  int64_t WriteSessions = 0;
  // MiB the rows held in batches may take across all sessions.
  int64_t WriteBufferMB = 0;
  // Seconds a URL download may take in all (0 = no limit).
  int64_t DownloadTimeLimit = 0;

  // The settings of the file: a key missing or empty gives the default; a
  // value that does not fit gives the default and a line in warnings.
  static TAppSettings Read(const std::string& fileName, std::vector<std::string>& warnings);
  // The program's settings from conf.ini, read at the first call (its
  // warnings then go to the "Global" and "cmdline" logs) and kept.
  static TAppSettings Current();
  // Forgets the kept settings: the next Current reads the file again.
  static void Invalidate();
};

// Every setting, in the order of the README's table.
const std::vector<TAppSettingDef>& AppSettingDefs();
// The definition of key (letter case ignored); null for an unknown key.
const TAppSettingDef* FindAppSettingDef(std::string_view key);
