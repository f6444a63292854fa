/*
 * Handles paths as plain strings split at the last '/', and asks the system about the files and
 * directories they name. The per-user lookups start from environment variables, fall back to fixed
 * places under the home directory, and return a trailing '/' so that a name can be appended
 * directly. Existence checks go through stat, so a symbolic link counts as whatever it points to.
 * Nothing is cached between calls, so a changed environment or disk shows at the next one.
 */
#include "UPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>

#include "USysUtils.h"

std::string GetPlatformOSName() {
#if defined(__linux__)
  // Pointer size reflects the build, so a 32-bit program on a 64-bit system reports Linux32.
  return sizeof(void*) == 8 ? "Linux64" : "Linux32";
#else
  return "Unix64";
#endif
}

std::string GetExecutablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "tabulon";
  buf[n] = 0;
  return buf;
}

static std::string HomeDir() {
  const char* h = std::getenv("HOME");
  return (h && *h) ? h : "/tmp";
}

std::string GetUserAppDataDir(const std::string& appName) {
  const char* x = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, since the result would depend on the current directory.
  std::string base = (x && *x == '/') ? std::string(x) : HomeDir() + "/.local/share";
  std::string dir = IncludeTrailingPathDelimiter(base) + appName;
  if (!DirectoryExists(dir)) {
    // mkdir makes one level only, so the base must exist first; the application's own directory is
    // then open to its owner alone.
    ForceDirectories(base, 0755);
    ::mkdir(dir.c_str(), 0700);
  }
  return IncludeTrailingPathDelimiter(dir);
}

std::string GetUserDocumentsDir() {
  const std::string home = HomeDir();
  // ~/.config/user-dirs.dirs holds XDG_DOCUMENTS_DIR="$HOME/Documents"
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string dirsFile = ((cfg && *cfg == '/') ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirsFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    v = StringReplace(v, "$HOME", home);
    // An entry naming a missing directory does not end the search; later lines and then the
    // fallbacks still get their turn.
    if (DirectoryExists(v)) return IncludeTrailingPathDelimiter(v);
  }
  if (DirectoryExists(home + "/Documents")) return home + "/Documents/";
  return IncludeTrailingPathDelimiter(home);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string p(path);
  // An empty path becomes "/", which is why JoinPath handles an empty dir itself.
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string p(path);
  // The size test keeps the root "/" intact.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ExtractFileName(std::string_view path) {
  size_t p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path) {
  size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view path) {
  size_t p = path.rfind('/');
  if (p == std::string_view::npos) return std::string();
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  // "a.tar.gz" gives ".gz"; dots in directory names don't count.
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string dir = ExtractFilePath(path);
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  if (p != std::string::npos) name.resize(p);
  // ext must bring its own dot: "/a.b/c" with ".txt" gives "/a.b/c.txt".
  return dir + name + std::string(ext);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return IncludeTrailingPathDelimiter(dir) + std::string(name);
}

std::string ExpandFileName(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return std::string(path);
  // "." and ".." parts stay unresolved.
  return JoinPath(buf, path);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (DirectoryExists(p)) return true;
  std::string parent = ExtractFileDir(p);
  // Recurses upwards until a parent exists; a failure there surfaces in the mkdir below.
  if (!parent.empty() && parent != p && !DirectoryExists(parent)) ForceDirectories(parent, mode);
  // The second check accepts a directory that another process created meanwhile.
  return ::mkdir(p.c_str(), mode) == 0 || DirectoryExists(p);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void CopyFileReplace(const std::string& src, const std::string& dst) {
  std::ifstream in(src, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + src + "\". " + std::strerror(errno));
  // Opened after the source, so a missing source leaves an existing destination untouched.
  std::ofstream out(dst, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("Cannot create file \"" + dst + "\". " + std::strerror(errno));
  out << in.rdbuf();
  // Pushes out buffered data so that a late write error shows in the test below.
  out.flush();
  if (!out) throw Exception("Cannot write file \"" + dst + "\".");
}
