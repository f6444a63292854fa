#include "UFolderScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "UPaths.h"

namespace {
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameChar(char a, char b, bool ignoreCase) { return ignoreCase ? Upper(a) == Upper(b) : a == b; }

// The length of the UTF-8 character starting at s[i] (a stray continuation
// byte counts as one character).
size_t CharLength(std::string_view s, size_t i) {
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// "*" matches any run of characters, "?" exactly one; everything else
// matches itself. Backtracks only to the last "*", so the cost stays linear
// in practice.
bool WildMatch(std::string_view s, std::string_view p, bool ignoreCase) {
  size_t si = 0, pi = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && p[pi] == '?') {
      ++pi;
      si += CharLength(s, si);
    } else if (pi < p.size() && SameChar(p[pi], s[si], ignoreCase)) {
      ++pi;
      ++si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      starS += CharLength(s, starS);
      si = starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool MaskMatches(std::string_view name, std::string_view mask) {
  if (WildMatch(name, mask, true)) return true;
  // "x.*" also stands for "x" without any extension.
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
         WildMatch(name, mask.substr(0, mask.size() - 2), true);
}

// Letters compared as upper case, then byte order.
bool NameBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(Upper(a[i]));
    const auto y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool CanRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct TEntry {
  std::string Name;
  int64_t Size = 0;
};
}  // namespace

void TFolderScanner::SetFolder(const std::string& folder) {
  Folder = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

void TFolderScanner::Clear() {
  Count = 0;
  FirstFile.clear();
  Files.Clear();
}

bool TFolderScanner::Takes(std::string_view name, std::string_view mask) {
  if (name.find("DS_Store") != std::string_view::npos) return false;
  if (!MaskMatches(name, mask)) return false;
  // The mask's own extension must match the file's exactly: a bare mask
  // match would also take "A.TXT" for "*.txt".
  const std::string maskExt = ExtractFileExt(mask);
  if (maskExt.empty() || maskExt == ".*") return true;
  return WildMatch(ExtractFileExt(name), maskExt, false);
}

void TFolderScanner::Scan() {
  FVisited.clear();
  if (Folder.empty()) return;
  ScanFolder(IncludeTrailingPathDelimiter(Folder));
  FVisited.clear();
}

void TFolderScanner::ScanFolder(const std::string& folder) {
  std::vector<TEntry> files;
  std::vector<std::string> folders;
  {
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;
    const int fd = ::dirfd(dir.get());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !FVisited.emplace(st.st_dev, st.st_ino).second) return;
    while (const dirent* e = ::readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // Links are followed: a link to a file is a file, a broken link is
      // nothing.
      if (::fstatat(fd, name.c_str(), &st, 0) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        if (Takes(name, Filter)) files.push_back({name, static_cast<int64_t>(st.st_size)});
      } else if (S_ISDIR(st.st_mode)) {
        folders.push_back(name);
      }
    }
  }
  std::sort(files.begin(), files.end(), [](const TEntry& a, const TEntry& b) { return NameBefore(a.Name, b.Name); });
  for (const TEntry& file : files) {
    const std::string path = folder + file.Name;
    ++Count;
    Files.Add(path);
    // The first file prepares the destination's columns: it must have some.
    if (FirstFile.empty() && file.Size > 0 && CanRead(path)) FirstFile = path;
  }
  if (!Recursive) return;
  std::sort(folders.begin(), folders.end(), NameBefore);
  for (const std::string& name : folders) ScanFolder(folder + name + "/");
}
