// An exclusive lock on /tmp/tabulon-<name>.lock for the object's life: it
// serialises tests of concurrent test processes (ctest -j) that share
// something, such as the tunnel's fixed local ports or a global variable of
// the test server.
#pragma once

#include <string>

class TTestFileLock {
public:
  // Waits for the lock; throws std::runtime_error when the file cannot be
  // opened or locked.
  explicit TTestFileLock(const std::string& name);
  ~TTestFileLock();
  TTestFileLock(const TTestFileLock&) = delete;
  TTestFileLock& operator=(const TTestFileLock&) = delete;

private:
  int FFd = -1;
};
