// Whole command-line runs of sessions whose source is a URL: the file is
// downloaded from a local server started here, then imported into the
// throwaway MariaDB.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestHttpServer.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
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

  std::string WriteSession(const std::string& url, const std::string& sourceFile) {
    const std::string file = FDir.File("orders.ldr");
    WriteWholeFile(file, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                         "SourceStoreType=Url\r\nSourceUrl=" + url + "\r\nSourceFile=" + sourceFile +
                         "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=1\r\nDestSchema=" + FSchema +
                         "\r\nDestTable=orders\r\nLoadType=0\r\nSaveTo=Database Table\r\n"
                         "DestFields=id#int##|customer#varchar(50)##|amount#decimal(10,2)##\r\nErrorsToAllow=0\r\n");
    return file;
  }

  // Runs the session from the command line with the logon in the
  // parameters and the per-user folder under the test's folder.
  int Run(const std::string& session) {
    const std::string log = FDir.File("run.log");
    const std::string cmd = "env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' no_proxy=127.0.0.1 '" +
                            Program() + "' 'session=" + session + "' 'logfile=" + log + "' 'server=" +
                            TTestDb::Host() + "' 'port=" + std::to_string(TTestDb::Port()) + "' 'username=" +
                            TTestDb::User() + "' 'password=" + TTestDb::Password() + "' 'database=" + FSchema +
                            "' > '" + FDir.File("stderr.txt") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    FLog = FileExists(log) ? ReadWholeFile(log) : "";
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

TEST_F(UrlRun, ASessionWithoutAFileDownloadsIntoThePerUserFolderAndImports) {
  const int rc = Run(WriteSession(FServer.Url("/redirect/1/file/orders.csv?v=2"), ""));
  EXPECT_EQ(rc, 0) << FLog << ReadWholeFile(FDir.File("stderr.txt"));
  EXPECT_EQ(Rows(), "1|Smith, J|12.50\n2|Ünal|7.00\n");
  const std::string downloaded = FDir.File("xdg") + "/tabulon/orders.txt";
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
