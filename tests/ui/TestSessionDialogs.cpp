// The session-save dialog and the batch-file dialog: where a session file
// goes, the names proposed from it, the checks before a batch file is
// written, the question about a password it would go without, the script
// itself run without a display, and the scheduler.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UBatchOptions.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "ULogonBatchOptions.h"
#include "UFileNameEdit.h"
#include "UInterface.h"
#include "ConvertFileUtils.h"
#include "ULogFileUtils.h"
#include "UMysqlDBLogonOption.h"
#include "UPaths.h"
#include "UScriptedInteraction.h"
#include "USessionSaveDlg.h"
#include "USessionSaver.h"
#include "USimpleBatchFileCreateDlg.h"
#include "USysUtils.h"
#include "UTextViewerForm.h"
#include "UUniConnection.h"
#include "UiTestHelpers.h"
#include "WizardTestSupport.h"

namespace {

std::string Program() { return ExtractFilePath(GetExecutablePath()) + "../tabulon"; }

class SessionDialogsTest : public ::testing::Test {
protected:
  void SetUp() override { FPath = std::getenv("PATH") ? std::getenv("PATH") : ""; }
  void TearDown() override { setenv("PATH", FPath.c_str(), 1); }

  // A batch-file dialog on plain options for the session file.
  std::unique_ptr<TSimpleBatchFileCreateDlg> BatchDialog(const std::string& session) {
    auto dlg = std::make_unique<TSimpleBatchFileCreateDlg>();
    dlg->SetBatchOptions(&FOptions);
    dlg->SetSessionFile(session);
    return dlg;
  }
  // A fake scheduler on PATH: it records its argument count and arguments
  // and ends with the status given.
  void InstallScheduler(int status) {
    const std::string bin = FDir.File("bin");
    ForceDirectories(bin);
    const std::string file = bin + "/" + TSimpleBatchFileCreateDlg::SchedulerName;
    WriteWholeFile(file, "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > '" + FDir.File("scheduled.txt") +
                             "'\nexit " + IntToStr(status) + "\n");
    ::chmod(file.c_str(), 0755);
    setenv("PATH", (bin + ":" + FPath).c_str(), 1);
  }
  // Runs a script the dialog wrote, made to start the program instead of
  // this test program (every other word unchanged), without a display; its
  // output goes to out.txt. The script's exit status.
  int RunScriptHeadless(const std::string& script) {
    const std::string text = StringReplace(ReadWholeFile(script), TBatchOptions::ShellQuote(GetExecutablePath()),
                                           TBatchOptions::ShellQuote(Program()), true);
    WriteWholeFile(script, StringReplace(text, TBatchOptions::ShellQuote(ExtractFileDir(GetExecutablePath())),
                                         TBatchOptions::ShellQuote(ExtractFileDir(Program())), true));
    const std::string cmd = "env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' sh " +
                            TBatchOptions::ShellQuote(script) + " > '" + FDir.File("out.txt") + "' 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
  }
  // A session that loads data (id,name rows) into table t of schema, with
  // no logon section yet.
  static std::string LoadSession(const std::string& data, const std::string& schema) {
    return "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceStoreType=File\r\n"
           "SourceFile=" + data + "\r\nSourceEncodingName=Auto Detect\r\nSourceDelimiter=,\r\n"
           "SourceQuotedBy=\"\r\nSourceHeader=1\r\nDestSchema=" + schema + "\r\nDestTable=t\r\n"
           "LoadType=1\r\nSaveTo=Database Table\r\nDestFields=id#int##|name#varchar(20)##\r\n"
           "ErrorsToAllow=0\r\n";
  }

  TInterfaceHooksScope FHooks;
  TTempDir FDir;
  TScriptedInteraction FUser;
  TInteractionScope FScope{FUser};
  TBatchOptions FOptions;
  std::string FPath;
};

}  // namespace

TEST_F(SessionDialogsTest, SessionFileCheck) {
  std::string name = "my session";
  EXPECT_EQ(TSessionSaveDlg::CheckSessionFile(name, "ldr"), "");
  EXPECT_EQ(name, GetAppDataDir() + "my_session.ldr");
  EXPECT_TRUE(FileExists(name));

  name = FDir.File("kept name.ldm");
  EXPECT_EQ(TSessionSaveDlg::CheckSessionFile(name, "ldr"), "");
  EXPECT_EQ(name, FDir.File("kept name.ldm"));

  name = "   ";
  EXPECT_EQ(TSessionSaveDlg::CheckSessionFile(name, "ldr"), "Please choose/enter Sessoin file.");
  name = FDir.File("no/such/folder/x.ldr");
  const std::string error = TSessionSaveDlg::CheckSessionFile(name, "ldr");
  EXPECT_TRUE(error.starts_with("Can not create Session file \"" + FDir.File("no/such/folder/x.ldr") + "\": ")) << error;
  EXPECT_TRUE(error.ends_with(", please select another file.")) << error;
}

// A refused name keeps the dialog open with its message; OK on a good one
// closes it confirmed.
TEST_F(SessionDialogsTest, SaveDialogRefusesAnEmptyName) {
  TSessionSaveDlg dlg;
  EXPECT_EQ(dlg.BtnBatch->text(), "Save && Make Batch File");
  dlg.edtSessionFile->DefaultExt = "ldr";
  bool openAfterRefusal = false;
  WhenModal([&](QWidget*) {
    dlg.BtnSave->click();
    openAfterRefusal = dlg.isVisible();
    dlg.edtSessionFile->SetFileName(QString::fromStdString(FDir.File("s")));
    dlg.BtnSave->click();
  });
  EXPECT_TRUE(dlg.Execute());
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_FALSE(dlg.MakeBatchFile());
  EXPECT_EQ(dlg.edtSessionFile->FileName().toStdString(), FDir.File("s.ldr"));
  EXPECT_EQ(FUser.Texts(), QStringList({"Please choose/enter Sessoin file."}));
}

// The save dialog creates the chosen file empty to test the name; saving a
// new session over it keeps no ".bak", a second save keeps the first version.
TEST_F(SessionDialogsTest, SavingANewSessionWritesNoBackup) {
  TWizardEnvironment env;
  std::unique_ptr<TConvertSession> session = env.Factory().NewSession(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  const std::string file = FDir.File("new session.ldr");
  auto save = [&] {
    WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<TSessionSaveDlg*>(modal);
      ASSERT_NE(dlg, nullptr);
      dlg->edtSessionFile->SetFileName(QString::fromStdString(file));
      dlg->BtnSave->click();
    });
    TSessionSaver(session.get()).Execute();
  };
  save();
  const std::string first = ReadWholeFile(file);
  EXPECT_NE(first.find("ConvertType=TxtToTable"), std::string::npos) << first;
  EXPECT_FALSE(FileExists(file + ".bak"));
  save();
  EXPECT_EQ(ReadWholeFile(file + ".bak"), first);
}

// Only the session file's suffix is replaced, never a folder's part.
TEST_F(SessionDialogsTest, ProposedNamesReplaceTheSuffixOnly) {
  auto dlg = BatchDialog("/data/x.ldr.old/x.ldr");
  EXPECT_EQ(dlg->edtLogFile->FileName(), "/data/x.ldr.old/x.log");
  EXPECT_EQ(dlg->edtBatchFile->FileName(), "/data/x.ldr.old/x.sh");
  EXPECT_EQ(dlg->edtSessionFile->Filter, "Session File (*.ldr)|*.ldr");
  EXPECT_EQ(dlg->edtBatchFile->Filter, "Batch File (*.sh)|*.sh");
  EXPECT_EQ(dlg->edtLogFile->InitialDir, "/data/x.ldr.old");
  EXPECT_EQ(TBatchFileCreateDlg::ProposedName("/data/plain", ".log"), "/data/plain.log");

  TSimpleBatchFileCreateDlg task;
  task.SetBatchOptions(&FOptions);
  task.SetKind("Task");
  EXPECT_EQ(task.lblSessionFile->text(), "Task File");
  EXPECT_EQ(FOptions.Key, "task");
}

// A batch file that is refused is not written and the dialog stays open.
TEST_F(SessionDialogsTest, BatchFileChecks) {
  const std::string session = FDir.File("s.ldr");
  WriteWholeFile(session, "[Load]\r\n");
  struct Case {
    std::string log, batch, message;
  };
  const Case cases[] = {
      {"", FDir.File("s.sh"), "Please enter log file name."},
      {FDir.File("s.log"), "", "Please enter batch file name."},
      {session, FDir.File("s.sh"), "The log file can not be the session file."},
      {FDir.File("s.log"), FDir.File("./s.ldr"), "The batch file can not be the session file."},
      {FDir.File("same"), FDir.File("same"), "The log file can not be the batch file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto dlg = BatchDialog(session);
    dlg->edtLogFile->SetFileName(QString::fromStdString(c.log));
    dlg->edtBatchFile->SetFileName(QString::fromStdString(c.batch));
    bool open = false;
    WhenModal([&](QWidget*) {
      dlg->BtnOK->click();
      open = dlg->isVisible();
      dlg->BtnCancel->click();
    });
    EXPECT_FALSE(dlg->Execute());
    EXPECT_TRUE(open);
    EXPECT_EQ(FUser.Texts().last().toStdString(), c.message);
    EXPECT_EQ(ReadWholeFile(session), "[Load]\r\n");
    EXPECT_FALSE(FileExists(FDir.File("s.sh")));
    EXPECT_FALSE(FileExists(FDir.File("same")));
  }
}

// The logon checks before a batch file: an account without a password is
// complete (the server may accept it, and the batch run logs on as the
// interface did); a logon without user, server or port is refused and
// nothing is written.
TEST_F(SessionDialogsTest, ALogonWithoutAPasswordMakesABatchFile) {
  const std::string session = FDir.File("s.ldr");
  const std::string script = FDir.File("s.sh");
  struct Case {
    const char *User, *Server, *Port, *Message;
  } cases[] = {
      {"root", "127.0.0.1", "3306", nullptr},
      {"", "127.0.0.1", "3306", "Please enter Username."},
      {"root", "", "3306", "Please enter Server (hostname or ip)."},
      {"root", "127.0.0.1", "", "Please enter Port."},
  };
  // The script made is shown in the viewer; here it is only recorded.
  QStringList viewed;
  FHooks.App->ShowTextViewer = [&](const std::string& caption, const std::string&) {
    viewed << QString::fromStdString(caption);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message ? c.Message : "accepted");
    viewed.clear();
    WriteWholeFile(session, "[Load]\r\n");
    ::unlink(script.c_str());
    TMysqlDBLogonOption logon;
    logon.Username = c.User;
    logon.Server = c.Server;
    logon.Port = c.Port;
    logon.Database = "shop";
    TLogonBatchOptions options;
    options.DestLogon = &logon;
    TSimpleBatchFileCreateDlg dlg;
    dlg.SetBatchOptions(&options);
    dlg.SetSessionFile(session);
    const qsizetype shownBefore = FUser.Texts().size();
    WhenModal([&](QWidget*) {
      dlg.BtnOK->click();
      if (dlg.isVisible()) dlg.BtnCancel->click();
    });
    const bool created = dlg.Execute();
    if (!c.Message) {
      EXPECT_TRUE(created);
      EXPECT_EQ(FUser.Texts().mid(shownBefore), QStringList({QString::fromStdString("File " + script + " Created.")}));
      ASSERT_TRUE(FileExists(script));
      EXPECT_EQ(viewed.size(), 1);
      // The session's logon section: the account, no password.
      TMysqlDBLogonOption read;
      read.LoadFromIni(session, "TargetDB");
      EXPECT_EQ(read.Username, "root");
      EXPECT_EQ(read.Server, "127.0.0.1");
      EXPECT_EQ(read.Database, "shop");
      EXPECT_EQ(read.Password, "");
    } else {
      EXPECT_FALSE(created);
      EXPECT_EQ(FUser.Texts().mid(shownBefore), QStringList({c.Message}));
      EXPECT_FALSE(FileExists(script));
      EXPECT_EQ(ReadWholeFile(session), "[Load]\r\n");
      EXPECT_TRUE(viewed.isEmpty());
    }
  }
}

// The scheduler is offered only when PATH has it; it gets the script as its
// one argument, blanks and quotes as they are (no shell), and its status
// decides the result.
TEST_F(SessionDialogsTest, SchedulerOnPathGetsTheScript) {
  setenv("PATH", "/nonexistent", 1);
  EXPECT_FALSE(BatchDialog(FDir.File("s.ldr"))->BtnScheduleTask->isEnabled());

  const std::string session = FDir.File("it's a session.ldr");
  WriteWholeFile(session, "[Load]\r\n");
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    InstallScheduler(status);
    auto dlg = BatchDialog(session);
    ASSERT_TRUE(dlg->BtnScheduleTask->isEnabled());
    WhenModal([&](QWidget*) { dlg->BtnScheduleTask->click(); });
    EXPECT_EQ(dlg->Execute(), status == 0);
    EXPECT_EQ(ReadWholeFile(FDir.File("scheduled.txt")), "1\napplication=" + FDir.File("it's a session.sh") + "\n");
    EXPECT_TRUE(FileExists(FDir.File("it's a session.sh")));
  }
}

// OK writes the script, says so and shows it; the script, run without a
// display, imports the session's file into the table.
TEST_F(SessionDialogsTest, BatchScriptRunsTheSessionHeadless) {
  REQUIRE_TEST_DB();
  ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
  TTestMariaDb db;
  const std::string schema = db.CreateScratchDatabase("bat");
  db.Exec("create table `" + schema + "`.t (id int, name varchar(20))");
  const std::string data = FDir.File("in put.csv");
  WriteWholeFile(data, "id,name\r\n1,Ann\r\n2,Bob\r\n");
  const std::string session = FDir.File("load it.ldr");
  WriteWholeFile(session, LoadSession(data, schema));
  {
    TMysqlDBLogonOption logon;
    TUniConnection c;
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(schema);
    logon.ReadFromConnection(c);
    logon.SavePassword = true;
    logon.SaveToIni(session, "TargetDB");
  }

  auto dlg = BatchDialog(session);
  QString viewerCaption;
  WhenModal([&](QWidget*) {
    WhenModal([&](QWidget* viewer) {
      viewerCaption = viewer->windowTitle();
      qobject_cast<QDialog*>(viewer)->accept();
    });
    dlg->BtnOK->click();
  });
  EXPECT_TRUE(dlg->Execute());
  const std::string script = FDir.File("load it.sh");
  EXPECT_EQ(FUser.Texts(), QStringList({QString::fromStdString("File " + script + " Created.")}));
  EXPECT_TRUE(viewerCaption.contains(QString::fromStdString(script))) << viewerCaption.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(script.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(ReadWholeFile(script), FOptions.BatchText(GetExecutablePath()));

  EXPECT_EQ(RunScriptHeadless(script), 0) << ReadWholeFile(FDir.File("out.txt"));
  EXPECT_EQ(db.Scalar("select group_concat(id, name order by id) from `" + schema + "`.t"), "1Ann,2Bob");
  EXPECT_TRUE(FileExists(FDir.File("load it.log")));
  db.Exec("drop database `" + schema + "`");
}

// A logon whose password is not to be saved would leave the batch unable to
// log on. Before anything is written the dialog says so and asks: Yes saves
// the password enciphered in the session file, which only its owner can
// read, and the script's run logs on and loads; No writes the script
// without it, and the server refuses its run. Either way the logon's own
// choice stays as it was.
TEST_F(SessionDialogsTest, ABatchFileAsksToSaveAPasswordItWouldGoWithout) {
  REQUIRE_TEST_DB();
  ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
  TTestMariaDb db;
  const std::string schema = db.CreateScratchDatabase("pwb");
  const std::string user = schema + "_u", password = "pw " + schema;
  db.Exec("create user '" + user + "'@'%' identified by '" + password + "'");
  db.Exec("grant all on `" + schema + "`.* to '" + user + "'@'%'");
  db.Exec("create table `" + schema + "`.t (id int, name varchar(20))");
  const std::string data = FDir.File("in.csv");
  WriteWholeFile(data, "id,name\r\n1,Ann\r\n2,Bob\r\n");
  const std::string session = FDir.File("s.ldr"), script = FDir.File("s.sh");
  FHooks.App->ShowTextViewer = [](const std::string&, const std::string&) {};

  // The files as they stand when the question comes.
  struct TWatchingUser : TScriptedInteraction {
    std::function<void()> OnQuestion;
    bool AskYesNo(const QString& text, const QString& caption) override {
      if (OnQuestion) OnQuestion();
      return TScriptedInteraction::AskYesNo(text, caption);
    }
  } asked;
  TInteractionScope scope(asked);

  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved" : "not saved");
    db.Exec("truncate table `" + schema + "`.t");
    WriteWholeFile(session, LoadSession(data, schema));
    ::chmod(session.c_str(), 0644);
    ::unlink(script.c_str());
    TMysqlDBLogonOption logon;
    TUniConnection c;
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(user);
    c.SetPassword(password);
    c.SetDatabase(schema);
    logon.ReadFromConnection(c);
    logon.SavePassword = false;  // "Save Password" unticked at logon
    TLogonBatchOptions options;
    options.DestLogon = &logon;
    TSimpleBatchFileCreateDlg dlg;
    dlg.SetBatchOptions(&options);
    dlg.SetSessionFile(session);

    bool writtenBeforeQuestion = true;
    asked.OnQuestion = [&] {
      writtenBeforeQuestion = FileExists(script) || ReadWholeFile(session) != LoadSession(data, schema);
    };
    asked.Answer(TScriptedInteraction::TKind::YesNo, save);
    const qsizetype shownBefore = asked.Texts().size();
    WhenModal([&](QWidget*) { dlg.BtnOK->click(); });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(asked.Texts().mid(shownBefore), QStringList({TBatchFileCreateDlg::PasswordQuestion,
                                                           QString::fromStdString("File " + script + " Created.")}));
    EXPECT_FALSE(writtenBeforeQuestion);
    EXPECT_FALSE(logon.SavePassword);

    TMysqlDBLogonOption read;
    read.LoadFromIni(session, "TargetDB");
    EXPECT_EQ(read.Username, user);
    EXPECT_EQ(read.SavePassword, save);
    EXPECT_EQ(read.Password, save ? password : "");
    EXPECT_EQ(ReadWholeFile(session).find(password), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(session.c_str(), &st), 0);
    if (save) {
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    const int status = RunScriptHeadless(script);
    const std::string output = ReadWholeFile(FDir.File("out.txt"));
    if (save) {
      EXPECT_EQ(status, 0) << output;
      EXPECT_EQ(db.Scalar("select group_concat(id, name order by id) from `" + schema + "`.t"), "1Ann,2Bob");
    } else {
      EXPECT_NE(status, 0) << output;
      EXPECT_EQ(db.Scalar("select count(*) from `" + schema + "`.t"), "0");
    }
  }

  // A password that is saved, or none at all, asks nothing.
  TMysqlDBLogonOption saved;
  saved.Username = user;
  saved.Server = TTestDb::Host();
  saved.Password = password;
  saved.SavePassword = true;
  TMysqlDBLogonOption none;
  none.Username = user;
  none.Server = TTestDb::Host();
  for (TMysqlDBLogonOption* logon : {&saved, &none}) {
    TLogonBatchOptions options;
    options.DestLogon = logon;
    EXPECT_FALSE(options.PasswordNotSaved());
  }
  db.Exec("drop user '" + user + "'@'%'");
  db.Exec("drop database `" + schema + "`");
}
