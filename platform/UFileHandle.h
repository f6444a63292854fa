// A file descriptor closed when its owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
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
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}
