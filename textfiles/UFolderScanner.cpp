#include "UFolderScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Why path cannot be opened for reading, or empty when it can.
std::string ReadError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "of an unknown kind";
}

struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct TEntry {
  std::string Name;
  int64_t Size = 0;
  // Why a taken file cannot be read; empty when it can.
  std::string Problem;
};

// A line of Notes about the entry Name of a folder.
struct TNote {
  std::string Name;
  std::string Text;
};

std::string Skipped(const std::string& path, const std::string& why) { return "Skipped \"" + path + "\": " + why + "."; }
}  // namespace

void TFolderScanner::SetFolder(const std::string& folder) {
  Folder = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

void TFolderScanner::Clear() {
  Count = 0;
  FirstFile.clear();
  Files.Clear();
  Notes.Clear();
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
  ScanFolder(IncludeTrailingPathDelimiter(Folder), true);
  FVisited.clear();
}

void TFolderScanner::ScanFolder(const std::string& folder, bool top) {
  const std::string shownFolder = ExcludeTrailingPathDelimiter(folder);
  std::vector<TEntry> files;
  std::vector<std::string> folders;
  std::vector<TNote> notes;  // matching entries left out
  {
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
      const int error = errno;
      // A data folder that does not exist simply has no files.
      if (!(top && (error == ENOENT || error == ENOTDIR)))
        Notes.Add("Skipped folder \"" + shownFolder + "\": " + std::strerror(error) + ".");
      return;
    }
    const int fd = ::dirfd(dir.get());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      Notes.Add("Skipped folder \"" + shownFolder + "\": " + std::strerror(error) + ".");
      return;
    }
    if (!FVisited.emplace(st.st_dev, st.st_ino).second) {
      Notes.Add("Skipped folder \"" + shownFolder + "\": it was scanned already (a link leads back to it).");
      return;
    }
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir.get());
      if (!e) {
        const int error = errno;
        if (error != 0)
          Notes.Add("The listing of folder \"" + shownFolder + "\" stopped early: " + std::strerror(error) + ".");
        break;
      }
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // Links are followed: a link to a file is a file.
      if (::fstatat(fd, name.c_str(), &st, 0) != 0) {
        const int error = errno;
        struct stat link {};
        // Gone since it was listed: nothing is there to take.
        if (::fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!Takes(name, Filter)) continue;
        const std::string why = std::strerror(error);
        files.push_back({name, 0, S_ISLNK(link.st_mode) ? "a broken link (" + why + ")" : why});
      } else if (S_ISREG(st.st_mode)) {
        if (Takes(name, Filter))
          files.push_back({name, static_cast<int64_t>(st.st_size), {}});
        else if (name.find("DS_Store") != std::string::npos && MaskMatches(name, Filter))
          notes.push_back({name, Skipped(folder + name, "a folder-metadata file")});
      } else if (S_ISDIR(st.st_mode)) {
        if (Recursive)
          folders.push_back(name);
        else if (Takes(name, Filter))
          notes.push_back({name, Skipped(folder + name, "a folder, and subfolders are not searched")});
      } else if (Takes(name, Filter)) {
        notes.push_back({name, Skipped(folder + name, std::string("not a file but ") + KindOf(st.st_mode))});
      }
    }
  }
  std::sort(files.begin(), files.end(), [](const TEntry& a, const TEntry& b) { return NameBefore(a.Name, b.Name); });
  for (TEntry& file : files) {
    const std::string path = folder + file.Name;
    if (file.Problem.empty()) file.Problem = ReadError(path);
    if (!file.Problem.empty())
      notes.push_back({file.Name, "Cannot read \"" + path + "\": " + file.Problem + "; its item fails."});
    ++Count;
    Files.Add(path);
    // The first file prepares the destination's columns: it must have some.
    if (FirstFile.empty() && file.Size > 0 && file.Problem.empty()) FirstFile = path;
  }
  std::stable_sort(notes.begin(), notes.end(), [](const TNote& a, const TNote& b) { return NameBefore(a.Name, b.Name); });
  for (const TNote& note : notes) Notes.Add(note.Text);
  if (!Recursive) return;
  std::sort(folders.begin(), folders.end(), NameBefore);
  for (const std::string& name : folders) ScanFolder(folder + name + "/", false);
}
