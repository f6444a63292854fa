// Whole unattended runs: the program started from a generated batch script
// with a saved session, loading text files into the throwaway MariaDB.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "TestTcpProxy.h"
#include "ULogonBatchOptions.h"
#include "UMysqlDBLogonOption.h"
#include "UPaths.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"

namespace {
// The program built beside the test programs (build/<kind>/tabulon).
std::string Program() { return ExtractFilePath(GetExecutablePath()) + "../tabulon"; }

class UnattendedRun : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
    FSchema = Db().CreateScratchDatabase("run");
    Db().Exec("create table " + FSchema +
             ".orders (id int primary key, customer varchar(50), placed date, amount decimal(10,2), note varchar(20))");
    // The batch file stores a logon with a password, as a scheduled run needs.
    Db().Exec("create user if not exists 'tab_runner'@'%' identified by 'run pw'");
    Db().Exec("grant all on `" + FSchema + "`.* to 'tab_runner'@'%'");
    FData = FDir.File("data");
    ForceDirectories(FData);
  }

  // The session file of a one-file or a folder import into `orders`.
  std::string WriteSession(const std::string& name, const std::string& sourceKeys, const std::string& loadType,
                           const std::string& updateKey = "", const std::string& placedFormat = "dd/mm/yyyy",
                           bool header = true) {
    const bool folder = name.ends_with(".ldm");
    std::string text = "[Load]\r\nConvertType=" + std::string(folder ? "TxtSetToTable" : "TxtToTable") +
                       "\r\nSourceType=" + (folder ? "TxtSet" : "Txt") + "\r\nDestType=Table\r\n" + sourceKeys +
                       "SourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=" + (header ? "1" : "0") + "\r\nDestSchema=" + FSchema +
                       "\r\nDestTable=orders\r\nLoadType=" + loadType + "\r\n" +
                       (updateKey.empty() ? "" : "UpdateKey=" + updateKey + "\r\n") +
                       "SaveTo=Database Table\r\nDestFields=id#int##|customer#varchar(50)##|placed#date#" + placedFormat + "#|"
                       "amount#decimal(10,2)##|note#varchar(20)##-\r\nErrorsToAllow=0\r\n";
    const std::string file = FDir.File(name);
    WriteWholeFile(file, text);
    return file;
  }

  // Stores the runner's logon, with its password as a scheduled run needs,
  // in the session file, as making a batch file does.
  void StoreLogon(TLogonBatchOptions& options) {
    TMysqlDBLogonOption logon;
    TUniConnection c;
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(Port());
    c.SetUsername("tab_runner");
    c.SetPassword("run pw");
    c.SetDatabase(FSchema);
    logon.ReadFromConnection(c);
    logon.SavePassword = true;
    options.DestLogon = &logon;
    EXPECT_TRUE(options.Check()) << options.ErrorMessage;
    options.SaveLogons();
    options.DestLogon = nullptr;
  }

  // Makes the batch script with the logon stored in the session, runs it
  // with no display and returns its exit status.
  int RunBatch(const std::string& session) { return Run("'" + MakeBatch(session) + "'"); }

  // The batch script of session, with the logon stored in it.
  std::string MakeBatch(const std::string& session) {
    TLogonBatchOptions options;
    options.SessionFile = session;
    options.LogFile = FDir.File("run.log");
    options.BatchFile = FDir.File("run.sh");
    StoreLogon(options);
    WriteWholeFile(options.BatchFile, options.BatchText(Program()));
    ::chmod(options.BatchFile.c_str(), 0755);
    return options.BatchFile;
  }

  // Starts the batch script of session as Run would, in a process group of
  // its own, and returns at once: the group's number.
  pid_t StartBatch(const std::string& session) {
    const std::string command = "exec env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' " + FEnv + "'" +
                                MakeBatch(session) + "' > '" + FDir.File("stderr.txt") + "' 2>&1";
    const pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(child, child);
    return child;
  }

  // Runs the sessions of a workspace file, logging on with the logon stored
  // in the first one.
  int RunWorkspace(const std::vector<std::string>& sessions) {
    TLogonBatchOptions options;
    options.SessionFile = sessions.at(0);
    options.LogFile = FDir.File("run.log");
    options.BatchFile = FDir.File("run.sh");
    StoreLogon(options);
    std::string list;
    for (const std::string& s : sessions) list += s + "\n";
    WriteWholeFile(FDir.File("workspace.txt"), list);
    return Run("'" + Program() + "' 'session=" + sessions[0] + "' 'workspace=" + FDir.File("workspace.txt") +
               "' 'logfile=" + options.LogFile + "'");
  }

  // Runs a command line with no display and the per-user folder under the
  // test's folder; returns its exit status and keeps the run's log.
  int Run(const std::string& commandLine) {
    const std::string logFile = FDir.File("run.log");
    DeleteFile(logFile);
    const int rc = std::system(("env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' " + FEnv + commandLine + " > '" +
                                FDir.File("stderr.txt") + "' 2>&1")
                                   .c_str());
    FLog = FileExists(logFile) ? ReadWholeFile(logFile) : "";
    return WEXITSTATUS(rc);
  }

  std::string Rows() {
    std::string out;
    for (const auto& row : Db().Query("select id, customer, placed, amount, coalesce(note, '<null>') from " +
                                     FSchema + ".orders order by id")) {
      for (const auto& v : row) out += (v ? *v : "<NULL>") + "|";
      out += "\n";
    }
    return out;
  }

  // The server the test loads into: the shared one unless FPort names another.
  int Port() const { return FPort ? FPort : TTestDb::Port(); }
  // Made once the server is known to be there.
  TTestMariaDb& Db() {
    if (!FDb) FDb = std::make_unique<TTestMariaDb>(TTestDb::Host(), Port());
    return *FDb;
  }
  std::unique_ptr<TTestMariaDb> FDb;
  int FPort = 0;
  std::string FEnv;  // NAME=value pairs for the program's environment, each followed by a blank
  TTempDir FDir;
  std::string FSchema;
  std::string FData;
  std::string FLog;
};
}  // namespace

TEST_F(UnattendedRun, BatchScriptLoadsEveryRowOfTheFile) {
  WriteWholeFile(FData + "/orders.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,\"Smith, J\",25/02/2024,\"1,234.50\",-\r\n"
                 "2,Ünal,03/04/2024,7,\"a \"\"b\"\"\"\r\n"
                 "3,李,31/12/2023,0.5,x\r\n");
  const std::string session = WriteSession("orders.ldr", "SourceFile=" + FData + "/orders.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 0) << FLog << ReadWholeFile(FDir.File("stderr.txt"));
  EXPECT_EQ(Rows(), "1|Smith, J|2024-02-25|1234.50|<null>|\n"
                    "2|Ünal|2024-04-03|7.00|a \"b\"|\n"
                    "3|李|2023-12-31|0.50|x|\n");
  EXPECT_TRUE(FLog.ends_with("] Total Convert Records: 3\r\n" + FLog.substr(FLog.rfind('[')))) << FLog;
  EXPECT_NE(FLog.find("] End Convert\r\n"), std::string::npos);
}

TEST_F(UnattendedRun, FolderSessionLoadsEveryFile) {
  WriteWholeFile(FData + "/a.csv", "id,customer,placed,amount,note\r\n1,a,01/01/2024,1,x\r\n2,b,02/01/2024,2,x\r\n");
  WriteWholeFile(FData + "/b.csv", "id,customer,placed,amount,note\r\n3,c,03/01/2024,3,x\r\n");
  WriteWholeFile(FData + "/c.csv", "id,customer,placed,amount,note\r\n4,d,04/01/2024,4,x\r\n5,e,05/01/2024,5,x\r\n");
  const std::string session =
      WriteSession("folder.ldm", "DataFolder=" + FData + "\r\nFilter=*.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 0) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,2,3,4,5");
  EXPECT_NE(FLog.find("] Succeeded 3 files\r\n"), std::string::npos) << FLog;
}

TEST_F(UnattendedRun, LoadTypes) {
  const struct { const char* loadType; const char* key; const char* expected; } cases[] = {
      {"1", "", "1:new1|3:new3|"},                 // Replace: only the file's rows
      {"2", "id", "1:new1|2:old2|"},               // Update: existing rows change, no new rows (3 is left out)
      {"3", "id", "1:new1|2:old2|3:new3|"},        // Upsert: change and add
  };
  for (const auto& c : cases) {
    Db().Exec("delete from " + FSchema + ".orders");
    Db().Exec("insert into " + FSchema + ".orders values (1,'old1','2020-01-01',1,'-'),(2,'old2','2020-01-01',2,'-')");
    WriteWholeFile(FData + "/new.csv",
                   "id,customer,placed,amount,note\r\n1,new1,01/01/2024,10,y\r\n3,new3,01/01/2024,30,y\r\n");
    const std::string session =
        WriteSession("new.ldr", "SourceFile=" + FData + "/new.csv\r\n", c.loadType, c.key);
    // An update whose key matches no row is no error: the log counts it.
    const bool update = std::string(c.loadType) == "2";
    EXPECT_EQ(RunBatch(session), 0) << c.loadType << FLog;
    EXPECT_EQ(FLog.find(" rows can not convert"), std::string::npos) << FLog;
    EXPECT_EQ(FLog.find("1 row matched no row of the table `" + FSchema + "`.`orders` by the update key") !=
                  std::string::npos,
              update)
        << FLog;
    std::string got;
    for (const auto& row : Db().Query("select id, customer from " + FSchema + ".orders order by id"))
      got += *row[0] + ":" + *row[1] + "|";
    EXPECT_EQ(got, c.expected) << "LoadType " << c.loadType;
  }
}

// A load type that is not one of the stored numbers is never guessed at:
// the run stops before the table is touched, naming the key and the values
// it takes.
TEST_F(UnattendedRun, UnknownLoadTypeStopsTheRunAndLeavesTheTable) {
  // Appended, the new row would be added and the known one rejected.
  WriteWholeFile(FData + "/new.csv",
                 "id,customer,placed,amount,note\r\n1,new1,01/01/2024,10,y\r\n3,new3,01/01/2024,30,y\r\n");
  for (const char* loadType : {"Update", "7"}) {
    SCOPED_TRACE(loadType);
    Db().Exec("delete from " + FSchema + ".orders");
    Db().Exec("insert into " + FSchema + ".orders values (1,'old1','2020-01-01',1,'-'),(2,'old2','2020-01-01',2,'-')");
    const std::string session = WriteSession("new.ldr", "SourceFile=" + FData + "/new.csv\r\n", loadType, "id");
    EXPECT_EQ(RunBatch(session), 1) << FLog;
    EXPECT_NE(FLog.find("[error]\tSession file \"" + session + "\": \"LoadType\" is \"" + loadType +
                        "\", but it must be one of 0 (Append), 1 (Replace), 2 (Update), 3 (Upsert).\r\n"),
              std::string::npos)
        << FLog;
    EXPECT_EQ(FLog.find("Start Convert"), std::string::npos) << FLog;
    EXPECT_EQ(Db().Scalar("select group_concat(concat(id, ':', customer) order by id) from " + FSchema + ".orders"),
              "1:old1,2:old2");
  }
}

// In a folder, an entry that should be a file but cannot be read fails as
// an item, so the run does not end as a success; entries that are no files
// are left out with a line saying why.
TEST_F(UnattendedRun, FolderEntriesThatAreNoReadableFilesAreReported) {
  WriteWholeFile(FData + "/a.csv", "id,customer,placed,amount,note\r\n1,a,01/01/2024,1,x\r\n");
  WriteWholeFile(FData + "/b.csv", "id,customer,placed,amount,note\r\n2,b,02/01/2024,2,x\r\n");
  WriteWholeFile(FData + "/c.csv", "id,customer,placed,amount,note\r\n3,c,03/01/2024,3,x\r\n");
  ASSERT_EQ(::symlink("moved-away.csv", (FData + "/d.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo((FData + "/e.csv").c_str(), 0644), 0);
  ASSERT_TRUE(ForceDirectories(FData + "/f.csv"));
  const std::string session = WriteSession("folder.ldm", "DataFolder=" + FData + "\r\nFilter=*.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,2,3");
  for (const std::string& line :
       {"[warn]\tCannot read \"" + FData + "/d.csv\": a broken link (No such file or directory); its item fails.",
        "[warn]\tSkipped \"" + FData + "/e.csv\": not a file but a FIFO.",
        "[warn]\tSkipped \"" + FData + "/f.csv\": a folder, and subfolders are not searched.",
        std::string("] Total 4 files\r\n"), std::string("] Succeeded 3 files\r\n"),
        std::string("] Failed (partly) 1 files\r\n"), "] Can not find file: " + FData + "/d.csv\r\n"})
    EXPECT_NE(FLog.find(line), std::string::npos) << line << "\n" << FLog;
}

TEST_F(UnattendedRun, BadRowsGoToTheRejectedRowsFile) {
  // Row 3 repeats a key, row 4 has a date that is no date.
  WriteWholeFile(FData + "/mixed.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a,01/01/2024,1,x\r\n"
                 "2,b,02/01/2024,2,x\r\n"
                 "2,dup,03/01/2024,3,x\r\n"
                 "4,d,31/02/2024,4,x\r\n"
                 "5,e,05/01/2024,5,x\r\n");
  const std::string session = WriteSession("mixed.ldr", "SourceFile=" + FData + "/mixed.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 1) << FLog;  // not every row went in
  const int64_t inTable = std::stoll(Db().Scalar("select count(*) from " + FSchema + ".orders"));
  TStringList bad;
  bad.SetText(ReadWholeFile(FDir.File("xdg/tabulon/mixed_bad.txt")));
  ASSERT_GE(bad.Count(), 1);
  const int64_t rejected = bad.Count() - 1;  // after the header line
  EXPECT_EQ(inTable + rejected, 5) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,2,5");
  // The date is refused as it is read, the repeated key when its batch
  // reaches the server.
  EXPECT_EQ(bad.Text(), "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\"\r\n"
                        "\"4\",\"d\",\"31/02/2024\",\"4\",\"x\"\r\n"
                        "\"2\",\"dup\",\"03/01/2024\",\"3\",\"x\"\r\n");
  EXPECT_NE(FLog.find("3 records    Elapsed: "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find(".  2 rows can not convert."), std::string::npos) << FLog;
}

TEST_F(UnattendedRun, RowsWithTooManyValuesAreRejectedWhole) {
  WriteWholeFile(FData + "/shifted.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,Smith, J,01/01/2024,1,x\r\n"
                 "2,Jones,02/01/2024,2,x\r\n");
  const std::string session = WriteSession("shifted.ldr", "SourceFile=" + FData + "/shifted.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id) from " + FSchema + ".orders"), "2");
  EXPECT_EQ(ReadWholeFile(FDir.File("xdg/tabulon/shifted_bad.txt")),
            "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\"\r\n"
            "\"1\",\"Smith\",\"J\",\"01/01/2024\",\"1\",\"x\"\r\n");
  EXPECT_NE(FLog.find("The record has 6 values, the file has 5 columns."), std::string::npos) << FLog;
}

TEST_F(UnattendedRun, DateColumnWithoutFormatTakesTheFormatOfItsValues) {
  // The server would read "05/06/07" as 2005-06-07, "12.03.20" as 2012-03-20
  // and "1/2/20" as 0001-02-20: without a format the column's values decide
  // it, and a value of another shape is rejected.
  WriteWholeFile(FData + "/loose.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a,2024-02-25,1,x\r\n"
                 "2,b,05/06/07,2,x\r\n"
                 "3,c,12.03.20,3,x\r\n"
                 "4,d,1/2/20,4,x\r\n"
                 "5,e,2023-12-31,5,x\r\n");
  const std::string session = WriteSession("loose.ldr", "SourceFile=" + FData + "/loose.csv\r\n", "0", "", "");
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(concat(id, '=', placed) order by id) from " + FSchema + ".orders"),
            "1=2024-02-25,5=2023-12-31");
  TStringList bad;
  bad.SetText(ReadWholeFile(FDir.File("xdg/tabulon/loose_bad.txt")));
  EXPECT_EQ(bad.Count(), 4) << bad.Text();
}

// Every row ends in the table with exactly its value or in the rejected-rows
// file with its bytes as they stand in the file: a byte that the encoding
// cannot decode spoils only its own row, and no encoding is guessed over a
// declared one.
TEST_F(UnattendedRun, RowsAreNeverStoredReDecoded) {
  WriteWholeFile(FData + "/enc.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,caf\xC3\xA9,01/01/2024,1,x\r\n"
                 "2,caf\xE9,02/01/2024,2,x\r\n"
                 "3,Zo\xC3\xAB,03/01/2024,3,x\r\n");
  for (const char* encoding : {"Auto Detect", "UTF-8"}) {
    Db().Exec("delete from " + FSchema + ".orders");
    const std::string session = WriteSession(
        "enc.ldr", "SourceFile=" + FData + "/enc.csv\r\nSourceEncodingName=" + std::string(encoding) + "\r\n", "0");
    EXPECT_EQ(RunBatch(session), 1) << encoding << FLog;
    EXPECT_EQ(Db().Scalar("select group_concat(concat(id, '=', customer) order by id) from " + FSchema + ".orders"),
              "1=caf\xC3\xA9,3=Zo\xC3\xAB")
        << encoding;
    EXPECT_EQ(ReadWholeFile(FDir.File("xdg/tabulon/enc_bad.txt")),
              "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\"\r\n"
              "\"2\",\"caf\xE9\",\"02/01/2024\",\"2\",\"x\"\r\n")
        << encoding;
    EXPECT_NE(FLog.find("The record holds bytes that cannot be read as UTF-8."), std::string::npos) << FLog;
  }

  // "Ansi" is the ANSI code page even where the bytes would be UTF-8.
  Db().Exec("delete from " + FSchema + ".orders");
  WriteWholeFile(FData + "/ansi.csv", "id,customer,placed,amount,note\r\n1,\xC3\xA9t\xE9,01/01/2024,1,x\r\n");
  const std::string session =
      WriteSession("ansi.ldr", "SourceFile=" + FData + "/ansi.csv\r\nSourceEncodingName=Ansi\r\n", "0");
  EXPECT_EQ(RunBatch(session), 0) << FLog;
  EXPECT_EQ(Db().Scalar("select customer from " + FSchema + ".orders"), "\xC3\x83\xC2\xA9t\xC3\xA9");
}

// Control bytes inside values are data: stored as they stand.
TEST_F(UnattendedRun, ControlBytesAreData) {
  using namespace std::string_literals;
  WriteWholeFile(FData + "/ctl.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a\x0B" "b\x0C" "c,01/01/2024,1,\x1B[1mx\r\n"
                 "2,z\x1Az,02/01/2024,2,n\0l\r\n"
                 "3,c,03/01/2024,3,x\r\n\x1A"s);
  const std::string session = WriteSession("ctl.ldr", "SourceFile=" + FData + "/ctl.csv\r\n", "0");
  EXPECT_EQ(RunBatch(session), 0) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(concat(id, '=', hex(customer), '/', hex(note)) order by id) from " +
                        FSchema + ".orders"),
            "1=610B620C63/1B5B316D78,2=7A1A7A/6E006C,3=63/78");
}

// A quote left open in multi-line mode does not swallow the rest of the
// file into a loaded row: the record is rejected and the run fails.
TEST_F(UnattendedRun, UnclosedQuoteIsAReadError) {
  WriteWholeFile(FData + "/open.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a,01/01/2024,1,\"open\r\n"
                 "2,b,02/01/2024,2,x\r\n");
  const std::string session =
      WriteSession("open.ldr", "SourceFile=" + FData + "/open.csv\r\nSourceMultiLine=1\r\n", "0");
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders"), "0");
  EXPECT_EQ(ReadWholeFile(FDir.File("xdg/tabulon/open_bad.txt")),
            "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\"\r\n"
            "\"1\",\"a\",\"01/01/2024\",\"1\",\"\"\"open\r\n2,b,02/01/2024,2,x\"\r\n");
  EXPECT_NE(FLog.find("The record has a quoted value that is not closed before the end of the file."),
            std::string::npos)
      << FLog;
}

// A file without a header whose first row ends with an empty value keeps
// its last column.
TEST_F(UnattendedRun, FirstRowWithAnEmptyLastValue) {
  WriteWholeFile(FData + "/trail.csv",
                 "1,a,01/01/2024,1,\r\n"
                 "2,b,02/01/2024,2,x\r\n"
                 "3,c,03/01/2024,3,y\r\n");
  const std::string session =
      WriteSession("trail.ldr", "SourceFile=" + FData + "/trail.csv\r\n", "0", "", "dd/mm/yyyy", false);
  EXPECT_EQ(RunBatch(session), 0) << FLog;
  EXPECT_EQ(Rows(), "1|a|2024-01-01|1.00||\n"
                    "2|b|2024-01-02|2.00|x|\n"
                    "3|c|2024-01-03|3.00|y|\n");
}

TEST_F(UnattendedRun, RejectedRowThatCannotBeSavedIsAnErrorOfTheRun) {
  // Line 2 has a value too many, line 3 an impossible date (refused before
  // it reaches the server), line 5 a key the server refuses in its batch.
  WriteWholeFile(FData + "/full.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,Smith, J,01/01/2024,1,x\r\n"
                 "2,a,31/02/2024,1,x\r\n"
                 "3,b,02/01/2024,2,x\r\n"
                 "3,c,03/01/2024,3,x\r\n");
  const std::string session = WriteSession("full.ldr", "SourceFile=" + FData + "/full.csv\r\n", "0");
  const std::string folder = FDir.File("xdg/tabulon");
  ForceDirectories(folder);
  TSmallDisk disk(folder, 4096);
  WriteWholeFile(folder + "/filler", std::string(4096, '.'));  // the per-user folder's disk is full
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "3");
  EXPECT_FALSE(FileExists(folder + "/full_bad.txt"));
  const std::string where = " could not be saved in the rejected-rows file \"" + folder + "/full_bad.txt\": ";
  EXPECT_NE(FLog.find("The rejected row at Line 2" + where), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("The rejected row at Line 3" + where), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("1 rejected row of a failed batch ending at Line "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find(where + "Cannot write file"), std::string::npos) << FLog;
  EXPECT_EQ(FLog.find("Please see the Bad File"), std::string::npos) << FLog;
}

TEST_F(UnattendedRun, WorkspaceSessionsOfSameNamedFilesKeepTheirOwnRejectedRows) {
  ForceDirectories(FData + "/a");
  ForceDirectories(FData + "/b");
  const std::string header = "id,customer,placed,amount,note\r\n";
  WriteWholeFile(FData + "/a/data.csv", header + "1,a,01/01/2024,1,x\r\n2,a,31/02/2024,2,x\r\n");
  WriteWholeFile(FData + "/b/data.csv", header + "3,b,30/02/2024,3,x\r\n4,b,04/01/2024,4,x\r\n");
  const std::vector<std::string> sessions = {
      WriteSession("a.ldr", "SourceFile=" + FData + "/a/data.csv\r\n", "0"),
      WriteSession("b.ldr", "SourceFile=" + FData + "/b/data.csv\r\n", "0")};
  EXPECT_EQ(RunWorkspace(sessions), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,4");
  const std::string folder = FDir.File("xdg/tabulon/");
  const std::string bom = "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\"\r\n";
  const std::string aRows = bom + "\"2\",\"a\",\"31/02/2024\",\"2\",\"x\"\r\n";
  const std::string bRows = bom + "\"3\",\"b\",\"30/02/2024\",\"3\",\"x\"\r\n";
  EXPECT_EQ(ReadWholeFile(folder + "data_bad.txt"), aRows);
  EXPECT_EQ(ReadWholeFile(folder + "data_bad_2.txt"), bRows);
  const size_t aLine = FLog.find("Please see the Bad File: " + folder + "data_bad.txt.");
  const size_t bLine = FLog.find("Please see the Bad File: " + folder + "data_bad_2.txt.");
  EXPECT_NE(aLine, std::string::npos) << FLog;
  EXPECT_NE(bLine, std::string::npos) << FLog;
  EXPECT_LT(aLine, bLine) << FLog;

  // The same workspace again without rejected rows: the files of the first
  // run are only kept as backups.
  WriteWholeFile(FData + "/a/data.csv", header + "5,a,05/01/2024,5,x\r\n");
  WriteWholeFile(FData + "/b/data.csv", header + "6,b,06/01/2024,6,x\r\n");
  EXPECT_EQ(RunWorkspace(sessions), 0) << FLog;
  EXPECT_FALSE(FileExists(folder + "data_bad.txt"));
  EXPECT_FALSE(FileExists(folder + "data_bad_2.txt"));
  EXPECT_EQ(ReadWholeFile(folder + "data_bad.txt.bak"), aRows);
  EXPECT_EQ(ReadWholeFile(folder + "data_bad_2.txt.bak"), bRows);
}

TEST_F(UnattendedRun, SqlFileRunRejectsWhatTheServerWouldRefuse) {
  // Each of rows 2 to 6 holds a value a live load rejects: the script
  // leaves those rows out, names them in the rejected-rows file and the
  // run's exit status; the script runs on the server to its end.
  Db().Exec("create table " + FSchema + ".sentinel (x int)");
  Db().Exec("insert into " + FSchema + ".sentinel values (1)");
  WriteWholeFile(FData + "/script.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a,01/01/2024,1,x\r\n"
                 "\"7); DELETE FROM sentinel; --\",b,02/01/2024,2,x\r\n"
                 "3,c,03/01/2024,\"7); DELETE FROM sentinel; --\",x\r\n"
                 "4,d,31/02/2024,4,x\r\n"
                 "5,e,05/01/2024,12.345,x\r\n"
                 "6,f,06/01/2024,6,a note much longer than the column\r\n"
                 "7,g,07/01/2024,\"(7.5)\",y\r\n");
  std::string session = ReadWholeFile(WriteSession("script.ldr", "SourceFile=" + FData + "/script.csv\r\n", "0"));
  const std::string sqlFile = FDir.File("out/orders.sql");
  session = StringReplace(session, "SaveTo=Database Table\r\n", "SaveTo=SQL File\r\nSaveToSqlFile=" + sqlFile + "\r\n");
  WriteWholeFile(FDir.File("script.ldr"), session);
  EXPECT_EQ(RunBatch(FDir.File("script.ldr")), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders"), "0");  // nothing was loaded
  TStringList bad;
  bad.SetText(ReadWholeFile(FDir.File("xdg/tabulon/script_bad.txt")));
  ASSERT_EQ(bad.Count(), 6) << bad.Text();
  EXPECT_EQ(bad[1], "\"7); DELETE FROM sentinel; --\",\"b\",\"02/01/2024\",\"2\",\"x\"");
  EXPECT_EQ(bad[5].rfind("\"6\",", 0), 0u);
  EXPECT_NE(FLog.find(".  5 rows can not convert."), std::string::npos) << FLog;

  const TClientRun run = RunClientScript(FSchema, sqlFile);
  ASSERT_EQ(run.Status, 0) << run.Output << ReadWholeFile(sqlFile);
  EXPECT_EQ(Rows(), "1|a|2024-01-01|1.00|x|\n"
                    "7|g|2024-01-07|-7.50|y|\n");
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".sentinel"), "1");
}

// An item that fails after it wrote rows states them: the rows in the table
// are the rows its line and the totals count.
TEST_F(UnattendedRun, AFailedItemCountsTheRowsItWrote) {
  std::string text = "id,customer,placed,amount,note\r\n";
  for (int i = 1; i <= 1500; ++i) text += std::to_string(i) + ",c,01/01/2024,1,x\r\n";
  text += "9999," + std::string(5000, 'y') + ",01/01/2024,1,x\r\n";  // a line too long to read
  text += "10000,after,01/01/2024,1,x\r\n";
  WriteWholeFile(FData + "/long.csv", text);
  const std::string session = WriteSession("long.ldr", "SourceFile=" + FData + "/long.csv\r\n", "0");
  FEnv = "TABULON_TEST_MAX_RECORD_LENGTH=1000 ";
  EXPECT_EQ(RunBatch(session), 1) << FLog;
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders"), "1500");
  EXPECT_NE(FLog.find("is longer than 1000 bytes."), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("] 1500 records    Elapsed: "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("] Total Convert Records: 1500\r\n"), std::string::npos) << FLog;
}

// "Replace" empties the table only once a row is ready to be written: a load
// that writes no row leaves the table as it was, and a file without rows
// empties it.
TEST_F(UnattendedRun, ReplaceKeepsTheTableUntilARowIsReady) {
  const std::string header = "id,customer,placed,amount,note\r\n";
  const std::string badDates = header + "3,a,31/02/2024,1,x\r\n4,b,30/02/2024,2,x\r\n";
  const std::string good = header + "5,new,01/01/2024,1,x\r\n";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // one file: a one-file session, else a folder
    int exit;
    const char* rows;
  } cases[] = {
      {"wrong delimiter", {{"a.csv", "id;customer;placed;amount;note\r\n3;a;01/01/2024;1;x\r\n"}}, 1, "1,2"},
      {"every row fails", {{"a.csv", badDates}}, 1, "1,2"},
      {"no rows", {{"a.csv", header}}, 0, ""},
      {"folder, first file fails", {{"a.csv", badDates}, {"b.csv", good}}, 1, "5"},
      {"folder, every file fails", {{"a.csv", badDates}, {"b.csv", badDates}}, 1, "1,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Db().Exec("delete from " + FSchema + ".orders");
    Db().Exec("insert into " + FSchema + ".orders values (1,'old1','2020-01-01',1,'-'),(2,'old2','2020-01-01',2,'-')");
    const std::string folder = FDir.File(std::string("in_") + std::to_string(&c - cases));
    ForceDirectories(folder);
    for (const auto& [name, text] : c.files) WriteWholeFile(folder + "/" + name, text);
    const std::string session =
        c.files.size() == 1
            ? WriteSession("replace.ldr", "SourceFile=" + folder + "/" + c.files[0].first + "\r\n", "1")
            : WriteSession("replace.ldm", "DataFolder=" + folder + "\r\nFilter=*.csv\r\n", "1");
    EXPECT_EQ(RunBatch(session), c.exit) << FLog;
    EXPECT_EQ(Db().Scalar("select coalesce(group_concat(id order by id), '') from " + FSchema + ".orders"), c.rows)
        << FLog;
  }
}

// A Replace whose every new row the server refuses (a check, a trigger, a
// foreign key) leaves the old rows as they were, whatever the error limit;
// one that stores rows removes the old ones and says how many.
TEST_F(UnattendedRun, ReplaceThatStoresNoRowKeepsTheOldRows) {
  const std::string header = "id,customer,placed,amount,note\r\n";
  const std::string refused = header + "3,zz,01/01/2024,500,x\r\n4,zz,02/01/2024,600,x\r\n";
  const std::string mixed = header + "3,zz,01/01/2024,500,x\r\n4,old1,02/01/2024,6,x\r\n";
  Db().Exec("create table " + FSchema + ".customers (name varchar(50) primary key)");
  Db().Exec("insert into " + FSchema + ".customers values ('old1'), ('old2')");
  const struct {
    const char* what;
    const char* add;   // the refusal, made on `orders`
    const char* drop;  // and its removal
  } refusals[] = {
      {"check", "alter table @.orders add constraint small check (amount < 100)",
       "alter table @.orders drop constraint small"},
      {"trigger",
       "create trigger @.refuse before insert on @.orders for each row "
       "if new.amount >= 100 then signal sqlstate '45000' set message_text = 'amount too large'; end if",
       "drop trigger @.refuse"},
      {"foreign key",
       "alter table @.orders add constraint known foreign key (customer) references @.customers (name)",
       "alter table @.orders drop foreign key known"},
  };
  for (const auto& refusal : refusals) {
    for (const char* allow : {"0", "50"}) {
      for (const std::string* file : {&refused, &mixed}) {
        const bool some = file == &mixed;
        SCOPED_TRACE(std::string(refusal.what) + ", ErrorsToAllow=" + allow + (some ? ", one row taken" : ""));
        Db().Exec("delete from " + FSchema + ".orders");
        Db().Exec("insert into " + FSchema +
                  ".orders values (1,'old1','2020-01-01',1,'-'),(2,'old2','2020-01-01',2,'-')");
        Db().Exec(StringReplace(refusal.add, "@", FSchema, true));
        WriteWholeFile(FData + "/r.csv", *file);
        std::string session = WriteSession("replace.ldr", "SourceFile=" + FData + "/r.csv\r\n", "1");
        WriteWholeFile(session, StringReplace(ReadWholeFile(session), "ErrorsToAllow=0", std::string("ErrorsToAllow=") + allow, true));
        EXPECT_EQ(RunBatch(session), 1) << FLog;
        Db().Exec(StringReplace(refusal.drop, "@", FSchema, true));
        EXPECT_EQ(Db().Scalar("select coalesce(group_concat(id order by id), '') from " + FSchema + ".orders"),
                  some ? "4" : "1,2")
            << FLog;
        const std::string removed = "Replace: 2 rows that the table `" + FSchema + "`.`orders` held before were removed.";
        EXPECT_EQ(FLog.find(removed) != std::string::npos, some) << FLog;
      }
    }
  }
}

// A Replace changes nothing it was not asked to: the try of a row leaves no
// trace (no row stored, no trigger fired, no sequence moved), a file whose
// every row the server refuses leaves the old rows whatever the refusal and
// whether or not it repeats their keys, an account that cannot empty the
// table leaves it as it was, and no other table loses or changes rows.
TEST_F(UnattendedRun, ReplaceChangesNothingItWasNotAskedTo) {
  const auto file = [](int first, const char* customer, int amount) {
    std::string text = "id,customer,placed,amount,note\r\n";
    for (int id = first; id < first + 100; ++id)
      text += std::to_string(id) + "," + customer + ",01/01/2024," + std::to_string(amount) + ",x\r\n";
    return text;
  };
  const std::string fresh = file(101, "c1", 5);      // new ids, every row good
  const std::string again = file(1, "nobody", 500);  // the old ids again, every row refused
  const std::string removed = "Replace: 100 rows that the table `" + FSchema + "`.`orders` held before were removed.";
  const struct {
    const char* what;
    std::vector<std::string> setup;  // "@" stands for the schema
    const std::string* data;
    bool readAndInsertOnly;  // the run's user may not empty the table
    int exit;
    const char* ids;  // first, last and count of the ids in `orders` after the run
    std::vector<std::string> logged;
    std::vector<std::pair<std::string, std::string>> checks;  // a query and its answer after the run
  } cases[] = {
      {"MyISAM", {"alter table @.orders engine=MyISAM"}, &fresh, false, 0, "101 200 100", {removed}, {}},
      {"triggers write an audit and number the rows from a sequence",
       {"create table @.audit (id int) engine=MyISAM", "create sequence @.seq",
        "create trigger @.numbered before insert on @.orders for each row set new.note = nextval(@.seq)",
        "create trigger @.audited after insert on @.orders for each row insert into @.audit values (new.id)"},
       &fresh, false, 0, "101 200 100", {removed},
       {{"select concat(count(*), ' ', count(distinct id)) from @.audit", "100 100"},
        {"select concat(min(note + 0), ' ', max(note + 0)) from @.orders", "1 100"}}},
      {"an account that may read and insert, not empty the table", {}, &fresh, true, 1, "1 100 100",
       {"delete from `" + FSchema + "`.`orders`\r\n", "] Total Convert Records: 0\r\n"}, {}},
      {"an account that may read and insert, not empty the table, MyISAM", {"alter table @.orders engine=MyISAM"},
       &fresh, true, 1, "1 100 100", {"delete from `" + FSchema + "`.`orders`\r\n", "] Total Convert Records: 0\r\n"},
       {}},
      {"the old ids again, a foreign key refuses every row",
       {"alter table @.orders add constraint known foreign key (customer) references @.customers (name)"}, &again,
       false, 1, "1 100 100", {}, {}},
      {"the old ids again, an AFTER INSERT trigger refuses every row",
       {"create trigger @.refuse after insert on @.orders for each row if new.amount >= 100 then signal sqlstate "
        "'45000' set message_text = 'amount too large'; end if"},
       &again, false, 1, "1 100 100", {}, {}},
      {"referenced ON DELETE CASCADE",
       {"create table @.lines (order_id int, foreign key (order_id) references @.orders (id) on delete cascade)",
        "insert into @.lines select id from @.orders"},
       &fresh, false, 1, "1 100 100", {"`" + FSchema + "`.`lines` (ON DELETE CASCADE)"},
       {{"select count(order_id) from @.lines", "100"}}},
      {"referenced ON DELETE SET NULL",
       {"create table @.lines (order_id int, foreign key (order_id) references @.orders (id) on delete set null)",
        "insert into @.lines select id from @.orders"},
       &fresh, false, 1, "1 100 100", {"`" + FSchema + "`.`lines` (ON DELETE SET NULL)"},
       {{"select count(order_id) from @.lines", "100"}}},
      {"referenced ON DELETE RESTRICT",
       {"create table @.lines (order_id int, foreign key (order_id) references @.orders (id) on delete restrict)",
        "insert into @.lines select id from @.orders"},
       &fresh, false, 1, "1 100 100", {"Cannot delete or update a parent row"},
       {{"select count(order_id) from @.lines", "100"}}},
      {"referenced ON DELETE RESTRICT, by no row",
       {"create table @.lines (order_id int, foreign key (order_id) references @.orders (id) on delete restrict)"},
       &fresh, false, 0, "101 200 100", {removed}, {}},
  };
  for (const auto& c : cases) {
    for (const char* allow : {"0", "50"}) {
      SCOPED_TRACE(std::string(c.what) + ", ErrorsToAllow=" + allow);
      for (const char* sql : {"drop table if exists @.lines, @.audit, @.orders, @.customers", "drop sequence if exists @.seq",
                              "create table @.orders (id int primary key, customer varchar(50), placed date, "
                              "amount decimal(10,2), note varchar(20))",
                              "create table @.customers (name varchar(50) primary key)",
                              "insert into @.customers values ('c1')",
                              "insert into @.orders select seq, 'c1', '2020-01-01', 1, 'old' from @.seq_1_to_100"})
        Db().Exec(StringReplace(sql, "@", FSchema, true));
      for (const std::string& sql : c.setup) Db().Exec(StringReplace(sql, "@", FSchema, true));
      if (c.readAndInsertOnly) {
        Db().Exec("revoke all on `" + FSchema + "`.* from 'tab_runner'@'%'");
        Db().Exec("grant select, insert on `" + FSchema + "`.`orders` to 'tab_runner'@'%'");
      }
      WriteWholeFile(FData + "/r.csv", *c.data);
      const std::string session = WriteSession("replace.ldr", "SourceFile=" + FData + "/r.csv\r\n", "1");
      WriteWholeFile(session, StringReplace(ReadWholeFile(session), "ErrorsToAllow=0",
                                            std::string("ErrorsToAllow=") + allow, true));
      EXPECT_EQ(RunBatch(session), c.exit) << FLog;
      if (c.readAndInsertOnly) {
        Db().Exec("revoke all on `" + FSchema + "`.`orders` from 'tab_runner'@'%'");
        Db().Exec("grant all on `" + FSchema + "`.* to 'tab_runner'@'%'");
      }
      EXPECT_EQ(Db().Scalar("select concat(min(id), ' ', max(id), ' ', count(*)) from " + FSchema + ".orders"), c.ids)
          << FLog;
      if (c.exit == 1) {
        EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders where customer = 'c1' and note = 'old'"),
                  "100");
      }
      for (const std::string& line : c.logged) EXPECT_NE(FLog.find(line), std::string::npos) << line << "\n" << FLog;
      for (const auto& [query, answer] : c.checks)
        EXPECT_EQ(Db().Scalar(StringReplace(query, "@", FSchema, true)), answer) << query;
    }
  }
}

// Once Replace emptied the table, an item that ends short of its file (the
// error limit, rows refused) leaves part of the rows: the item's last line
// says how many the table holds. The limit's line comes only where the
// limit left records unwritten, and says how many.
TEST_F(UnattendedRun, ReplaceThatEndsShortSaysWhatTheTableHolds) {
  std::string text = "id,customer,placed,amount,note\r\n";
  for (int id = 1; id <= 10; ++id) text += std::to_string(id) + ",c,01/01/2024," + (id <= 3 ? "5" : "500") + ",x\r\n";
  WriteWholeFile(FData + "/r.csv", text);
  const struct {
    const char* what;
    const char* engine;
    const char* limitLine;  // empty: none
  } cases[] = {
      // Written one by one: the limit ends the loop with four records left.
      {"MyISAM", "MyISAM", "Maxinum error count (2) exceeded. 4 records were not written."},
      // One batch: every row was written or refused before the limit was passed.
      {"InnoDB", "InnoDB", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Db().Exec("drop table if exists " + FSchema + ".orders");
    Db().Exec("create table " + FSchema + ".orders (id int primary key, customer varchar(50), placed date, "
              "amount decimal(10,2), note varchar(20), constraint small check (amount < 100)) engine=" + c.engine);
    Db().Exec("insert into " + FSchema + ".orders select seq, 'old', '2020-01-01', 1, 'old' from " + FSchema + ".seq_101_to_150");
    const std::string session = WriteSession("replace.ldr", "SourceFile=" + FData + "/r.csv\r\n", "1");
    WriteWholeFile(session, StringReplace(ReadWholeFile(session), "ErrorsToAllow=0", "ErrorsToAllow=2", true));
    EXPECT_EQ(RunBatch(session), 1) << FLog;
    EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,2,3");
    EXPECT_EQ(FLog.find("Maxinum error count") != std::string::npos, *c.limitLine != 0) << FLog;
    if (*c.limitLine) {
      EXPECT_NE(FLog.find(std::string("] ") + c.limitLine + "\r\n"), std::string::npos) << FLog;
    }
    // The item's last line, before the run's totals.
    const std::string last = "Replace: the table `" + FSchema + "`.`orders` now holds 3 rows.\r\n";
    const size_t at = FLog.find(last);
    EXPECT_NE(at, std::string::npos) << FLog;
    const size_t next = at == std::string::npos ? 0 : at + last.size();
    EXPECT_TRUE(FLog.substr(next, FLog.find("\r\n", next) - next).ends_with("] Total Convert Records: 3")) << FLog;
  }
}

namespace {
// Whole runs against the second server, for tests that change its global
// settings.
class UnattendedRunOnItsOwnServer : public UnattendedRun {
protected:
  void SetUp() override {
    REQUIRE_TEST_SOLO_DB();
    FLock = std::make_unique<TTestFileLock>("solo-server");
    FPort = TTestSoloDb::Port();
    UnattendedRun::SetUp();
  }
  std::unique_ptr<TTestFileLock> FLock;
};
}  // namespace

// A row larger than the server takes in one statement would make it drop
// the connection, and every row after it would fail: it is rejected alone,
// naming the limit, and the rows around it load, by batches as row by row.
TEST_F(UnattendedRunOnItsOwnServer, RowLargerThanThePacketLimitIsRejectedAlone) {
  Db().Exec("alter table " + FSchema + ".orders modify note longtext");
  // The run's user may not raise it again at logon: its session gets 1 MiB.
  struct TPacketLimit {
    TTestMariaDb& Db;
    const std::string Before = Db.Scalar("select @@global.max_allowed_packet");
    ~TPacketLimit() {
      try {
        Db.Exec("set global max_allowed_packet = " + Before);
      } catch (const std::exception&) {
      }
    }
  } limit{Db()};
  Db().Exec("set global max_allowed_packet = 1048576");
  // Rows 2, 3 and 5 fit one by one (an upsert sends the note twice), but
  // not all in one batch; row 4 fits in no statement.
  const std::string big(400000, 'b');
  WriteWholeFile(FData + "/big.csv", "id,customer,placed,amount,note\r\n"
                                     "1,a,01/01/2024,1,x\r\n"
                                     "2,b,01/01/2024,1," + big + "\r\n"
                                     "3,c,01/01/2024,1," + big + "\r\n"
                                     "4,d,01/01/2024,1," + std::string(2000000, 'h') + "\r\n"
                                     "5,e,01/01/2024,1," + big + "\r\n"
                                     "6,f,01/01/2024,1,x\r\n");
  for (const char* loadType : {"0", "3"}) {  // Append writes batches, Upsert row by row
    SCOPED_TRACE(loadType);
    Db().Exec("delete from " + FSchema + ".orders");
    const std::string session =
        WriteSession("big.ldr", "SourceFile=" + FData + "/big.csv\r\n", loadType, *loadType == '3' ? "id" : "");
    EXPECT_EQ(RunBatch(session), 1) << FLog.substr(0, 4000);
    EXPECT_EQ(Db().Scalar("select group_concat(concat(id, ':', length(note)) order by id) from " + FSchema + ".orders"),
              "1:1,2:400000,3:400000,5:400000,6:1");
    EXPECT_NE(FLog.find("more than the server takes (max_allowed_packet = 1048576 bytes)"), std::string::npos)
        << FLog.substr(0, 4000);
    TStringList bad;
    bad.SetText(ReadWholeFile(FDir.File("xdg/tabulon/big_bad.txt")));
    ASSERT_EQ(bad.Count(), 2);
    EXPECT_EQ(bad[1].substr(0, 20), "\"4\",\"d\",\"01/01/2024\"");
  }
}

// The answer to the load's commit is lost on the way back and the table
// has no key to look the rows up by: the rows are perhaps committed, named
// in the run's log by their lines and kept in their own file, counted
// neither as loaded nor as rejected, and the run ends with status 1. (On
// the second server, one test at a time: any other run's load there would
// commit the transaction this run left before the test could.)
TEST_F(UnattendedRunOnItsOwnServer, RowsOfALostCommitAnswerArePerhapsCommitted) {
  Db().Exec("alter table " + FSchema + ".orders drop primary key");
  WriteWholeFile(FData + "/lost.csv",
                 "id,customer,placed,amount,note\r\n"
                 "1,a,01/01/2024,1,x\r\n"
                 "2,b,02/01/2024,2,x\r\n"
                 "3,c,03/01/2024,3,x\r\n");
  // Upsert writes row by row, with one commit at the end, in two phases
  // (no look-up can tell an upsert's rows stored). The commit never reaches
  // the server, and the session stays on it (a partition): the server holds
  // the prepared transaction for it, and what became of it cannot be told
  // within the time the run waits.
  const std::string session = WriteSession("lost.ldr", "SourceFile=" + FData + "/lost.csv\r\n", "3", "id");
  std::string xid;
  const int server = Port();
  {
    TTestTcpProxy proxy(TTestDb::Host(), server);
    const int lost =
        proxy.AddRule(TProxyConnections::Any(), TProxyTrigger::Query("XA COMMIT"), TProxyFault::Partition());
    FPort = proxy.Port();  // the stored logon goes through the proxy
    EXPECT_EQ(RunBatch(session), 1) << FLog;
    EXPECT_EQ(proxy.Fired(lost), 1) << FLog;
    FPort = server;
    // The log names the transaction.
    const std::string named = "; the prepared transaction '";
    const size_t at = FLog.find(named);
    if (at != std::string::npos) xid = FLog.substr(at + named.size(), FLog.find('\'', at + named.size()) - at - named.size());
  }
  ASSERT_NE(xid, "") << FLog;
  // The partition ends: the prepared transaction, free now, is committed
  // (as the next load would).
  bool committed = false;
  for (int i = 0; i < 50 && !committed; ++i) {
    try {
      Db().Exec("xa commit '" + xid + "'");
      committed = true;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(committed);
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders"), "3");
  const std::string file = FDir.File("xdg/tabulon/lost_perhaps_committed.txt");
  EXPECT_NE(FLog.find("] Perhaps committed: 3 rows whose outcome is not known ("), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("; the prepared transaction '" + xid + "' holds them; not written again, kept in \"" + file +
                      "\".\r\n"),
            std::string::npos)
      << FLog;
  EXPECT_NE(FLog.find("] Perhaps committed: records 1 to 3, beginning on lines 2 to 4.\r\n"), std::string::npos)
      << FLog;
  // The last value names the prepared transaction that holds a row.
  EXPECT_EQ(ReadWholeFile(file),
            "\xEF\xBB\xBF\"id\",\"customer\",\"placed\",\"amount\",\"note\",\"transaction\"\r\n"
            "\"1\",\"a\",\"01/01/2024\",\"1\",\"x\",\"" + xid + "\"\r\n"
            "\"2\",\"b\",\"02/01/2024\",\"2\",\"x\",\"" + xid + "\"\r\n"
            "\"3\",\"c\",\"03/01/2024\",\"3\",\"x\",\"" + xid + "\"\r\n");
  EXPECT_FALSE(FileExists(FDir.File("xdg/tabulon/lost_bad.txt")));
  EXPECT_NE(FLog.find("] 0 records    Elapsed: "), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("  3 rows perhaps committed.\r\n"), std::string::npos) << FLog;
  EXPECT_NE(FLog.find("] Total Convert Records: 0\r\n"), std::string::npos) << FLog;
}

// A run killed between the prepare and the commit of a transaction (its
// table has no key: its transactions are two-phase) leaves it prepared on
// the server, holding its rows; the next run, into any table of that
// server, commits it before it loads and says so in its log. (On the
// second server, one test at a time: any load there would end it.)
TEST_F(UnattendedRunOnItsOwnServer, APreparedTransactionAKilledRunLeftIsCommittedByTheNextRun) {
  Db().Exec("alter table " + FSchema + ".orders drop primary key");
  WriteWholeFile(FData + "/left.csv",
                 "id,customer,placed,amount,note\r\n1,a,01/01/2024,1,x\r\n2,b,02/01/2024,2,x\r\n"
                 "3,c,03/01/2024,3,x\r\n");
  const std::string session = WriteSession("left.ldr", "SourceFile=" + FData + "/left.csv\r\n", "0");
  auto programsPrepared = [&] {
    std::string ids;
    for (const auto& row : Db().Query("xa recover"))
      if (row[3] && row[3]->starts_with("tabulon.")) ids += *row[3] + " ";
    return ids;
  };
  const int server = Port();
  {
    TTestTcpProxy proxy(TTestDb::Host(), server);
    const int held = proxy.AddRule(TProxyConnections::Any(), TProxyTrigger::Query("XA COMMIT"),
                                   TProxyFault::HoldCommand(120000));
    FPort = proxy.Port();
    const pid_t run = StartBatch(session);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (proxy.Fired(held) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(proxy.Fired(held), 1) << ReadWholeFile(FDir.File("stderr.txt"));
    ::kill(-run, SIGKILL);
    int status = 0;
    ::waitpid(run, &status, 0);
    FPort = server;
  }
  std::string left;
  for (int i = 0; i < 100 && (left = programsPrepared()).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(left, "") << "no prepared transaction was left";
  EXPECT_EQ(Db().Scalar("select count(*) from " + FSchema + ".orders"), "0");
  WriteWholeFile(FData + "/next.csv", "id,customer,placed,amount,note\r\n4,d,04/01/2024,4,x\r\n");
  const std::string next = WriteSession("next.ldr", "SourceFile=" + FData + "/next.csv\r\n", "0");
  EXPECT_EQ(RunBatch(next), 0) << FLog;
  const std::string xid = left.substr(0, left.find(' '));
  EXPECT_NE(FLog.find("Warning: the prepared transaction '" + xid + "' that a run of the program left (host "),
            std::string::npos)
      << FLog;
  EXPECT_NE(FLog.find("was committed: its rows are in the table."), std::string::npos) << FLog;
  EXPECT_EQ(programsPrepared(), "");
  EXPECT_EQ(Db().Scalar("select group_concat(id order by id) from " + FSchema + ".orders"), "1,2,3,4");
}
