/*
 * Follows a session from its batch options to an unattended run and to the save dialog. The
 * options are checked, turned into a shell script and stored with their logon sections, and the
 * script is run by sh to see what reaches the program. Results are judged by file contents and
 * permission bits. In the manager test the dialogs are lambdas set under a hooks guard, so each
 * question and answer can be recorded without a window.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "SessionFixtures.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UBatchFileCreator.h"
#include "UIniFile.h"
#include "ULogonBatchOptions.h"
#include "UMysqlDBLogonOption.h"
#include "UPaths.h"
#include "USessionManager.h"
#include "USessionSaver.h"
#include "UUniConnection.h"

// Each row blanks one name and the last blanks none, so a message can come only from the name left
// out.
TEST(BatchOptions, CheckNamesTheFirstMissingFile) {
  const struct { const char* session; const char* log; const char* batch; const char* message; } cases[] = {
      {"", "l", "b", "Please enter sessoin file name."},
      {"s", "", "b", "Please enter log file name."},
      {"s", "l", "", "Please enter batch file name."},
      {"s", "l", "b", ""},
  };
  for (const auto& c : cases) {
    TBatchOptions o;
    o.SessionFile = c.session;
    o.LogFile = c.log;
    o.BatchFile = c.batch;
    // The expected result is derived from the message: an empty one means that Check must succeed,
    // and ErrorMessage must then be empty too.
    EXPECT_EQ(o.Check(), std::string(c.message).empty());
    EXPECT_EQ(o.ErrorMessage, c.message);
  }
}

// The generated script hands every path to the program unchanged, whatever
// the shell would otherwise make of it.
TEST(BatchOptions, ScriptPassesAwkwardPathsThrough) {
  TTempDir dir;
  // Spaces, quotes, a dollar sign and backticks would each be split, expanded or run by the shell
  // if left unquoted. The apostrophe in the log name below matters most, as it ends a
  // single-quoted string.
  const std::string folder = dir.File("my 'prog' $HOME `x`");
  ForceDirectories(folder);
  const std::string program = folder + "/fake tabulon";
  // The stand-in program prints its folder and each argument on a line.
  WriteWholeFile(program, "#!/bin/sh\npwd > \"$OUT\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$OUT\"; done\n");
  ::chmod(program.c_str(), 0755);
  TBatchOptions o;
  o.SessionFile = dir.File("sales \"2024\" $(id).ldr");
  o.LogFile = dir.File("it's a log;.log");
  o.BatchFile = dir.File("run.sh");
  WriteWholeFile(o.BatchFile, o.BatchText(program));
  // With -n the shell parses the script without running it, so a quoting mistake that breaks the
  // syntax is told apart from a wrong argument.
  ASSERT_EQ(std::system(("sh -n '" + o.BatchFile + "'").c_str()), 0);
  const std::string out = dir.File("out.txt");
  // The script's program inherits OUT through the environment, so its output file needs no
  // argument of its own.
  setenv("OUT", out.c_str(), 1);
  // Starting in / proves that the printed folder comes from the script's own cd and not from the
  // folder the test runs in.
  ASSERT_EQ(std::system(("cd / && sh '" + o.BatchFile + "'").c_str()), 0);
  EXPECT_EQ(ReadWholeFile(out), folder + "\nsession=" + o.SessionFile + "\nlogfile=" + o.LogFile + "\n");
  EXPECT_TRUE(o.BatchText(program).starts_with("#!/bin/sh\ncd '"));
}

TEST(BatchOptions, LogonSectionsAndModes) {
  TTempDir dir;
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  TLogonBatchOptions o;
  o.SessionFile = dir.File("s.ldr");
  o.LogFile = dir.File("s.log");
  o.BatchFile = dir.File("s.sh");
  // The ConvertType line is there to be found again: adding the logon section must not replace
  // what the session file holds.
  WriteWholeFile(o.SessionFile, "[Load]\r\nConvertType=TxtToTable\r\n");
  TMysqlDBLogonOption logon;
  TUniConnection c;
  c.SetProviderName("MySQL");
  c.SetServer("127.0.0.1");
  c.SetPort(3307);
  c.SetUsername("loader");
  c.SetPassword("secret");
  c.SetDatabase("shop");
  logon.ReadFromConnection(c);
  logon.SavePassword = true;  // an unattended run needs it
  // Only the destination logon is given, which is why TargetDB is written and SourceDB is not. The
  // options hold a pointer, so logon has to live until MakeBatchFile is done.
  o.DestLogon = &logon;
  ASSERT_TRUE(o.Check()) << o.ErrorMessage;
  o.MakeBatchFile();
  const TIniFile ini(o.SessionFile);
  EXPECT_EQ(ini.ReadString("Load", "ConvertType"), "TxtToTable");
  EXPECT_TRUE(ini.SectionExists("TargetDB"));
  EXPECT_FALSE(ini.SectionExists("SourceDB"));
  struct stat st{};
  ASSERT_EQ(::stat(o.SessionFile.c_str(), &st), 0);
  // The session file now holds a password and is for its owner only, while the script must be
  // executable. The mask 0777 drops the file type bits that stat also reports.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(o.BatchFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Reading back through a second option object and an empty connection shows that the password
  // can be restored, although the last check finds no plain text of it in the file.
  TMysqlDBLogonOption back;
  back.LoadFromIni(o.SessionFile, "TargetDB");
  TUniConnection d;
  back.ApplyToConnection(d);
  EXPECT_EQ(d.Server(), "127.0.0.1");
  EXPECT_EQ(d.Database(), "shop");
  EXPECT_EQ(d.Password(), "secret");
  EXPECT_EQ(ini.ReadString("TargetDB", "Password").find("secret"), std::string::npos);
}

TEST(SessionManager, AsksOnlyForChangedSessionsAndSaves) {
  TTempDir dir;
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  TSessionTestSetup setup;
  TScopedAppHooks hooks;
  TSessionManager manager;
  std::string asked;
  hooks->ConfirmYesNo = [&](const std::string& q) {
    asked = q;
    return true;
  };
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 2, 2);
  auto session = NewOneFileSession(setup, data);
  EXPECT_TRUE(manager.AskSaveChangedSession(session.get()));
  EXPECT_EQ(asked, "Save changed session now?\r\n" + session->Describe());

  std::string batchFor;
  hooks->BatchFileDialog = [&](TBatchOptions&, const std::string&, const std::string& file) { batchFor = file; };
  // Plays the user who picks a file and ticks the batch option. MakeBatchFile is what leads
  // SaveSession on to BatchFileDialog with the chosen name. The description must be one line here,
  // unlike the two-line text of Describe.
  hooks->SessionSaveDialog = [&](TSessionSaveRequest& r) {
    EXPECT_EQ(r.Description.find("\r\n"), std::string::npos);
    EXPECT_EQ(r.DefaultExt, "ldr");
    r.FileName = dir.File("saved.ldr");
    r.MakeBatchFile = true;
    return true;
  };
  class TCreator : public TBatchFileCreator {
    std::unique_ptr<TBatchOptions> CreateOptions() override { return std::make_unique<TBatchOptions>(); }
  } creator;
  manager.SetBatchFileCreator(&creator);
  EXPECT_TRUE(manager.SaveSession(session.get()));
  EXPECT_EQ(batchFor, dir.File("saved.ldr"));
  EXPECT_EQ(manager.SavedTaskStore().Count(), 1);
  // Saved and unchanged: nothing to ask.
  asked.clear();
  EXPECT_FALSE(manager.AskSaveChangedSession(session.get()));
  EXPECT_EQ(asked, "");
}
