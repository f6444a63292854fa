/*
 * Appends time-stamped lines to log files and answers small questions about the user's
 * environment. The per-user folder is derived from the application name held in one shared slot,
 * and the exception log path is derived from that folder. SetApplicationName therefore has to run
 * before those paths are asked for, or they carry the default name.
 */
#include "ULogFileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "UFileHandle.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
std::string& AppNameSlot() {
  static std::string name = "tabulon";
  return name;
}
}  // namespace

const std::string& GetApplicationName() { return AppNameSlot(); }
void SetApplicationName(const std::string& name) { AppNameSlot() = name.empty() ? "tabulon" : name; }

void AppendLogLine(const std::string& fileName, const std::string& text) {
  const std::string line = "[" + FormatDateTime("yyyy-mm-dd hh.nn.ss.zzz", Now()) + "] " + text + "\r\n";
  // O_APPEND puts each write at the current end of the file, so lines added by another process are
  // not overwritten.
  TFd fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd.Valid()) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  // Close is checked as well, because some file systems report a failed write only then.
  if (!WriteAll(fd.Get(), line) || !fd.Close())
    throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

std::string GetOSName() { return GetPlatformOSName(); }

char GetDecimalSeparator() {
  // Evaluated once, at the first call; newlocale reads the user's settings without changing the
  // global locale.
  static const char sep = [] {
    char c = '.';
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc) {
      const char* r = nl_langinfo_l(RADIXCHAR, loc);
      // A separator longer than one byte does not fit a char, so '.' stays.
      if (r && r[0] && !r[1]) c = r[0];
      freelocale(loc);
    }
    return c;
  }();
  return sep;
}

std::string GetAppDataDir(const std::string&) { return GetUserAppDataDir(GetApplicationName()); }

std::string GetDocumentsDir() { return GetUserDocumentsDir(); }

std::string GetExceptionLogFileName(const std::string&) { return GetAppDataDir() + "exception.log"; }
