// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs a function when it goes out of scope; what the function throws is a
// test failure.
class TOnExit {
public:
  explicit TOnExit(std::function<void()> f) : FDo(std::move(f)) {}
  ~TOnExit() {
    try {
      FDo();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

private:
  std::function<void()> FDo;
};

// A temporary folder removed with everything in it when the object goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return FPath; }
  // Path() + "/" + name
  std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

// A tmpfs of the given size (whole pages of 4096 bytes) mounted on an
// existing folder for the object's life: a small disk that fills up, for
// tests of write failures. Needs root; throws std::runtime_error when the
// mount fails.
class TSmallDisk {
public:
  TSmallDisk(const std::string& folder, long bytes);
  ~TSmallDisk();
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

private:
  std::string FFolder;
};

std::string ReadWholeFile(const std::string& path);
// The message of the exception that call raises, or "(no exception)".
std::string ErrorOf(const std::function<void()>& call);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The throwaway servers that scripts/test.sh starts for a test run and names
// in environment variables. A test that needs one begins with
// REQUIRE_TEST_DB() or REQUIRE_TEST_SSHD() (in its body or its fixture's
// SetUp): without the variables it fails, saying which are missing;
// TABULON_TEST_NO_SERVERS=1 skips such tests instead, for a quick local run.
// The accessors throw std::runtime_error with the same text when a variable
// is missing.

// The MariaDB server: TABULON_TEST_DB_HOST/PORT/USER/PASSWORD (the password
// may be empty).
struct TTestDb {
  // Empty when every variable is set, else what is missing and how to set it.
  static std::string Missing();
  static std::string Host();
  static int Port();
  static std::string User();
  static std::string Password();
};

// A second MariaDB server of its own for the tests that change server-wide
// settings (such as lowering the global max_allowed_packet, which every
// administrator's logon raises again): TABULON_TEST_DB_SOLO_PORT, on the
// host and with the user and password of TTestDb. Such tests also hold the
// test file lock "solo-server" while they run, so they never overlap.
struct TTestSoloDb {
  static std::string Missing();
  static std::string Host() { return TTestDb::Host(); }
  static int Port();
};

// The sshd and the user it lets in: TABULON_TEST_SSH_HOST/PORT/USER/PASSWORD;
// the server's host key is RSA 2048, TABULON_TEST_SSH_HOST_KEY its public
// line ("ssh-rsa <base64> <comment>"). TABULON_TEST_SSH_ED25519_PORT is a
// second server on the same host for the same user with an ed25519 host key.
struct TTestSsh {
  static std::string Missing();
  static std::string Host();
  static int Port();
  static int Ed25519Port();
  static std::string User();
  static std::string Password();
  static std::string HostKeyLine();
};

// The throwaway three-node MariaDB Galera cluster
// (scripts/galera-throwaway.sh): TABULON_TEST_GALERA_PORTS, the client ports
// of nodes 1, 2 and 3, space-separated. Every node lets in user root with an
// empty password from 127.0.0.1. Tests that need it carry the ctest label
// "cluster" (ctest -L cluster).
struct TTestGalera {
  // Empty when the variable holds three ports, else what is wrong.
  static std::string Missing();
  static std::string Host() { return "127.0.0.1"; }
  static std::string User() { return "root"; }
  static std::string Password() { return ""; }
  // The three client ports, node 1 first.
  static std::vector<int> Ports();
  // The client port of node 1, 2 or 3.
  static int Port(int node);
};

// TABULON_TEST_NO_SERVERS=1: tests that need a server skip.
bool TestServersOptedOut();

#define TABULON_REQUIRE_TEST_SERVER_(Server)                                                       \
  do {                                                                                            \
    if (TestServersOptedOut()) GTEST_SKIP() << "TABULON_TEST_NO_SERVERS=1: no test servers";      \
    const std::string missing_ = Server::Missing();                                               \
    if (!missing_.empty()) FAIL() << missing_;                                                    \
  } while (false)
#define REQUIRE_TEST_DB() TABULON_REQUIRE_TEST_SERVER_(TTestDb)
#define REQUIRE_TEST_SSHD() TABULON_REQUIRE_TEST_SERVER_(TTestSsh)
#define REQUIRE_TEST_SOLO_DB() TABULON_REQUIRE_TEST_SERVER_(TTestSoloDb)
#define REQUIRE_TEST_GALERA() TABULON_REQUIRE_TEST_SERVER_(TTestGalera)

// Checks condition every few milliseconds until it holds or the time is up;
// returns whether it held. For what another thread, process or server does
// in its own time.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A free TCP port of 127.0.0.1 at the time of the call.
int FreeLoopbackPort();

// The source tree (for fixtures under tests/).
std::string SourceDir();
