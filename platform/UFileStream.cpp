/*
 * Reads and writes a file at a position kept in the object, passed to pread and pwrite, so the
 * descriptor's own offset plays no part. The constructor opens the file and reads its size once;
 * after that writes and resizes keep the size up to date.
 */
#include "UFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "USysUtils.h"

namespace {
int OpenFile(const std::string& fileName, TFileStream::TMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileStream::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileStream::fmOpenRead: flags |= O_RDONLY; break;
    case TFileStream::fmOpenReadWrite: flags |= O_RDWR; break;
    case TFileStream::fmCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  const int fd = ::open(fileName.c_str(), flags, 0644);
  if (fd < 0) {
    // Saved first, because building the message may change errno.
    const int err = errno;
    throw Exception("Cannot open file \"" + fileName + "\": " + std::strerror(err));
  }
  return fd;
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, TMode mode)
    : FFileName(fileName), FFd(OpenFile(fileName, mode)) {
  struct stat st {};
  // A raise here still closes the file, as FFd is already constructed.
  if (::fstat(FFd.Get(), &st) != 0) RaiseError("read the size of");
  FSize = st.st_size;
}

void TFileStream::RaiseError(const char* what) const {
  const int err = errno;
  throw Exception(std::string("Cannot ") + what + " file \"" + FFileName + "\": " + std::strerror(err));
}

void TFileStream::CheckOpen() const {
  if (!FFd.Valid()) throw Exception("File \"" + FFileName + "\" is closed.");
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  CheckOpen();
  int64_t done = 0;
  // Short reads are continued, so fewer bytes than count come back only at the end of the file: 8
  // asked at position 6 of 10 bytes gives 4.
  while (done < count) {
    const ssize_t r = ::pread(FFd.Get(), static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                              FPosition + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) RaiseError("read");
    if (r == 0) break;
    done += r;
  }
  FPosition += done;
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  CheckOpen();
  int64_t done = 0;
  while (done < count) {
    const ssize_t w = ::pwrite(FFd.Get(), static_cast<const char*>(buffer) + done,
                               static_cast<size_t>(count - done), FPosition + done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) RaiseError("write to");
    // A write of nothing sets no errno, so one is supplied for the message.
    if (w == 0) {
      errno = EIO;
      RaiseError("write to");
    }
    done += w;
  }
  // Reached only when all bytes are written; after a raise the position is unchanged, though some
  // bytes may be in the file.
  FPosition += done;
  FSize = std::max(FSize, FPosition);
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPosition;
  if (origin == TSeekOrigin::soEnd) base = FSize;
  // A target past the end is allowed and leaves the size alone.
  const int64_t target = base + offset;
  if (target < 0) throw Exception("Cannot seek before the start of file \"" + FFileName + "\".");
  FPosition = target;
  return FPosition;
}

void TFileStream::SetSize(int64_t size) {
  CheckOpen();
  if (size < 0) throw Exception("Negative size for file \"" + FFileName + "\".");
  while (::ftruncate(FFd.Get(), size) != 0) {
    if (errno != EINTR) RaiseError("resize");
  }
  FSize = size;
  FPosition = std::min(FPosition, size);
}

void TFileStream::Close() {
  CheckOpen();
  // The descriptor is given up even when closing fails, so a second Close raises "is closed".
  if (!FFd.Close()) RaiseError("close");
}
