/*
 * Turns conf.ini into one typed TAppSettings object, driven by a table that ties each key to its
 * default, range and member. The constructor fills the members from the table's defaults, and Read
 * lays the file's fitting values over them, collecting a warning for each one that does not fit.
 * Current keeps the result in a cache guarded by a mutex, together with the file name it came
 * from. Invalidate only marks that cache as stale, so the next Current does the reading.
 */
#include "UAppSettings.h"

#include <mutex>
#include <optional>

#include "UAppConfig.h"
#include "UIniFile.h"
#include "ULog.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UUniConnection.h"

namespace {

using K = TAppSettingKind;

// A year: the longest time a download may be given.
constexpr int64_t kMaxSeconds = 365LL * 24 * 60 * 60;
// The longest wait a MySQL connection holds (its client library counts the
// wait in milliseconds in 32 bits).
constexpr int64_t kMaxWaitSeconds = TUniTimeouts::kMaxSeconds;

}  // namespace

// Kind and member pointer must agree: Boolean with Flag, Count with Number, Text with Text.
// ParseNumber goes by Kind but Read stores through whichever pointer is set. The range is looked
// at for counts only.
const std::vector<TAppSettingDef>& AppSettingDefs() {
  static const std::vector<TAppSettingDef> defs = {
      {"ShowTaskListOnLaunch", K::Boolean, "-1", 0, 0, "the main window opens the start-task dialog",
       &TAppSettings::ShowTaskListOnLaunch, nullptr, nullptr},
      {"NotNotifyUpdate", K::Boolean, "0", 0, 0, "no reminder of a newer version", &TAppSettings::NotNotifyUpdate,
       nullptr, nullptr},
      {"CheckUpdateDate", K::Text, "", 0, 0, "the day of the last update check (yyyymmdd)", nullptr, nullptr, &TAppSettings::CheckUpdateDate},
      {"LastOpenFolder", K::Text, "", 0, 0, "the folder the open-file page starts in", nullptr, nullptr, &TAppSettings::LastOpenFolder},
      {"Font", K::Text, "", 0, 0, "the field editors' font", nullptr, nullptr, &TAppSettings::Font},
      {"ServiceUrl", K::Text, "", 0, 0, "the update and error-report service; empty for none", nullptr, nullptr, &TAppSettings::ServiceUrl},
      {"ReadTimeout", K::Count, "300", 0, kMaxWaitSeconds,
       "seconds a MySQL command waits for the server's answer (0 for no limit)", nullptr, &TAppSettings::ReadTimeout, nullptr},
      {"WriteTimeout", K::Count, "300", 0, kMaxWaitSeconds,
       "seconds a MySQL command waits to send its request (0 for no limit)", nullptr, &TAppSettings::WriteTimeout, nullptr},
      {"WriteSessions", K::Count, "3", 1, 16, "server sessions that write batches side by side",
       nullptr, &TAppSettings::WriteSessions, nullptr},
      {"WriteBufferMB", K::Count, "64", 1, 65536, "MiB the rows held in batches take at most",
       nullptr, &TAppSettings::WriteBufferMB, nullptr},
      {"DownloadTimeLimit", K::Count, "21600", 0, kMaxSeconds,
       "seconds a URL download may take in all (0 for no limit)", nullptr, &TAppSettings::DownloadTimeLimit, nullptr},
  };
  return defs;
}

const TAppSettingDef* FindAppSettingDef(std::string_view key) {
  for (const TAppSettingDef& def : AppSettingDefs())
    if (SameText(def.Key, key)) return &def;
  return nullptr;
}

namespace {


// The value of text for def; empty when it does not fit (why says how).
std::optional<int64_t> ParseNumber(const TAppSettingDef& def, const std::string& text, std::string& why) {
  if (def.Kind == K::Boolean) {
    // One rule for every boolean: the text-to-boolean conversion.
    if (StrToBoolDef(text, false) != StrToBoolDef(text, true)) {
      // Readable text converts to the same value whatever the default; two different results mean
      // that each call fell back to its own default.
      why = "is not a boolean (-1 or 0)";
      return std::nullopt;
    }
    return StrToBoolDef(text, false) ? 1 : 0;
  }
  int64_t n = 0;
  if (!TryStrToInt64(text, n)) {
    why = "is not a whole number";
    return std::nullopt;
  }
  // Both ends are allowed. For WriteSessions (1 to 16) "16" passes, while "17" is refused and the
  // setting stays 3.
  if (n < def.Min || n > def.Max) {
    why = "is not between " + IntToStr(def.Min) + " and " + IntToStr(def.Max);
    return std::nullopt;
  }
  return n;
}

// Lock guards the other members. Settings may be used only while Valid is true and FileName is
// still the current file.
struct TCache {
  std::mutex Lock;
  bool Valid = false;
  std::string FileName;
  TAppSettings Settings;
};

TCache& Cache() {
  static TCache cache;
  return cache;
}

}  // namespace

// Defaults are converted here without a range check or warning, so a default in the table must
// itself be of its kind and within its range.
TAppSettings::TAppSettings() {
  for (const TAppSettingDef& def : AppSettingDefs()) {
    if (def.Flag) this->*def.Flag = StrToBoolDef(def.Default, false);
    if (def.Number) this->*def.Number = StrToInt64Def(def.Default, 0);
    if (def.Text) this->*def.Text = std::string(def.Default);
  }
}

TAppSettings TAppSettings::Read(const std::string& fileName, std::vector<std::string>& warnings) {
  TAppSettings settings;
  if (!FileExists(fileName)) return settings;
  const TIniFile ini(fileName);
  for (const TAppSettingDef& def : AppSettingDefs()) {
    const std::string raw = ini.ReadString(AppConfigSection, def.Key, "");
    // Text is taken as it stands, neither trimmed nor checked, and never gives a warning.
    if (def.Text) {
      settings.*def.Text = raw;
      continue;
    }
    const std::string text = Trim(raw);
    // A value of blanks only counts as missing; the default set by the constructor stays.
    if (text.empty()) continue;
    std::string why;
    // Tests whether there is a number, not whether it is non-zero: "0" for ReadTimeout is a valid
    // value and is stored.
    if (const std::optional<int64_t> n = ParseNumber(def, text, why)) {
      if (def.Flag) settings.*def.Flag = *n != 0;
      if (def.Number) settings.*def.Number = *n;
    } else {
      warnings.push_back("Warning: \"" + std::string(def.Key) + "\" in conf.ini is \"" + raw + "\", which " + why +
                         ": " + std::string(def.Default) + " is used instead.");
    }
  }
  return settings;
}

TAppSettings TAppSettings::Current() {
  TCache& cache = Cache();
  // Held during the file read and the logging too. The mutex is not recursive, so nothing called
  // from here may call Current or Invalidate.
  const std::lock_guard<std::mutex> guard(cache.Lock);
  const std::string fileName = GetAppConfigFileName();
  if (!cache.Valid || cache.FileName != fileName) {
    std::vector<std::string> warnings;
    // If Read raises, settings, name and flag are all still as before, and the next call tries
    // again.
    cache.Settings = Read(fileName, warnings);
    cache.FileName = fileName;
    cache.Valid = true;
    // Runs only after a fresh read, so a bad value is not logged again at each call.
    for (const std::string& w : warnings) {
      TLog::GetLogger()->Info(w);
      TLog::GetLogger("cmdline")->Info(w);
    }
  }
  // The copy is made while the lock is held; a caller's copy does not change when the settings are
  // read again.
  return cache.Settings;
}

void TAppSettings::Invalidate() {
  TCache& cache = Cache();
  const std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Valid = false;
}
