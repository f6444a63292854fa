/*
 * Thin wrappers over POSIX calls; kill with signal 0 only probes, and numbers below 1, which
 * address process groups, are refused.
 */
#include "UProcessInfo.h"

#include <cerrno>

#include <signal.h>
#include <unistd.h>

int64_t CurrentProcessId() { return static_cast<int64_t>(::getpid()); }

bool ProcessRunning(int64_t pid) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}
