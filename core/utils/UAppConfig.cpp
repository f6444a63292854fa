/*
 * Reads and writes single keys of conf.ini and runs regular expressions for three text helpers.
 * ReadAppConfig and WriteAppConfig open the file themselves, while GetLastOpenFolder takes its
 * value from the settings kept by TAppSettings, which a write invalidates. The helpers share one
 * engine per thread and keep to a fixed order: SetExpression, then Exec, then Group or ExecNext,
 * since each step works on state the one before left.
 */
#include "UAppConfig.h"

#include "UAppSettings.h"
#include "UIniFile.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UStringList.h"
#include "USysUtils.h"

std::string GetAppConfigFileName() { return GetAppDataDir() + "conf.ini"; }

std::string ReadAppConfig(std::string_view name) {
  const TIniFile ini(GetAppConfigFileName());
  return ini.ReadString(AppConfigSection, name, "");
}

void WriteAppConfig(std::string_view name, std::string_view value) {
  TIniFile ini(GetAppConfigFileName());
  // Must come before the invalidation; in the other order, a Current call on another thread could
  // keep the old text as valid.
  ini.WriteString(AppConfigSection, name, value);
  // The program's settings are read again at their next use.
  TAppSettings::Invalidate();
}

bool ReadAppConfigBool(std::string_view name, bool def) {
  // The one rule of every boolean of conf.ini (TAppSettings reads them so).
  return StrToBoolDef(Trim(ReadAppConfig(name)), def);
}

void WriteAppConfigBool(std::string_view name, bool value) { WriteAppConfig(name, BoolToStr(value)); }

std::string GetLastOpenFolder() {
  const std::string folder = TAppSettings::Current().LastOpenFolder;
  if (!folder.empty() && DirectoryExists(folder)) return folder;
  return IncludeTrailingPathDelimiter(GetDocumentsDir());
}

void SetLastOpenFolder(std::string_view folder) { WriteAppConfig(AppConfigKeys::LastOpenFolder, folder); }

bool ReadIniBool(const TIniFile& ini, std::string_view section, std::string_view name, bool def) {
  if (ini.ReadBool(section, name, def)) return true;
  return StrToBoolDef(ini.ReadString(section, name, ""), def);
}

// ---------------------------------------------------------------------------
// The shared regular-expression engine

const TRegex& TRegexEngine::SetExpression(std::string_view pattern) {
  if (FCurrent && FCurrent->Pattern() == pattern) return *FCurrent;
  auto it = FCache.find(std::string(pattern));
  if (it == FCache.end()) {
    auto compiled = std::make_unique<TRegex>(pattern);  // raises before the cache changes
    // A full cache is emptied as a whole: the 65th distinct pattern drops the 64 others. FCurrent
    // points into the cache, so it is reset with it; compiled is still held outside and survives.
    if (FCache.size() >= MaxCached) {
      FCache.clear();
      FCurrent = nullptr;
    }
    it = FCache.emplace(std::string(pattern), std::move(compiled)).first;
  }
  FCurrent = it->second.get();
  // Without groups ExecNext returns false, so a new expression cannot continue the old one's
  // match.
  FGroups.clear();
  return *FCurrent;
}

bool TRegexEngine::Exec(std::string_view text) {
  if (!FCurrent) throw Exception("TRegexEngine.Exec: no expression set");
  // Groups are offsets into this copy, so Group and ExecNext work after the caller's text is gone.
  FSubject.assign(text);
  return ExecFrom(0);
}

bool TRegexEngine::ExecNext() {
  if (!FCurrent || FGroups.empty()) return false;
  const TRegexGroup whole = FGroups[0];
  int64_t next = whole.Start + whole.Length;
  if (whole.Length == 0) {
    // Step over one whole UTF-8 character so that the search ends.
    ++next;
    // Skips continuation bytes: an empty match at 4 before a two-byte character goes on at 6.
    while (next < static_cast<int64_t>(FSubject.size()) &&
           (static_cast<unsigned char>(FSubject[static_cast<size_t>(next)]) & 0xC0) == 0x80)
      ++next;
  }
  // Only an empty match at the very end gets here; next equal to the size is still searched.
  if (next > static_cast<int64_t>(FSubject.size())) {
    FGroups.clear();
    return false;
  }
  return ExecFrom(next);
}

bool TRegexEngine::ExecFrom(int64_t start) { return FCurrent->Match(FSubject, FGroups, start); }

std::string TRegexEngine::Group(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= FGroups.size() || !FGroups[static_cast<size_t>(i)].Matched())
    return std::string();
  const TRegexGroup& g = FGroups[static_cast<size_t>(i)];
  return FSubject.substr(static_cast<size_t>(g.Start), static_cast<size_t>(g.Length));
}

TRegexEngine& GetRegexEngine() {
  thread_local TRegexEngine engine;
  return engine;
}

std::string RegexMatch(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::string();
  TRegexEngine& engine = GetRegexEngine();
  engine.SetExpression(pattern);
  return engine.Exec(text) ? engine.Group(0) : std::string();
}

void RegexMatchGroups(std::string_view text, std::string_view pattern, TStringList& list) {
  // Cleared before text is read, so text must not be a view of an item of list.
  list.Clear();
  if (text.empty()) return;
  TRegexEngine& engine = GetRegexEngine();
  engine.SetExpression(pattern);
  for (bool found = engine.Exec(text); found; found = engine.ExecNext()) list.Add(engine.Group(1));
}

void RegexSubMatches(std::string_view text, std::string_view pattern, TStringList& list) {
  list.Clear();
  if (text.empty()) return;
  TRegexEngine& engine = GetRegexEngine();
  engine.SetExpression(pattern);
  if (!engine.Exec(text)) return;
  // Groups that took no part add empty items, so item i - 1 is always group i.
  for (int i = 1; i <= engine.GroupCount(); ++i) list.Add(engine.Group(i));
}
