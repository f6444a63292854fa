/*
 * Gives tests a direct connection to a MariaDB server through the C client library, with helpers
 * built on it. The constructors all end in the one that connects; Exec, Query and Scalar then use
 * that single connection and turn failed statements into exceptions. TCommitBlocker keeps a
 * connection of its own, because its named lock and its backup stage belong to the session and end
 * with it. RunClientScript instead starts the command-line client and reads what it prints.
 */
#include "TestMariaDb.h"

#include <mysql.h>

#include <atomic>
#include <cstdio>
#include <sys/wait.h>
#include <stdexcept>
#include <unistd.h>

#include "TestSupport.h"

TTestMariaDb::TTestMariaDb(const std::string& database) : TTestMariaDb(TTestDb::Host(), TTestDb::Port(), database) {}

TTestMariaDb::TTestMariaDb(const std::string& host, int port, const std::string& database)
    : TTestMariaDb(host, port, TTestDb::User(), TTestDb::Password(), database) {}

TTestMariaDb::TTestMariaDb(const std::string& host, int port, const std::string& user, const std::string& password,
                           const std::string& database) {
  FConn = mysql_init(nullptr);
  if (!FConn) throw std::runtime_error("mysql_init failed");
  if (!mysql_real_connect(FConn, host.c_str(), user.c_str(), password.c_str(),
                          database.empty() ? nullptr : database.c_str(), static_cast<unsigned>(port),
                          nullptr, 0)) {
    // The text lives in the handle, so it is copied before mysql_close frees it.
    std::string msg = mysql_error(FConn);
    mysql_close(FConn);
    FConn = nullptr;
    throw std::runtime_error("test connect failed: " + msg);
  }
  mysql_set_character_set(FConn, "utf8mb4");
}

TTestMariaDb::~TTestMariaDb() {
  if (FConn) mysql_close(FConn);
}

void TTestMariaDb::Exec(const std::string& sql) {
  if (mysql_real_query(FConn, sql.data(), sql.size()) != 0)
    throw std::runtime_error("test sql failed: " + std::string(mysql_error(FConn)) + " in: " + sql);
  // A statement that returns rows leaves a result that must be fetched before the connection
  // accepts the next one; for other statements this is null.
  if (MYSQL_RES* r = mysql_store_result(FConn)) mysql_free_result(r);
}

std::vector<std::vector<std::optional<std::string>>> TTestMariaDb::Query(const std::string& sql) {
  if (mysql_real_query(FConn, sql.data(), sql.size()) != 0)
    throw std::runtime_error("test sql failed: " + std::string(mysql_error(FConn)) + " in: " + sql);
  std::vector<std::vector<std::optional<std::string>>> rows;
  MYSQL_RES* r = mysql_store_result(FConn);
  if (!r) return rows;
  const unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    unsigned long* len = mysql_fetch_lengths(r);
    std::vector<std::optional<std::string>> v;
    for (unsigned i = 0; i < n; ++i) {
      // The length comes from the library, so zero bytes inside a value survive. A null pointer
      // marks SQL NULL, which keeps it apart from an empty text.
      if (row[i]) v.emplace_back(std::string(row[i], len[i]));
      else v.emplace_back(std::nullopt);
    }
    rows.push_back(std::move(v));
  }
  mysql_free_result(r);
  return rows;
}

std::string TTestMariaDb::Scalar(const std::string& sql) {
  auto rows = Query(sql);
  if (rows.empty() || rows[0].empty()) return "";
  return rows[0][0] ? *rows[0][0] : "NULL";
}

std::string TTestMariaDb::CreateScratchDatabase(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The process id separates concurrent test processes, the counter the calls within one: prefix t
  // in process 812 gives t_812_1, then t_812_2. A leftover of an earlier process with the same id
  // is dropped first.
  std::string name = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  Exec("DROP DATABASE IF EXISTS `" + name + "`");
  Exec("CREATE DATABASE `" + name + "` DEFAULT CHARACTER SET utf8mb4");
  return name;
}

TCommitBlocker::TCommitBlocker() {
  // GET_LOCK gives 1 once the lock is held, 0 after 600 seconds of waiting and NULL on an error,
  // which Scalar returns as "NULL".
  if (FSession.Scalar("select get_lock('tabulon_test_commit_blocker', 600)") != "1")
    throw std::runtime_error("another test holds commits back");
}

TCommitBlocker::~TCommitBlocker() {
  try {
    Release();
  } catch (const std::exception&) {
    // the session closes anyway, and with it the hold and the lock
  }
}

void TCommitBlocker::Block() {
  FSession.Exec("BACKUP STAGE START");
  FSession.Exec("BACKUP STAGE BLOCK_COMMIT");
}

void TCommitBlocker::Release() { FSession.Exec("BACKUP STAGE END"); }

void TCommitBlocker::WaitForACommitToGiveUp(const std::string& connectionId) {
  auto waiting = [&] {
    return FSession.Scalar("select count(*) from information_schema.PROCESSLIST where ID = " + connectionId +
                           " and INFO like 'COMMIT%'") != "0";
  };
  // The order matters: a commit that has not begun yet also counts as not waiting, so the second
  // wait proves something only after the first.
  if (!Eventually(waiting)) throw std::runtime_error("no commit waited");
  if (!Eventually([&] { return !waiting(); })) throw std::runtime_error("a commit is still waiting");
}

TClientRun RunClientScript(const std::string& database, const std::string& file) {
  std::string command = "mariadb --no-defaults --protocol=tcp -h " + TTestDb::Host() + " -P " +
                        std::to_string(TTestDb::Port()) + " -u " + TTestDb::User();
  if (!TTestDb::Password().empty()) command += " -p'" + TTestDb::Password() + "'";
  // -vvv makes the client print "Query OK" lines even when its input is a file, and the count
  // below relies on them. 2>&1 puts error messages into Output too.
  command += " --default-character-set=utf8mb4 -vvv " + database + " < '" + file + "' 2>&1";
  TClientRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose returns a wait status, not the exit code; a client ended by a signal gives -1.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (size_t at = run.Output.find("Query OK"); at != std::string::npos; at = run.Output.find("Query OK", at + 1))
    ++run.Statements;
  return run;
}
