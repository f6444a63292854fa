// The per-user settings file "conf.ini" (section [App]), the tolerant INI
// boolean reader and the program-wide regular-expression engine.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "URegex.h"

class TIniFile;
class TStringList;

// The section of conf.ini that holds every key.
inline constexpr std::string_view AppConfigSection = "App";

// The keys of conf.ini [App].
namespace AppConfigKeys {
inline constexpr std::string_view ShowTaskListOnLaunch = "ShowTaskListOnLaunch";  // "-1"/"0", default true
inline constexpr std::string_view NotNotifyUpdate = "NotNotifyUpdate";            // "-1"/"0", missing = false
inline constexpr std::string_view CheckUpdateDate = "CheckUpdateDate";            // "yyyymmdd"
inline constexpr std::string_view LastOpenFolder = "LastOpenFolder";
inline constexpr std::string_view Font = "Font";
// Seconds a MySQL command waits for the server's reply / for the server to
// take the request before it fails (0 = no limit); missing, empty or not a
// count: the connection's default (300).
inline constexpr std::string_view ReadTimeout = "ReadTimeout";
inline constexpr std::string_view WriteTimeout = "WriteTimeout";
// Server sessions that write batches side by side, 1..16 (default 3).
inline constexpr std::string_view WriteSessions = "WriteSessions";
// Bytes (in MiB) the rows held in batches and load portions may take across
// every session (default 64).
inline constexpr std::string_view WriteBufferMB = "WriteBufferMB";
// Seconds a URL download may take in all before it fails (0 = no limit);
// missing, empty or not a count: 6 hours.
inline constexpr std::string_view DownloadTimeLimit = "DownloadTimeLimit";
}  // namespace AppConfigKeys

// The per-user application folder + "conf.ini".
std::string GetAppConfigFileName();
// The raw text of key name in [App]; empty when the file or the key is
// missing. Every call opens the file afresh.
std::string ReadAppConfig(std::string_view name);
// Writes value as the text of key name in [App], creating the file (and the
// per-user folder) when missing; the file is written before the call
// returns. File-system errors raise Exception.
void WriteAppConfig(std::string_view name, std::string_view value);

// Booleans of conf.ini: written "-1"/"0" (BoolToStr), read with StrToBoolDef.
bool ReadAppConfigBool(std::string_view name, bool def);
void WriteAppConfigBool(std::string_view name, bool value);

// "LastOpenFolder" when that folder exists, otherwise the user's documents
// folder with a trailing "/".
std::string GetLastOpenFolder();
void SetLastOpenFolder(std::string_view folder);

// The tolerant INI boolean: true when the value begins with "1"; otherwise
// the value's text through StrToBoolDef with def ("True", "-1", "2" are true,
// "False", "0" false, a missing key or unreadable text gives def).
bool ReadIniBool(const TIniFile& ini, std::string_view section, std::string_view name, bool def);

// The program-wide regular-expression engine. It keeps the last expression
// (compiled expressions are cached) and the text and groups of the last match
// between calls. Only the three helpers below use it; each sets the
// expression and runs the match itself.
class TRegexEngine {
public:
  // Makes pattern the current expression; raises Exception when it does not
  // compile (the current expression is then unchanged).
  const TRegex& SetExpression(std::string_view pattern);
  // Searches a copy of text for the first match of the current expression.
  bool Exec(std::string_view text);
  // Searches the same text again behind the last match (one character
  // further after an empty match); false when there is none.
  bool ExecNext();
  // Group i of the last match as text (i = 0 is the whole match); empty when
  // the group did not take part or does not exist.
  std::string Group(int i) const;
  const std::vector<TRegexGroup>& Groups() const { return FGroups; }
  int GroupCount() const { return FCurrent ? FCurrent->GroupCount() : 0; }

private:
  bool ExecFrom(int64_t start);

  static constexpr size_t MaxCached = 64;
  std::unordered_map<std::string, std::unique_ptr<TRegex>> FCache;
  const TRegex* FCurrent = nullptr;
  std::string FSubject;
  std::vector<TRegexGroup> FGroups;
};

// The shared engine, created on first use (start-up touches it before it
// builds the application object) and freed when the program ends. Each
// thread gets its own, so a helper running on another thread can never
// disturb a match in progress; the program itself matches on one thread.
TRegexEngine& GetRegexEngine();

// Empty when text is empty or pattern does not match; otherwise the whole
// first match.
std::string RegexMatch(std::string_view text, std::string_view pattern);
// Clears list; for a non-empty text adds group 1 of every match in order
// (an empty item when the group did not take part).
void RegexMatchGroups(std::string_view text, std::string_view pattern, TStringList& list);
// Clears list; for a non-empty text that matches adds groups 1..n of the
// first match, n being the expression's number of groups.
void RegexSubMatches(std::string_view text, std::string_view pattern, TStringList& list);
