#include "TestFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TTestFileLock::TTestFileLock(const std::string& name) {
  const std::string path = "/tmp/tabulon-" + name + ".lock";
  // Readable and writable for every user: a test that runs as another user
  // (TTestUnprivileged) can take it as well.
  FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (FFd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  int rc;
  while ((rc = ::flock(FFd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int err = errno;
    ::close(FFd);
    throw std::runtime_error("cannot lock " + path + ": " + std::strerror(err));
  }
}

TTestFileLock::~TTestFileLock() { ::close(FFd); }
