#include "ULogFileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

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
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

std::string GetOSName() { return GetPlatformOSName(); }

char GetDecimalSeparator() {
  static const char sep = [] {
    char c = '.';
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc) {
      const char* r = nl_langinfo_l(RADIXCHAR, loc);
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
