#include "TestUnprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("cannot act as nobody: " + what + ": " + std::strerror(errno));
}

}  // namespace

TTestUnprivileged::TTestUnprivileged() {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) Fail("no user nobody");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  FGid = ::getegid();
  const int n = ::getgroups(0, nullptr);
  if (n < 0) Fail("getgroups");
  FGroups.resize(static_cast<size_t>(n));
  if (n > 0 && ::getgroups(n, FGroups.data()) < 0) Fail("getgroups");
  if (::setgroups(0, nullptr) != 0) Fail("setgroups");
  if (::setegid(gid) != 0 || ::seteuid(uid) != 0) {
    const int err = errno;
    Restore();
    errno = err;
    Fail("setegid/seteuid");
  }
  FDropped = true;
}

void TTestUnprivileged::Restore() {
  // The saved user id is still root, so the way back is open; a process
  // left half-way would give every later test wrong permissions.
  if (::seteuid(0) != 0 || ::setegid(FGid) != 0 || ::setgroups(FGroups.size(), FGroups.data()) != 0) std::abort();
}

TTestUnprivileged::~TTestUnprivileged() {
  if (FDropped) Restore();
}
