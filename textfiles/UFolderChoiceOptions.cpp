/*
 * Turns the settings of a folder import into a list of files and moves the converted ones away
 * after the run. LoadFromFile reads the settings and ends in Refresh, which hands them to Scanner
 * and rebuilds ItemNames from what it found. Lookups by name or index use that last scan, so a
 * changed DataFolder, Filter or Recursive needs another Refresh before they agree with it.
 * InsideDataFolder is the shared test behind the conversions between relative and full paths.
 */
#include "UFolderChoiceOptions.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ConvertFileUtils.h"
#include "UFileSourceOptions.h"
#include "UIniFile.h"
#include "ULog.h"
#include "UFileHandle.h"
#include "UPaths.h"

namespace {
// "//sub/y.txt" gives "sub/y.txt"; a text of slashes alone gives an empty one.
std::string WithoutLeadingDelimiters(const std::string& s) {
  const size_t p = s.find_first_not_of('/');
  return p == std::string::npos ? std::string() : s.substr(p);
}


// TargetExists is kept apart from Failed because it gets its own warning; errno is reported for
// Failed.
enum class TMoveResult { Moved, TargetExists, Failed };

// Copies src into a new file dst (never an existing one) with src's mode and
// times, flushed to disk; a partial copy is removed. errno tells why it
// failed.
TMoveResult CopyToNewFile(const std::string& src, const std::string& dst) {
  TFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0) return TMoveResult::Failed;
  // O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling symbolic
  // link, so nothing existing is opened or cut.
  TFd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
  if (out.Get() < 0) return errno == EEXIST ? TMoveResult::TargetExists : TMoveResult::Failed;
  bool ok = CopyAll(in.Get(), out.Get());
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // The times are set after the last write, which would change them again. The data must be on
  // disk and the close must have succeeded before the caller removes the original.
  ok = ok && ::futimens(out.Get(), times) == 0 && ::fsync(out.Get()) == 0 && out.Close();
  if (!ok) {
    // unlink may change errno, and the caller's warning needs the first error.
    const int error = errno;
    ::unlink(dst.c_str());
    errno = error;
    return TMoveResult::Failed;
  }
  return TMoveResult::Moved;
}

// Moves src to dst unless dst exists. Within one file system a rename that
// refuses to replace; across file systems a copy into a new file, then the
// original is removed (and the copy again when that fails).
TMoveResult MoveFileNoReplace(const std::string& src, const std::string& dst) {
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TMoveResult::Moved;
  if (errno == EEXIST) return TMoveResult::TargetExists;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: a hard link refuses an
    // existing target too.
    if (::link(src.c_str(), dst.c_str()) == 0) {
      // Until this unlink both names lead to the same file, so when it fails, dropping dst leaves
      // src as it was.
      if (::unlink(src.c_str()) == 0) return TMoveResult::Moved;
      const int error = errno;
      ::unlink(dst.c_str());
      errno = error;
      return TMoveResult::Failed;
    }
    if (errno == EEXIST) return TMoveResult::TargetExists;
    // These errors mean that no hard link can be made here, while a copy may still work; any other
    // error ends the move.
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return TMoveResult::Failed;
  } else if (errno != EXDEV) {
    return TMoveResult::Failed;
  }
  // Reached when the rename or the link cannot do the job, for instance with EXDEV for two file
  // systems.
  const TMoveResult copied = CopyToNewFile(src, dst);
  if (copied != TMoveResult::Moved) return copied;
  if (::unlink(src.c_str()) == 0) return TMoveResult::Moved;
  const int error = errno;
  ::unlink(dst.c_str());
  errno = error;
  return TMoveResult::Failed;
}
}  // namespace

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DataFolder", DataFolder);
  ini.WriteBool(section, "Recursive", Recursive);
  ini.WriteString(section, "Filter", Filter);
  ini.WriteBool(section, "MoveFiles", MoveFiles);
  ini.WriteString(section, "MoveToFolder", MoveToFolder);
  ini.WriteBool(section, "FileNameAsColumn", FileNameAsColumn);
  ini.UpdateFile();
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  DataFolder = ini.ReadString(section, "DataFolder", "");
  Recursive = ini.ReadBool(section, "Recursive", false);
  Filter = ini.ReadString(section, "Filter", "");
  MoveFiles = ini.ReadBool(section, "MoveFiles", false);
  MoveToFolder = ini.ReadString(section, "MoveToFolder", "");
  FileNameAsColumn = ini.ReadBool(section, "FileNameAsColumn", false);
  if (Filter.empty()) {
    // Older sessions kept the extension alone.
    const std::string ext = ini.ReadString(section, "Ext", "");
    Filter = !ext.empty() && ext != "all" ? "*." + ext : "*.*";
  }
  Refresh();
}

bool TFolderChoiceOptions::Equals(const TDataConvertModel& other) const {
  // The cast gives null for a model of another class, which then counts as not equal.
  const auto* o = dynamic_cast<const TFolderChoiceOptions*>(&other);
  return o && DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive &&
         MoveFiles == o->MoveFiles && MoveToFolder == o->MoveToFolder && FileNameAsColumn == o->FileNameAsColumn;
}

void TFolderChoiceOptions::Refresh() {
  // Copied before Clear empties Notes. Just the previous scan is remembered, so a note that goes
  // away and comes back later is logged again.
  const TStringList reported = Scanner.Notes;
  Scanner.Clear();
  Scanner.SetFolder(DataFolder);
  Scanner.SetFilter(Filter);
  Scanner.SetRecursive(Recursive);
  Scanner.Scan();
  // A session is scanned when it loads and again when it refreshes: each
  // entry is reported once, on the program's log and on the log of a
  // command-line run.
  for (const std::string& note : Scanner.Notes) {
    if (std::find(reported.begin(), reported.end(), note) != reported.end()) continue;
    TLog::GetLogger()->Log(LOG_WARN, note);
    TLog::GetLogger("cmdline")->Log(LOG_WARN, note);
  }
  ItemNames.Clear();
  // Added in the order of Scanner.Files, so a position means the same file in both lists.
  for (const std::string& file : Scanner.Files) ItemNames.Add(GetRelativeName(file));
}

// Compares text alone; links and ".." are not resolved. relative is set only when the result is
// true.
bool TFolderChoiceOptions::InsideDataFolder(const std::string& path, std::string& relative) const {
  if (DataFolder.empty()) return false;
  // The trailing "/" keeps sibling folders out: with DataFolder "/data/in", "/data/in/sub/y.txt"
  // gives "sub/y.txt", but "/data/in2/y.txt" does not start with "/data/in/".
  const std::string root = IncludeTrailingPathDelimiter(DataFolder);
  if (path.compare(0, root.size(), root) == 0) {
    relative = WithoutLeadingDelimiters(path.substr(root.size()));
    return true;
  }
  // The folder itself, written without its trailing "/", counts as inside with an empty relative
  // part.
  if (path == ExcludeTrailingPathDelimiter(DataFolder)) {
    relative.clear();
    return true;
  }
  return false;
}

std::string TFolderChoiceOptions::GetRelativeName(const std::string& path) const {
  std::string relative;
  return InsideDataFolder(path, relative) ? relative : path;
}

std::string TFolderChoiceOptions::GetFullPath(const std::string& name) const {
  std::string relative;
  if (DataFolder.empty() || InsideDataFolder(name, relative)) return name;
  // With DataFolder "/data/in", both "sub/y.txt" and "/sub/y.txt" become "/data/in/sub/y.txt".
  return JoinPath(DataFolder, WithoutLeadingDelimiters(name));
}

void TFolderChoiceOptions::ConfigSourceOptions(TSourceOptions& source, int index) {
  if (auto* fileSource = dynamic_cast<TFileSourceOptions*>(&source)) {
    fileSource->FileNameAsColumn = FileNameAsColumn;
    fileSource->FileNameWithoutExt = FileNameWithoutExt;
  }
  // index must be a position in the last scan, from 0 to GetFileCount() - 1; it is not checked
  // here.
  source.SetDataFile(GetFullPath(Scanner.Files[index]));
}

// Takes a relative name or a full path, since GetFullPath leaves a path inside the folder alone.
// The result fits ConfigSourceOptions until the next scan.
int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
  // File names differ by letter case here: compare exactly.
  const std::string path = GetFullPath(name);
  const auto& files = Scanner.Files.Items();
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i] == path) return static_cast<int>(i);
  return -1;
}

std::string TFolderChoiceOptions::GetItemDisplayName(const std::string& path) const {
  std::string relative;
  // Unlike GetRelativeName, a path outside the folder loses its leading "/" too: "/other/z.csv"
  // shows as "other/z".
  if (!InsideDataFolder(path, relative)) relative = WithoutLeadingDelimiters(path);
  return RemoveFileExt(relative);
}

// A file that cannot be moved gets a warning and the loop goes on with the next.
void TFolderChoiceOptions::MoveProcessedFiles(const TStringList& convertedFiles) {
  if (!MoveFiles) return;
  TLogger* log = TLog::GetLogger("Global");
  for (const std::string& file : convertedFiles) {
    if (MoveToFolder.empty()) {
      log->Log(LOG_WARN, "Cannot move file " + file + ": no folder to move it to is set.");
      continue;
    }
    // Subfolders are not kept in the target: after "a/x.txt" has moved, "b/x.txt" finds its name
    // taken and stays.
    const std::string target = JoinPath(MoveToFolder, ExtractFileName(file));
    const TMoveResult result = MoveFileNoReplace(file, target);
    // Read at once, because building the messages or logging may change errno.
    const int error = errno;
    switch (result) {
      case TMoveResult::Moved:
        log->Debug("Move file " + file + " to " + target);
        break;
      case TMoveResult::TargetExists:
        log->Log(LOG_WARN, "Cannot move file " + file + " to " + target +
                               ": a file of that name is already there. The file stays where it is.");
        break;
      case TMoveResult::Failed:
        log->Log(LOG_WARN, "Cannot move file " + file + " to " + target + ": " + std::strerror(error) +
                               ". The file stays where it is.");
        break;
    }
  }
}
