// A throwaway OpenSSH server on 127.0.0.1 and a throwaway user for the tunnel
// tests. Both need root and /usr/sbin/sshd; tests skip without them.
#pragma once

#include <sys/types.h>

#include <exception>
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

// An exclusive lock on /tmp/tabulon-<name>.lock for the object's life: it
// serialises tests of concurrent test processes (ctest -j) that share
// something, such as the tunnel's fixed local ports, the system's user
// database or a global variable of the test server.
class TTestFileLock {
public:
  explicit TTestFileLock(const std::string& name);
  ~TTestFileLock();
  TTestFileLock(const TTestFileLock&) = delete;
  TTestFileLock& operator=(const TTestFileLock&) = delete;

private:
  int FFd = -1;
};

// What a suite of tunnel tests shares: the lock, a user and a server whose
// host key is RSA 2048. Start() gives nullptr and the reason when any part
// cannot be made.
struct TSshTestBed {
  TSshTestBed() : Lock("sshd-tests"), Server("rsa", User.Name()) {}
  static TSshTestBed* Start(std::string& error) {
    try {
      return new TSshTestBed();
    } catch (const std::exception& e) {
      error = e.what();
      return nullptr;
    }
  }
  TTestFileLock Lock;
  TThrowawaySshUser User;
  TThrowawaySshd Server;
};

// A free TCP port of 127.0.0.1 at the time of the call.
int FreeLoopbackPort();
