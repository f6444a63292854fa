#include "UFileLineCountCache.h"

#include <sys/stat.h>

#include "ConvertFileUtils.h"

namespace {

// The modification time (to the nanosecond) and the size; empty when the
// file cannot be examined.
std::string FileStamp(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" +
         std::to_string(st.st_size);
}

}  // namespace

TCountLineResult TFileLineCountCache::GetLineCount(const std::string& fileName) {
  std::string stamp = FileStamp(fileName);
  {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FEntries.find(fileName);
    if (it != FEntries.end() && !stamp.empty() && it->second.Stamp == stamp) return it->second.Result;
  }
  // Counted outside the lock: counting a large file takes a while.
  TCountLineResult result = CountFileLines(fileName);
  std::lock_guard<std::mutex> guard(FLock);
  FEntries[fileName] = TEntry{result, stamp};
  return result;
}

void TFileLineCountCache::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FEntries.clear();
}

TFileLineCountCache& FileLineCountCache() {
  static TFileLineCountCache cache;
  return cache;
}
