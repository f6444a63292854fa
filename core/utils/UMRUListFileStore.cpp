#include "UMRUListFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "UFileHandle.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// Writes text to fileName through a temporary file and a rename, so a failed
// write leaves the old list in place.
void WriteFileAtomically(const std::string& fileName, const std::string& text) {
  const std::string tmp = fileName + ".tmp" + std::to_string(::getpid());
  mode_t mode = 0644;
  struct stat st;
  if (::stat(fileName.c_str(), &st) == 0) mode = st.st_mode & 07777;
  TFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.Valid()) throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  if (!WriteAll(fd.Get(), text) || !fd.Close() || ::rename(tmp.c_str(), fileName.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(err));
  }
}
}  // namespace

TMRUListFileStore::TMRUListFileStore(std::string fileName, int maxCount)
    : FFileName(std::move(fileName)), FMaxCount(maxCount) {
  if (!FileExists(FFileName)) return;
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + FFileName + "\". " + std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  FItems.SetText(ss.str());
}

void TMRUListFileStore::Add(std::string_view item) {
  if (item.find_first_of("\r\n") != std::string_view::npos)
    throw Exception("Cannot keep an entry with a line break in the list file \"" + FFileName + "\"");
  TStringList items = FItems;
  items.Insert(0, item);
  if (items.Count() > FMaxCount) items.Delete(items.Count() - 1);
  Save(items);
  FItems = std::move(items);
}

void TMRUListFileStore::Delete(int index) {
  TStringList items = FItems;
  items.Delete(index);
  Save(items);
  FItems = std::move(items);
}

bool TMRUListFileStore::Contains(std::string_view item) const {
  for (const std::string& s : FItems)
    if (SameText(s, item)) return true;
  return false;
}

void TMRUListFileStore::Save(const TStringList& items) const { WriteFileAtomically(FFileName, items.Text()); }
