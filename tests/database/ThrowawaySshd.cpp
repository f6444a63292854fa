/*
 * Runs a real sshd on loopback for tests by shelling out to the system's account and key tools. A
 * test bed takes the file lock first, then makes the user, then starts the server, whose
 * AllowUsers line needs that user's name; destruction runs in reverse, so the lock goes last.
 * Constructors throw when a step fails, and a constructor that throws gets no destructor call, so
 * each must undo its own work first.
 */
#include "ThrowawaySshd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

int Run(const std::string& cmd) { return std::system(cmd.c_str()); }

bool CanConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TTestFileLock::TTestFileLock(const std::string& name) {
  // O_CLOEXEC keeps the descriptor out of the exec'd sshd and shell commands; a copy there would
  // hold the lock after this object closed its own.
  FFd = ::open(("/tmp/tabulon-" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (FFd >= 0) ::flock(FFd, LOCK_EX);
}

TTestFileLock::~TTestFileLock() {
  if (FFd >= 0) ::close(FFd);
}

// Binds with port 0, so the kernel picks a free port, which getsockname then reads back. The
// socket is closed before returning so that the caller's server can bind the number.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TThrowawaySshUser::TThrowawaySshUser() {
  std::mt19937_64 rng(std::random_device{}());
  // Process 1234567 gives tabssh34567.
  FName = "tabssh" + std::to_string(::getpid() % 100000);
  FPassword = "Pw-" + std::to_string(rng() % 1000000000) + "x";
  // Clears an account of the same name left by an earlier run, which would make useradd fail.
  Run("userdel " + FName + " >/dev/null 2>&1");
  if (Run("useradd -M -d /nonexistent -s /bin/sh " + FName + " >/dev/null 2>&1") != 0)
    throw std::runtime_error("useradd failed");
  if (Run("echo '" + FName + ":" + FPassword + "' | chpasswd") != 0) {
    Run("userdel " + FName + " >/dev/null 2>&1");
    throw std::runtime_error("chpasswd failed");
  }
}

TThrowawaySshUser::~TThrowawaySshUser() { Run("userdel " + FName + " >/dev/null 2>&1"); }

std::string TThrowawaySshd::Unavailable() {
  if (::geteuid() != 0) return "the SSH tunnel tests need root (useradd, sshd)";
  if (::access("/usr/sbin/sshd", X_OK) != 0) return "/usr/sbin/sshd is not installed";
  if (::access("/usr/bin/ssh-keygen", X_OK) != 0) return "ssh-keygen is not installed";
  return {};
}

TThrowawaySshd::TThrowawaySshd(const std::string& keyType, const std::string& allowedUser) {
  ::mkdir("/run/sshd", 0755);
  const std::string key = FDir.File("host_key");
  // Only RSA gets a length here; ed25519 keys have a fixed size.
  const std::string bits = keyType == "rsa" ? " -b 2048" : "";
  if (Run("ssh-keygen -q -t " + keyType + bits + " -N '' -f " + key + " >/dev/null 2>&1") != 0)
    throw std::runtime_error("ssh-keygen failed");
  FPort = FreeLoopbackPort();
  WriteWholeFile(FDir.File("sshd_config"),
                 "Port " + std::to_string(FPort) +
                     "\nListenAddress 127.0.0.1\nHostKey " + key + "\nPidFile " + FDir.File("sshd.pid") +
                     "\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                     "PubkeyAuthentication no\nAllowTcpForwarding yes\nPermitRootLogin no\nStrictModes no\n"
                     "AllowUsers " + allowedUser + "\nLogLevel ERROR\n");
  const std::string config = FDir.File("sshd_config");
  const std::string log = FDir.File("sshd.log");
  FPid = ::fork();
  if (FPid == 0) {
    const std::string logArg = log;
    // -D keeps sshd in the foreground, so FPid stays the server's own pid for waitpid and kill.
    execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), "-E", logArg.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffers copied from the
    // test process.
    _exit(127);
  }
  // Up to 100 tries 50 ms apart, about 5 seconds.
  for (int i = 0; i < 100; ++i) {
    if (CanConnect(FPort)) return;
    int status;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      // The child is reaped, so its pid may be reused and must not be signalled.
      FPid = -1;
      std::string why;
      try {
        why = ReadWholeFile(log);
      } catch (const std::exception&) {
      }
      throw std::runtime_error("sshd exited: " + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(FPid, SIGTERM);
  ::waitpid(FPid, nullptr, 0);
  FPid = -1;
  throw std::runtime_error("sshd did not answer");
}

TThrowawaySshd::~TThrowawaySshd() {
  // Waiting leaves no zombie and ends sshd before FDir is destroyed.
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    int status;
    ::waitpid(FPid, &status, 0);
  }
}

std::string TThrowawaySshd::PublicKeyLine() const { return ReadWholeFile(FDir.File("host_key.pub")); }
