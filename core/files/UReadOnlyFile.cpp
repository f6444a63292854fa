/*
 * Opens a file once and keeps its descriptor until destruction. Size, time and bytes are asked of
 * that descriptor, not of the path, so they concern the same file even after a rename. ReadExactly
 * rests on ReadAt, which loops over pread.
 */
#include "UReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "USysUtils.h"

TReadOnlyFile::TReadOnlyFile(const std::string& fileName) : FFileName(fileName) {
  // A signal can interrupt open, so EINTR means try again.
  do {
    FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  } while (FFd < 0 && errno == EINTR);
  if (FFd < 0) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  struct stat st;
  // Opening a directory with O_RDONLY succeeds, so it is refused here. The descriptor is closed by
  // hand because a throwing constructor runs no destructor.
  if (::fstat(FFd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FFd);
    FFd = -1;
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  }
}

TReadOnlyFile::~TReadOnlyFile() {
  if (FFd >= 0) ::close(FFd);
}

int64_t TReadOnlyFile::Size() const {
  struct stat st;
  if (::fstat(FFd, &st) != 0) throw Exception("Cannot read file \"" + FFileName + "\". " + std::strerror(errno));
  return static_cast<int64_t>(st.st_size);
}

int64_t TReadOnlyFile::ModifiedNs() const {
  struct stat st;
  // Failure yields 0 here, whereas Size raises.
  if (::fstat(FFd, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int64_t TReadOnlyFile::ReadAt(int64_t offset, void* buffer, int64_t n) const {
  auto* dst = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    // pread may deliver fewer bytes than asked, so each round continues at offset + done.
    ssize_t r = ::pread(FFd, dst + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Exception("Cannot read file \"" + FFileName + "\". " + std::strerror(errno));
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

void TReadOnlyFile::ReadExactly(int64_t offset, void* buffer, int64_t n) const {
  if (ReadAt(offset, buffer, n) != n)
    throw Exception("The file \"" + FFileName + "\" became shorter while it was read.");
}
