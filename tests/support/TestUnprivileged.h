// Lets a test running as root check what an ordinary user meets (files it
// may not read, folders it may not change): while the object lives, the
// process's effective user and group are "nobody" and it has no
// supplementary groups. Files and folders made meanwhile belong to nobody,
// so make them after this object. A process that is not root is left as it
// is: its permissions apply already.
#pragma once

#include <sys/types.h>

#include <vector>

class TTestUnprivileged {
public:
  // Throws std::runtime_error when the ids cannot be changed.
  TTestUnprivileged();
  // Back to root.
  ~TTestUnprivileged();
  TTestUnprivileged(const TTestUnprivileged&) = delete;
  TTestUnprivileged& operator=(const TTestUnprivileged&) = delete;

private:
  void Restore();
  bool FDropped = false;
  gid_t FGid = 0;
  std::vector<gid_t> FGroups;
};
