// Whole command-line runs of sessions whose source is a URL: the file is
// downloaded from a local server started here, then imported into the
// throwaway MariaDB.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestHttpServer.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// The part files lying in folder.
int PartFileCount(const std::string& folder) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().ends_with(".part")) ++n;
  return n;
}

std::string Program() { return ExtractFilePath(GetExecutablePath()) + "../tabulon"; }

class UrlRun : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
    FSchema = FDb.CreateScratchDatabase("url");
    FDb.Exec("create table " + FSchema + ".orders (id int primary key, customer varchar(50), amount decimal(10,2))");
    WriteWholeFile(FServed.File("orders.csv"), "id,customer,amount\r\n1,\"Smith, J\",12.50\r\n2,Ünal,7\r\n");
  }

  std::string WriteSession(const std::string& url, const std::string& sourceFile,
                           const std::string& name = "orders.ldr", const std::string& loadType = "0") {
    const std::string file = FDir.File(name);
    WriteWholeFile(file, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                         "SourceStoreType=Url\r\nSourceUrl=" + url + "\r\nSourceFile=" + sourceFile +
                         "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=1\r\nDestSchema=" + FSchema +
                         "\r\nDestTable=orders\r\nLoadType=" + loadType + "\r\nSaveTo=Database Table\r\n"
                         "DestFields=id#int##|customer#varchar(50)##|amount#decimal(10,2)##\r\nErrorsToAllow=0\r\n");
    return file;
  }

  // Runs the session from the command line with the logon in the
  // parameters and the per-user folder under the test's folder.
  int Run(const std::string& session) { return RunWith("session=" + session, "run", FLog); }
  // Runs the program with what ("session=..." or "workspace=...") and the
  // logon in the parameters, writing <name>.log and <name>.stderr; log gets
  // the log's text.
  int RunWith(const std::string& what, const std::string& name, std::string& log) {
    const std::string logFile = FDir.File(name + ".log");
    const std::string cmd = "env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' no_proxy=127.0.0.1 '" +
                            Program() + "' '" + what + "' 'logfile=" + logFile + "' 'server=" +
                            TTestDb::Host() + "' 'port=" + std::to_string(TTestDb::Port()) + "' 'username=" +
                            TTestDb::User() + "' 'password=" + TTestDb::Password() + "' 'database=" + FSchema +
                            "' > '" + FDir.File(name + ".stderr") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    log = FileExists(logFile) ? ReadWholeFile(logFile) : "";
    return WEXITSTATUS(rc);
  }

  std::string Rows() {
    std::string out;
    for (const auto& row : FDb.Query("select id, customer, amount from " + FSchema + ".orders order by id"))
      out += *row[0] + "|" + *row[1] + "|" + *row[2] + "\n";
    return out;
  }

  TTempDir FDir;
  TTempDir FServed;
  TTestHttpServer FServer{FServed.Path()};
  TTestMariaDb FDb;
  std::string FSchema;
  std::string FLog;
};
}  // namespace

// The download goes to a folder of its own: a name from the URL never
// replaces a file the program keeps in the per-user folder.
TEST_F(UrlRun, ASessionWithoutAFileDownloadsIntoTheDownloadFolderAndImports) {
  const std::string kept = FDir.File("xdg") + "/tabulon/orders.txt";
  ForceDirectories(ExtractFilePath(kept));
  WriteWholeFile(kept, "the program's own file");
  const int rc = Run(WriteSession(FServer.Url("/redirect/1/file/orders.csv?v=2"), ""));
  EXPECT_EQ(rc, 0) << FLog << ReadWholeFile(FDir.File("run.stderr"));
  EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
  EXPECT_EQ(ReadWholeFile(kept), "the program's own file");
  const std::string downloaded = FDir.File("xdg") + "/tabulon/downloads/orders.txt";
  EXPECT_EQ(ReadWholeFile(downloaded), ReadWholeFile(FServed.File("orders.csv")));
  EXPECT_NE(FLog.find("\tStart download\r\n"), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("\tTo " + downloaded + "\r\n"), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("\tEnd download\r\n"), std::string::npos) << FLog;
}

TEST_F(UrlRun, ASessionWithAFileReplacesItWithTheDownload) {
  const std::string local = FDir.File("local.csv");
  WriteWholeFile(local, "id,customer,amount\r\n9,stale,1\r\n");
  EXPECT_EQ(Run(WriteSession(FServer.Url("/nohead/orders.csv"), local)), 0) << FLog;
  EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
  EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(FServed.File("orders.csv")));
}

TEST_F(UrlRun, AFailedDownloadFailsTheRunNamingTheCauseAndImportsNothing) {
  const std::string local = FDir.File("local.csv");
  WriteWholeFile(local, "id,customer,amount\r\n9,stale,1\r\n");
  EXPECT_EQ(Run(WriteSession(FServer.Url("/file/gone.csv"), local)), 1) << FLog;
  EXPECT_NE(FLog.find("Download exception: "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("404"), std::string::npos) << FLog;
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(ReadWholeFile(local), "id,customer,amount\r\n9,stale,1\r\n");
}

// A password in the URL never reaches the log or the error output, on
// success or failure; the session file keeps the URL as the user saved it.
TEST_F(UrlRun, APasswordInTheUrlIsMaskedInEveryLine) {
  const std::string base = "http://tabulon:opensesame@127.0.0.1:" + std::to_string(FServer.Port());
  const std::string local = FDir.File("local.csv");
  for (const char* path : {"/auth/orders.csv", "/auth/gone.csv"}) {
    SCOPED_TRACE(path);
    const std::string session = WriteSession(base + path, local);
    const int expected = std::string(path) == "/auth/orders.csv" ? 0 : 1;
    EXPECT_EQ(Run(session), expected) << FLog;
    const std::string errors = ReadWholeFile(FDir.File("run.stderr"));
    EXPECT_NE(FLog.find("\tFrom http://tabulon:***@127.0.0.1:"), std::string::npos) << FLog;
    EXPECT_EQ(FLog.find("opensesame"), std::string::npos) << FLog;
    EXPECT_EQ(errors.find("opensesame"), std::string::npos) << errors;
    EXPECT_NE(ReadWholeFile(session).find(base + path), std::string::npos);
  }
  EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
}

// A URL without a path and a password: the file, the rejected-rows file and
// every line are named from the host and path only, never the password. A
// password the HTTP library cannot take fails with a line that says why.
TEST_F(UrlRun, APasswordNeverNamesAFile) {
  WriteWholeFile(FServed.File("index.csv"), "id,customer,amount\r\n1,Ann,1\r\nx,Bob,2\r\n");
  const std::string hostPort = "127.0.0.1:" + std::to_string(FServer.Port());
  EXPECT_EQ(Run(WriteSession("http://tabulon:opensesame@" + hostPort + "#x", "")), 1) << FLog;
  const std::string downloads = FDir.File("xdg") + "/tabulon/downloads/";
  EXPECT_NE(FLog.find("\tTo " + downloads + "a.txt\r\n"), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("Please see the Bad File: "), std::string::npos) << FLog;
  EXPECT_EQ(FLog.find("opensesame"), std::string::npos) << FLog;
  EXPECT_EQ(FLog.find("secret"), std::string::npos) << FLog;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FDir.File("xdg")))
    EXPECT_EQ(entry.path().string().find("opensesame"), std::string::npos) << entry.path();
  EXPECT_EQ(Rows(), "1|Ann|1.00\n");

  EXPECT_EQ(Run(WriteSession("http://tabulon:open#sesame@" + hostPort + "/auth/index.csv", "")), 1) << FLog;
  EXPECT_NE(FLog.find("\tFrom http://tabulon:***@" + hostPort + "/auth/index.csv\r\n"), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("cannot be used"), std::string::npos) << FLog;
  EXPECT_EQ(FLog.find("sesame"), std::string::npos) << FLog;
}

// Two runs of one session overlapping (the next scheduled run starting while
// the last still downloads) each download whole and load every row.
TEST_F(UrlRun, OverlappingRunsEachLoadTheWholeDownload) {
  FDb.Exec("drop table " + FSchema + ".orders");
  FDb.Exec("create table " + FSchema + ".orders (id int, customer varchar(50), amount decimal(10,2))");
  std::string rows = "id,customer,amount\r\n";
  for (int i = 1; i <= 100; ++i) rows += std::to_string(i) + ",c" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
  WriteWholeFile(FServed.File("many.csv"), rows);
  const std::string session = WriteSession(FServer.Url("/slow/many.csv"), FDir.File("local.csv"));
  int rc[2] = {-1, -1};
  std::string logs[2];
  std::thread first([&] { rc[0] = RunWith("session=" + session, "first", logs[0]); });
  const bool downloading = Eventually([&] { return PartFileCount(FDir.Path()) > 0; });
  std::thread second([&] { rc[1] = RunWith("session=" + session, "second", logs[1]); });
  first.join();
  second.join();
  ASSERT_TRUE(downloading);
  EXPECT_EQ(rc[0], 0) << logs[0];
  EXPECT_EQ(rc[1], 0) << logs[1];
  EXPECT_EQ(FDb.Scalar("select concat(count(*), ' ', count(distinct id), ' ', min(id), ' ', max(id)) from " +
                       FSchema + ".orders"),
            "200 100 1 100");
  EXPECT_EQ(FDb.Scalar("select count(*) from (select id from " + FSchema +
                       ".orders group by id having count(*) <> 2) x"),
            "0");
  EXPECT_EQ(PartFileCount(FDir.Path()), 0);
}

// A compressed answer is loaded decoded; one that cannot be decoded fails the
// run naming its encoding, and the table of a Replace load is untouched.
TEST_F(UrlRun, CompressedAnswersLoadDecodedOrFailNamingTheEncoding) {
  FDb.Exec("insert into " + FSchema + ".orders values (9, 'earlier', 1)");
  const std::string local = FDir.File("local.csv");
  EXPECT_EQ(Run(WriteSession(FServer.Url("/encoding/x-squeezed/orders.csv"), local, "orders.ldr", "1")), 1) << FLog;
  EXPECT_NE(FLog.find("\"x-squeezed\""), std::string::npos) << FLog;
  EXPECT_EQ(Rows(), "9|earlier|1.00\n");

  EXPECT_EQ(Run(WriteSession(FServer.Url("/gzip/orders.csv"), local, "orders.ldr", "1")), 0) << FLog;
  EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
  EXPECT_EQ(ReadWholeFile(local), ReadWholeFile(FServed.File("orders.csv")));
}

// A body that never ends fails at the time limit of conf.ini; the earlier
// copy of the file stays and nothing is loaded.
TEST_F(UrlRun, AnEndlessBodyFailsAtTheTimeLimit) {
  ForceDirectories(FDir.File("xdg") + "/tabulon");
  WriteWholeFile(FDir.File("xdg") + "/tabulon/conf.ini", "[App]\r\nDownloadTimeLimit=2\r\n");
  const std::string local = FDir.File("local.csv");
  WriteWholeFile(local, "id,customer,amount\r\n9,stale,1\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(WriteSession(FServer.Url("/endless"), local)), 1) << FLog;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_NE(FLog.find("time limit of 2 seconds"), std::string::npos) << FLog;
  EXPECT_EQ(ReadWholeFile(local), "id,customer,amount\r\n9,stale,1\r\n");
  EXPECT_EQ(PartFileCount(FDir.Path()), 0);
  EXPECT_EQ(Rows(), "");
}

// A session of a workspace that fails to start ends the workspace; the log
// ends naming every session that did not run, and the status is 1.
TEST_F(UrlRun, AWorkspaceStoppedByAFailedSessionNamesTheSessionsNotRun) {
  WriteWholeFile(FServed.File("more.csv"), "id,customer,amount\r\n3,Third,3\r\n");
  const struct {
    const char* Name;
    std::string SecondUrl, SecondFile;
  } cases[] = {
      {"download fails", FServer.Url("/file/gone.csv"), FDir.File("second.csv")},
      {"source file missing", "", FDir.File("nowhere/second.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FDb.Exec("delete from " + FSchema + ".orders");
    const std::string first = WriteSession(FServer.Url("/file/orders.csv"), FDir.File("first.csv"), "first.ldr");
    const std::string second = WriteSession(c.SecondUrl, c.SecondFile, "second.ldr");
    const std::string third = WriteSession(FServer.Url("/file/more.csv"), FDir.File("third.csv"), "third.ldr");
    const std::string fourth = FDir.File("fourth.ldr");
    WriteWholeFile(FDir.File("workspace.txt"), first + "\n" + second + "\n" + third + "\n" + fourth + "\n");
    std::string log;
    EXPECT_EQ(RunWith("workspace=" + FDir.File("workspace.txt"), "workspace", log), 1) << log;
    EXPECT_TRUE(log.ends_with("] [error]\tThe workspace ended before these sessions ran: " + third + ", " + fourth +
                              "\r\n"))
        << log;
    EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
  }
}
