// A throwaway OpenSSH server on 127.0.0.1 and a throwaway user for the tunnel
// tests. Both need root and /usr/sbin/sshd; tests skip without them.
#pragma once

#include <sys/types.h>

#include <string>

#include "TestSupport.h"

// A system user made with useradd + chpasswd, removed with userdel.
class TThrowawaySshUser {
public:
  TThrowawaySshUser();
  ~TThrowawaySshUser();
  TThrowawaySshUser(const TThrowawaySshUser&) = delete;
  TThrowawaySshUser& operator=(const TThrowawaySshUser&) = delete;
  const std::string& Name() const { return FName; }
  const std::string& Password() const { return FPassword; }

private:
  std::string FName;
  std::string FPassword;
};

class TThrowawaySshd {
public:
  // Empty when the server can be started, else why it cannot.
  static std::string Unavailable();

  // Starts sshd -D with its own host key of the given type ("rsa", "ed25519")
  // on a free port of 127.0.0.1, letting only allowedUser log on.
  TThrowawaySshd(const std::string& keyType, const std::string& allowedUser);
  ~TThrowawaySshd();
  TThrowawaySshd(const TThrowawaySshd&) = delete;
  TThrowawaySshd& operator=(const TThrowawaySshd&) = delete;

  int Port() const { return FPort; }
  // The host key's public line "type base64 comment".
  std::string PublicKeyLine() const;

private:
  TTempDir FDir;
  int FPort = 0;
  pid_t FPid = -1;
};

// Serialises the tunnel tests of concurrent test processes (ctest -j): they
// share the tunnel's fixed local ports and the system's user database.
class TSshTestLock {
public:
  TSshTestLock();
  ~TSshTestLock();
  TSshTestLock(const TSshTestLock&) = delete;
  TSshTestLock& operator=(const TSshTestLock&) = delete;

private:
  int FFd = -1;
};

// A free TCP port of 127.0.0.1 at the time of the call.
int FreeLoopbackPort();
