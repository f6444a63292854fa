/*
 * Holds the shared helpers of the tests: folders and mounts that end with their objects,
 * whole-file access, the settings of the test servers, polling and free ports. Server settings
 * come from environment variables and are read again at each call. Apart from the Galera ones, the
 * getters go through Required or RequiredPort, which throw the text of MissingText when a variable
 * is unset. Missing returns that text instead of throwing, and an empty string when nothing is
 * unset, so a test can ask first.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tabulon-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so tmpl holds the real folder name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // With an error_code a failed removal is reported there instead of being thrown out of the
  // destructor.
  std::filesystem::remove_all(FPath, ec);
}

TSmallDisk::TSmallDisk(const std::string& folder, long bytes) : FFolder(folder) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  // From here on, files created under folder go to the tmpfs, and writing more than it holds fails
  // with ENOSPC. The mount hides what the folder held before, and it needs the right to mount.
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    throw std::runtime_error("cannot mount a small tmpfs on " + folder + ": " + std::strerror(errno));
}

// MNT_DETACH takes the mount out of the tree even while files on it are open, where a plain
// unmount would fail with EBUSY.
TSmallDisk::~TSmallDisk() { ::umount2(FFolder.c_str(), MNT_DETACH); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  // A call that does not throw yields this text, so a comparison with an expected message fails
  // readably.
  return "(no exception)";
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

static std::string Env(const char* name, const char* def = "") {
  const char* v = std::getenv(name);
  return v ? v : def;
}

namespace {

std::string MissingText(const char* server, const std::vector<std::string>& unset) {
  if (unset.empty()) return {};
  std::string names;
  for (const auto& name : unset) names += (names.empty() ? "" : ", ") + name;
  return std::string("the test needs the throwaway ") + server + ", but " + names +
         (unset.size() == 1 ? " is" : " are") +
         " not set. scripts/test.sh starts the test servers and sets these variables; "
         "TABULON_TEST_NO_SERVERS=1 skips the tests that need a server.";
}

const std::vector<const char*>& DbVariables() {
  static const std::vector<const char*> names{"TABULON_TEST_DB_HOST", "TABULON_TEST_DB_PORT", "TABULON_TEST_DB_USER",
                                              "TABULON_TEST_DB_PASSWORD"};
  return names;
}

// Host, user and password are shared with the first server; the port alone tells the two apart.
const std::vector<const char*>& SoloDbVariables() {
  static const std::vector<const char*> names{"TABULON_TEST_DB_HOST", "TABULON_TEST_DB_SOLO_PORT",
                                              "TABULON_TEST_DB_USER", "TABULON_TEST_DB_PASSWORD"};
  return names;
}

const std::vector<const char*>& SshVariables() {
  static const std::vector<const char*> names{
      "TABULON_TEST_SSH_HOST",     "TABULON_TEST_SSH_PORT",         "TABULON_TEST_SSH_USER",
      "TABULON_TEST_SSH_PASSWORD", "TABULON_TEST_SSH_ED25519_PORT", "TABULON_TEST_SSH_HOST_KEY"};
  return names;
}

// Of names, those that are not set in the environment.
std::vector<std::string> Unset(const std::vector<const char*>& names) {
  std::vector<std::string> result;
  // A variable set to an empty text counts as set, so an empty password is accepted; an empty port
  // is refused later by RequiredPort.
  for (const char* name : names)
    if (!std::getenv(name)) result.emplace_back(name);
  return result;
}

// The variable's value; throws the server's Missing() text when it is unset.
std::string Required(const char* name, const char* server, const std::vector<const char*>& all) {
  if (const char* v = std::getenv(name)) return v;
  // Names every unset variable of this server, not just the one asked for, so a single failure
  // shows all that is still to be set.
  throw std::runtime_error(MissingText(server, Unset(all)));
}

int RequiredPort(const char* name, const char* server, const std::vector<const char*>& all) {
  const std::string text = Required(name, server, all);
  char* end = nullptr;
  const long port = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character that is no digit: "3306x" leaves end at the x and is
  // refused. 0 and 65536 fail the range check, and so does a number too large for long, which
  // strtol turns into LONG_MAX.
  if (text.empty() || *end != '\0' || port <= 0 || port > 65535)
    throw std::runtime_error(std::string(name) + " is not a port: \"" + text + "\"");
  return static_cast<int>(port);
}

const char* const MariaDb = "MariaDB server";
const char* const Sshd = "sshd";
const char* const Galera = "MariaDB Galera cluster";
const char* const SoloMariaDb = "second MariaDB server (for tests that change server-wide settings)";

}  // namespace

std::string TTestDb::Missing() { return MissingText(MariaDb, Unset(DbVariables())); }
std::string TTestDb::Host() { return Required("TABULON_TEST_DB_HOST", MariaDb, DbVariables()); }
int TTestDb::Port() { return RequiredPort("TABULON_TEST_DB_PORT", MariaDb, DbVariables()); }
std::string TTestDb::User() { return Required("TABULON_TEST_DB_USER", MariaDb, DbVariables()); }
std::string TTestDb::Password() { return Required("TABULON_TEST_DB_PASSWORD", MariaDb, DbVariables()); }

std::string TTestSoloDb::Missing() { return MissingText(SoloMariaDb, Unset(SoloDbVariables())); }
int TTestSoloDb::Port() { return RequiredPort("TABULON_TEST_DB_SOLO_PORT", SoloMariaDb, SoloDbVariables()); }

std::string TTestSsh::Missing() { return MissingText(Sshd, Unset(SshVariables())); }
std::string TTestSsh::Host() { return Required("TABULON_TEST_SSH_HOST", Sshd, SshVariables()); }
int TTestSsh::Port() { return RequiredPort("TABULON_TEST_SSH_PORT", Sshd, SshVariables()); }
int TTestSsh::Ed25519Port() { return RequiredPort("TABULON_TEST_SSH_ED25519_PORT", Sshd, SshVariables()); }
std::string TTestSsh::User() { return Required("TABULON_TEST_SSH_USER", Sshd, SshVariables()); }
std::string TTestSsh::Password() { return Required("TABULON_TEST_SSH_PASSWORD", Sshd, SshVariables()); }
std::string TTestSsh::HostKeyLine() { return Required("TABULON_TEST_SSH_HOST_KEY", Sshd, SshVariables()); }

namespace {

// The ports TABULON_TEST_GALERA_PORTS names (set), or why it names no three.
std::vector<int> GaleraPorts(std::string* problem) {
  const char* name = "TABULON_TEST_GALERA_PORTS";
  const char* value = std::getenv(name);
  // problem is written on failure and left alone on success, so callers pass an empty string and
  // test it afterwards.
  if (!value) {
    *problem = MissingText(Galera, {name}) +
               " To start one of your own: export TABULON_TEST_GALERA_PORTS=\"$(scripts/galera-throwaway.sh start DIR)\"";
    return {};
  }
  std::vector<int> ports;
  std::istringstream words(value);
  std::string word;
  // Extraction skips any white space, so several blanks or line breaks between the ports do no
  // harm.
  while (words >> word) {
    char* end = nullptr;
    const long port = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || port <= 0 || port > 65535) {
      *problem = std::string(name) + " is not three ports: \"" + value + "\"";
      return {};
    }
    ports.push_back(static_cast<int>(port));
  }
  // The ports read so far are returned even when the count is wrong: "3306 3307" sets problem and
  // still gives two. Callers must go by problem, not by the vector.
  if (ports.size() != 3) *problem = std::string(name) + " is not three ports: \"" + value + "\"";
  return ports;
}

}  // namespace

std::string TTestGalera::Missing() {
  std::string problem;
  GaleraPorts(&problem);
  return problem;
}

std::vector<int> TTestGalera::Ports() {
  std::string problem;
  std::vector<int> ports = GaleraPorts(&problem);
  if (!problem.empty()) throw std::runtime_error(problem);
  return ports;
}

int TTestGalera::Port(int node) {
  if (node < 1 || node > 3) throw std::runtime_error("the cluster has nodes 1, 2 and 3, no node " + std::to_string(node));
  // Nodes count from 1 and the vector from 0, so node 3 is element 2. It exists because Ports
  // throws unless there are exactly three.
  return Ports()[static_cast<size_t>(node - 1)];
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // The steady clock keeps the timeout right when the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check catches a condition that came true during the final sleep, and gives a zero
  // timeout its single try. The condition can run many times, so it must bear repeating.
  return condition();
}

bool TestServersOptedOut() { return Env("TABULON_TEST_NO_SERVERS") == "1"; }

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // sin_port is still 0 here, which asks the kernel to choose a free port; getsockname then writes
  // the chosen one into a.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  ::close(fd);
  // Thrown only after close, so the socket is released on failure as well.
  if (!ok) throw std::runtime_error("no free port on 127.0.0.1");
  return ntohs(a.sin_port);
}

// Without the variable this is the working directory, so paths built on it resolve only when the
// tests start in the source root.
std::string SourceDir() { return Env("TABULON_SOURCE_DIR", "."); }
