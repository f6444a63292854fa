// A file descriptor closed when its owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <vector>

class TFd {
public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Hands the descriptor over; this object no longer closes it.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  // Closes now and reports the result (false also without a descriptor).
  bool Close() {
    if (FFd < 0) return false;
    const int fd = Release();
    return ::close(fd) == 0;
  }

private:
  int FFd;
};

// Writes all of data to the descriptor, again after interruptions and
// short writes; false (errno says why) when a write fails or writes
// nothing.
inline bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

// Copies everything from one descriptor to another; false (errno says why)
// when a read or a write fails.
inline bool CopyAll(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
  }
}
