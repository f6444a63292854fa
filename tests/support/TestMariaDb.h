// A minimal client for the throwaway MariaDB server, for tests only: it lets a
// test set up tables and check what the program wrote independently of the
// program's own data-access layer.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct st_mysql;

class TTestMariaDb {
public:
  // Connects to TTestDb's server; database may be empty. Throws on failure.
  explicit TTestMariaDb(const std::string& database = std::string());
  // Connects to host:port (for example a tunnel's local end) with TTestDb's
  // user and password.
  TTestMariaDb(const std::string& host, int port, const std::string& database = std::string());
  // Connects to host:port as user (another server, such as a node of the
  // throwaway Galera cluster: TTestGalera).
  TTestMariaDb(const std::string& host, int port, const std::string& user, const std::string& password,
               const std::string& database);
  ~TTestMariaDb();
  TTestMariaDb(const TTestMariaDb&) = delete;
  TTestMariaDb& operator=(const TTestMariaDb&) = delete;

  // Runs one statement; throws std::runtime_error with the server's message.
  void Exec(const std::string& sql);
  // Runs a query; every value as text, NULL as std::nullopt.
  std::vector<std::vector<std::optional<std::string>>> Query(const std::string& sql);
  // First column of the first row ("" when there is no row, "NULL" for NULL).
  std::string Scalar(const std::string& sql);
  // Creates a fresh, empty database with a unique name and returns the name.
  std::string CreateScratchDatabase(const std::string& prefix = "t");

private:
  st_mysql* FConn = nullptr;
};

// Holds back every commit on the server between Block and Release (BACKUP
// STAGE BLOCK_COMMIT in a session of its own); rows can still be written.
// A session whose lock_wait_timeout is short sees its commit fail. The hold
// is server-wide: a test that makes one keeps a blocker for its whole
// length, and blockers of other tests wait for it (a named lock), so no
// other test's hold makes its later commits fail. Sessions of tests without
// a blocker only wait.
class TCommitBlocker {
public:
  TCommitBlocker();
  ~TCommitBlocker();
  void Block();
  void Release();
  // Waits until the session of that connection id waits to commit, then
  // until it has given up.
  void WaitForACommitToGiveUp(const std::string& connectionId);

private:
  TTestMariaDb FSession;
};

// What the mariadb client made of a script file.
struct TClientRun {
  int Status = -1;
  std::string Output;
  int Statements = 0;  // "Query OK" lines: statements the server ran
};

// Runs a script file with the mariadb client against TTestDb's server, as a
// user would.
TClientRun RunClientScript(const std::string& database, const std::string& file);
