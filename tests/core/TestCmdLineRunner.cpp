/*
 * Runs the command line processor on parameter lists and judges it by its return value, its
 * success flag and its log. RunWith adds a log file of its own, runs the processor and reads the
 * log once the processor is gone. A run that cannot log on returns false, while one that logs on
 * but fails in its work returns true without succeeding. Tests that need a server begin with
 * REQUIRE_TEST_DB.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UDBConvertCmdLineProcessor.h"
#include "UDBObjectFactory.h"
#include "UPaths.h"

namespace {
// Result is what Execute returned and Succeeded is how the work ended. They differ when the logon
// works but the session file is missing: true and false.
struct TRun {
  bool Result = false;
  bool Succeeded = false;
  std::string Log;
};

// Takes the list by value because it appends the logfile parameter, so the caller's list stays as
// it was. An empty list thus still reaches the processor with one entry.
TRun RunWith(std::vector<std::string> params, TDBObjectFactory* dest) {
  TTempDir dir;
  params.push_back("logfile=" + dir.File("run.log"));
  TRun run;
  {
    TDBConvertCmdLineProcessor p(params);
    p.SetDestDBObjectFactory(dest);
    run.Result = p.Execute();
    run.Succeeded = p.Succeeded();
  }
  // A run that made no log gives an empty text, so the caller's comparison fails with a readable
  // message instead of a read error.
  run.Log = FileExists(dir.File("run.log")) ? ReadWholeFile(dir.File("run.log")) : "";
  return run;
}

// An empty database name leaves the parameter out altogether instead of passing "database=" with
// no value.
std::vector<std::string> LogonParams(const std::string& database = "") {
  std::vector<std::string> p = {"server=" + TTestDb::Host(), "port=" + std::to_string(TTestDb::Port()),
                                "username=" + TTestDb::User(), "password=" + TTestDb::Password()};
  if (!database.empty()) p.push_back("database=" + database);
  return p;
}
}  // namespace

// The first row has "server" and "database" only inside paths and must not count. The others show
// that case is ignored and that the mysql_ prefix is accepted.
TEST(CmdLineRunner, LogonParametersAreNamedNotGuessedFromValues) {
  const struct { std::vector<std::string> params; bool expected; } cases[] = {
      {{"session=/srv/server/database/x.ldr", "logfile=/tmp/server.log"}, false},
      {{"mysql_server=h"}, true},
      {{"SERVER=h"}, true},
      {{"Database=d"}, true},
      {{"mysql_database=d", "session=a.ldr"}, true},
  };
  for (const auto& c : cases) {
    TDBConvertCmdLineProcessor p(c.params);
    p.Execute();  // fills the parameter list
    EXPECT_EQ(p.HasLogonParams(), c.expected) << c.params[0];
  }
}

// No server is needed: no list has a logon parameter and the named files do not exist, so each run
// ends before a connection. The error must be the last line of the log.
TEST(CmdLineRunner, NoLogonSourceEndsTheRun) {
  TDBObjectFactory dest("MySQL");
  for (const auto& params : std::vector<std::vector<std::string>>{
           {}, {"session=/nowhere/server/x.ldr"}, {"workspace=/nowhere/w.txt"}}) {
    const TRun run = RunWith(params, &dest);
    EXPECT_FALSE(run.Result);
    EXPECT_FALSE(run.Succeeded);
    EXPECT_TRUE(run.Log.ends_with("] [error]\tCan not logon Target DB, no cmd params, no ini values.\r\n")) << run.Log;
  }
}

// The rows share one scratch database and depend on their order. The first creates t with 1 and 2;
// the second adds 3, fails on the unknown table and never reaches 4, which leaves 1,2,3.
TEST(CmdLineRunner, MissingFilesAndScripts) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  const std::string schema = db.CreateScratchDatabase("cmd");
  TTempDir dir;
  const std::string sql = dir.File("setup.sql");
  WriteWholeFile(sql, "create table t (id int primary key);\r\ninsert into t values (1),(2);\r\n");
  const std::string bad = dir.File("bad.sql");
  WriteWholeFile(bad, "insert into t values (3);\ninsert into nowhere values (1);\ninsert into t values (4);\n");

  struct TCase {
    std::vector<std::string> extra;
    bool succeeded;
    std::string logPart;
  } cases[] = {
      {{"sql=" + sql}, true, "] [info]\tend execute sql.\r\n"},
      {{"dest_sql=" + bad}, false, "] [error]\texception: "},
      {{"session=" + dir.File("none.ldr")}, false, "] [error]\tsession file: " + dir.File("none.ldr") + " not exists.\r\n"},
      {{"workspace=" + dir.File("w.txt")}, false, "] [error]\tworkspace file: " + dir.File("w.txt") + " not exists.\r\n"},
  };
  for (const auto& c : cases) {
    TDBObjectFactory dest("MySQL");
    std::vector<std::string> params = LogonParams(schema);
    params.insert(params.end(), c.extra.begin(), c.extra.end());
    const TRun run = RunWith(params, &dest);
    // The logon works in every row, so Result is true even where the script or the file fails.
    EXPECT_TRUE(run.Result) << c.extra[0];
    EXPECT_EQ(run.Succeeded, c.succeeded) << c.extra[0];
    EXPECT_NE(run.Log.find(c.logPart), std::string::npos) << run.Log;
  }
  // The failing script stopped at its failing statement.
  EXPECT_EQ(db.Scalar("select group_concat(id order by id) from " + schema + ".t"), "1,2,3");
}

// The server is reachable but the database does not exist, so the logon itself fails and Result is
// false, unlike the failures above.
TEST(CmdLineRunner, FailedLogonIsReported) {
  REQUIRE_TEST_DB();
  TDBObjectFactory dest("MySQL");
  std::vector<std::string> params = LogonParams("no_such_database_here");
  const TRun run = RunWith(params, &dest);
  EXPECT_FALSE(run.Result);
  EXPECT_NE(run.Log.find("] [error]\tCan not via cmd login database no_such_database_here. "), std::string::npos)
      << run.Log;
}
