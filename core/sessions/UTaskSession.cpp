/*
 * Handles the file side of a session: its name, a backup of the earlier version, the
 * recent-sessions list and change detection. The base SaveToFile writes no session content, it
 * only prepares the file's surroundings. No edit flag is kept; a change is found by loading a
 * second session from the file and comparing the two.
 */
#include "UTaskSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UAppHooks.h"
#include "ULog.h"
#include "UMRUListFileStore.h"
#include "UFileHandle.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
[[noreturn]] void RaiseErrno(const std::string& what, const std::string& file) {
  throw Exception(what + " \"" + file + "\". " + std::strerror(errno));
}
}  // namespace

void CopyFileKeepingMode(const std::string& src, const std::string& dst) {
  TFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) RaiseErrno("Cannot open file", src);
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) RaiseErrno("Cannot open file", src);
  // Keeps only the nine read, write and execute bits: a st_mode of 0100640 gives 0640.
  const mode_t mode = st.st_mode & 0777;
  TFd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (out.Get() < 0) RaiseErrno("Cannot create file", dst);
  // An older copy keeps its permissions on O_TRUNC: set them before any
  // byte is written.
  if (::fchmod(out.Get(), mode) != 0) RaiseErrno("Cannot create file", dst);
  // The quotes inside the argument complete the message as: Cannot copy file "a" to "b".
  if (!CopyAll(in.Get(), out.Get())) RaiseErrno("Cannot copy file", src + "\" to \"" + dst);
  // A delayed write error may surface only at close, so the descriptor is released and its close
  // result checked here.
  if (::close(out.Release()) != 0) RaiseErrno("Cannot write file", dst);
}

TTaskSession::TTaskSession() : FMRUStore(AppHooks().DefaultMRUStore) {}

TTaskSession::~TTaskSession() = default;

// The backup holds the earlier version only if this runs before new content reaches the file.
void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  struct stat st {};
  if (FileExists(fileName) && stat(fileName.c_str(), &st) == 0 && st.st_size > 0) {
    try {
      CopyFileKeepingMode(fileName, fileName + ".bak");
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("Cannot keep a copy of the session file: ") + e.what());
    }
  }
  RememberFile();
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  RememberFile();
}

void TTaskSession::RememberFile() {
  if (!FMRUStore || FMRUStore->Contains(FileName)) return;
  try {
    FMRUStore->Add(FileName);
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("Cannot remember the session file: ") + e.what());
  }
}

bool TTaskSession::IsModified() const {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> copy = NewEmptyCopy();
  // Nothing is caught here, so a load that throws passes its exception to whoever asked.
  copy->LoadFromFile(FileName);
  return !copy->Equals(*this);
}

std::string TTaskSession::GetCaption() const { return FileName.empty() ? Describe() : FileName; }
