// The start-task dialog, the launch rule of the dialog factory, the daily
// version check against a local HTTP server and its notices, the about box.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAboutBoxDialog.h"
#include "UAppConfig.h"
#include "UDialogFactory.h"
#include "ULinkLabel.h"
#include "ULogFileUtils.h"
#include "UMainHooks.h"
#include "UMRUListFileStore.h"
#include "UNotifyUpdateDlg.h"
#include "UScriptedInteraction.h"
#include "UStartTaskDlg.h"
#include "UUpdateChecker.h"
#include "UiTestHelpers.h"
#include "UserFolder.h"

namespace {
// Keeps the menu's own order, so comparing the result with a list checks the order of the entries
// as well as their texts.
QStringList Captions(QMenu* menu) {
  QStringList list;
  for (QAction* a : menu->actions()) list << a->text();
  return list;
}
}  // namespace

TEST(StartTaskDlg, RecentSessionsGoToTheirMenusAndChooseTheTask) {
  TUserFolderScope user;
  {
    // The dialog is handed no store; it finds these sessions through saved_tasks.txt in the user
    // folder. Five names go into a store made for 5, so none has to be dropped.
    TMRUListFileStore store(GetAppDataDir() + "saved_tasks.txt", 5);
    for (const char* s : {"/d/old.ldr", "/d/all.ldm", "/d/upper.LDR", "/d/notes.txt", "/d/new.ldr"}) store.Add(s);
  }
  TStartTaskDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Start a task - Tabulon");
  // The latest addition comes first: new.ldr was added last and old.ldr first. The names upper.LDR
  // and notes.txt turn up in neither menu, so the extension is matched with its case.
  EXPECT_EQ(Captions(dlg.pmFileSessions), QStringList({"/d/new.ldr", "/d/old.ldr"}));
  EXPECT_EQ(Captions(dlg.pmFolderSessions), QStringList({"/d/all.ldm"}));
  EXPECT_FALSE(dlg.chkNotShow->isChecked());
  // A recent session gives the task name and the path joined by a bar, and accepts the dialog
  // without a further click.
  dlg.pmFolderSessions->actions()[0]->trigger();
  EXPECT_EQ(dlg.TaskString(), "SessionNTo1|/d/all.ldm");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  struct TCase {
    TLinkLabel* Link;
    const char* Task;
  };
  // The dialog still holds "SessionNTo1|/d/all.ldm" from the menu. A link must replace the whole
  // string, or the old path would hang on to the new task.
  for (TCase c : {TCase{dlg.lblWizardImportFile, "Import1To1"}, TCase{dlg.lblWizardImportFolder, "ImportNTo1"},
                  TCase{dlg.lblOpenFileSession, "Session1To1"}, TCase{dlg.lblOpenFolderSession, "SessionNTo1"}}) {
    emit c.Link->Clicked();
    EXPECT_EQ(dlg.TaskString(), c.Task);
  }
  // Needs a new dialog, since the first one already holds a task. An empty string is how closing
  // without a choice is told to the caller.
  TStartTaskDlg closed;
  closed.btnClose->click();
  EXPECT_EQ(closed.TaskString(), "");
}

TEST(StartTaskDlg, DoNotShowSwitchesTheLaunchDialogOff) {
  TUserFolderScope user;
  TStartTaskDlg dlg;
  // The box and the key run opposite ways: ticking stores "0" (do not show), clearing it stores
  // "-1" (show). The second click therefore also leaves the launch dialog enabled for the factory
  // below.
  dlg.chkNotShow->click();
  EXPECT_EQ(ReadAppConfig("ShowTaskListOnLaunch"), "0");
  dlg.chkNotShow->click();
  EXPECT_EQ(ReadAppConfig("ShowTaskListOnLaunch"), "-1");

  int shown = 0;
  TScopedMainHooks hooks;
  // Answers in place of the real dialog and counts the requests, so the launch rule runs without a
  // modal window. It captures shown by reference; shown is declared before the hooks and so
  // outlives them.
  hooks->StartTask = [&] {
    ++shown;
    return std::string("Import1To1");
  };
  TDialogFactory factory;
  std::string task;
  factory.ShowStartTaskOnLaunch(task);
  EXPECT_EQ(task, "Import1To1");
  // The string still holds "Import1To1" from the first call. A factory that has had its turn must
  // empty it, or the caller would start the same task twice.
  factory.ShowStartTaskOnLaunch(task);
  EXPECT_EQ(task, "") << "once per run";
  WriteAppConfig("ShowTaskListOnLaunch", "0");
  // A new factory has not used up its turn, which leaves the stored "0" as the reason to stay
  // quiet. The string is already empty here, so the count of 1 below is the proof that the hook
  // was not asked again.
  TDialogFactory second;
  second.ShowStartTaskOnLaunch(task);
  EXPECT_EQ(task, "");
  EXPECT_EQ(shown, 1);
  TStartTaskDlg off;
  EXPECT_TRUE(off.chkNotShow->isChecked());
}

TEST(UpdateChecker, DueOncePerDay) {
  TUserFolderScope user;
  // A fixed time keeps the table independent of the real clock. Counted from midnight, 20260305
  // lies 10.5 hours back and is not due, while 20260304 lies 34.5 hours back and is.
  const TDateTime now = EncodeDateTime(2026, 3, 5, 10, 30);
  struct TCase {
    const char* NotNotify;
    const char* Date;
    bool Due;
  };
  const TCase cases[] = {
      {"", "", true},                 // first run
      {"0", "20260305", false},       // today
      {"0", "20260304", true},        // yesterday, more than a day before 10:30
      {"0", "20260306", false},       // a clock set back
      {"0", "", false},               // no date: now
      {"0", "2026035", true},         // not eight digits: due, rewritten by the check
      {"False", "20260101", true},    //
      {"-1", "20260101", false},      // do not remind me again
  };
  // Both keys are written anew and a new checker is made in each turn, because a check can change
  // the settings itself, as the first case shows.
  for (const TCase& c : cases) {
    WriteAppConfig("NotNotifyUpdate", c.NotNotify);
    WriteAppConfig("CheckUpdateDate", c.Date);
    TUpdateChecker checker;
    EXPECT_EQ(checker.ShouldCheck(now), c.Due) << c.NotNotify << " " << c.Date;
    // An empty NotNotifyUpdate marks the first run: the key is then stored as "False" and
    // KeyCreated is set. An empty date alone does not count as a first run, as the case with "0"
    // and no date shows.
    if (*c.NotNotify == '\0') {
      EXPECT_EQ(ReadAppConfig("NotNotifyUpdate"), "False");
      EXPECT_TRUE(checker.KeyCreated);
    }
  }
}

namespace {
// Serves a temporary folder over local HTTP and points the update settings at it, so a test
// decides what the service answers by writing a file.
class UpdateCheck : public testing::Test {
protected:
  // The body becomes the content of versioncheck.php, which the checker asks for below ServiceUrl.
  // The address ends in a slash because script names are appended to it.
  void Answer(const std::string& body) {
    WriteWholeFile(FServed.File("versioncheck.php"), body);
    WriteAppConfig("ServiceUrl", FServer.Url("/file/"));
  }
  // The order of these members matters. FServer takes the path of FServed, and FAskScope refers to
  // FAsk, so each must follow the one it uses; destruction runs the other way and stops the server
  // before its folder goes.
  TUserFolderScope FUser;
  TTempDir FServed;
  TTestHttpServer FServer{FServed.Path()};
  TScriptedInteraction FAsk;
  TInteractionScope FAskScope{FAsk};
};
}  // namespace

TEST_F(UpdateCheck, AnswersDecideTheNotice) {
  struct TCase {
    const char* Body;
    bool New;
  };
  // The answer is tested for being different, not for being higher: "0.9" counts as new beside
  // version 1.0. Text that is no number, a zero and an empty answer count as nothing new, and the
  // line end after 9.5 is trimmed.
  for (TCase c : {TCase{"9.5\r\n", true}, TCase{"1.0", false}, TCase{"0.9", true}, TCase{"soon", false},
                  TCase{"0", false}, TCase{"", false}}) {
    Answer(c.Body);
    // An old date is put back in each turn, so that today's date found afterwards must come from
    // this very Check().
    WriteAppConfig("CheckUpdateDate", "19991231");
    TUpdateChecker checker;
    checker.Check();
    EXPECT_EQ(checker.NewVersion, c.New) << c.Body;
    EXPECT_EQ(checker.LatestVersion, Trim(c.Body));
    EXPECT_EQ(checker.CurrentVersion, "1.0");
    EXPECT_EQ(ReadAppConfig("CheckUpdateDate"), FormatDateTime("yyyymmdd", Now()));
  }
  // A refused request and no service at all: nothing new, the date written.
  WriteAppConfig("ServiceUrl", FServer.Url("/status/500"));
  TUpdateChecker refused;
  refused.Check();
  EXPECT_FALSE(refused.NewVersion);
  EXPECT_EQ(refused.LatestVersion, "");
  WriteAppConfig("ServiceUrl", "");
  WriteAppConfig("CheckUpdateDate", "19991231");
  TUpdateChecker none;
  none.Check();
  EXPECT_FALSE(none.NewVersion);
  EXPECT_EQ(ReadAppConfig("CheckUpdateDate"), FormatDateTime("yyyymmdd", Now()));
}

TEST_F(UpdateCheck, NoticesTellTheResult) {
  Answer("2.1");
  WriteAppConfig("NotNotifyUpdate", "0");
  WriteAppConfig("CheckUpdateDate", "2026035");  // not a date: due
  QString header, title, link;
  // Reads the labels while the notice is open, then ticks the box and closes it, which lets the
  // blocked call return. A modal window of another type is left alone.
  auto capture = [&](QWidget* modal) {
    auto* dlg = qobject_cast<TNotifyUpdateDlg*>(modal);
    if (!dlg) return;
    title = dlg->windowTitle();
    header = dlg->lblHeader->text();
    link = dlg->lblLink->text();
    dlg->chkNotShow->click();
    dlg->btnClose->click();
  };
  // Has to be set up before the call, which does not return until the notice is closed.
  WhenModal(capture);
  // The notices use the shared checker, which outlives a single test. Its flag is cleared so that
  // an earlier test cannot have switched the reminder off.
  TUpdateChecker::GetInstance().NotNotifyUpdate = false;
  TNotifyUpdateDlg::NotifyUpdateAuto();
  EXPECT_EQ(title, "Upgrade Notify");
  EXPECT_EQ(header, "Updates are available for Tabulon, version 2.1");
  EXPECT_EQ(link, "https://www.tabulon.example/");
  EXPECT_EQ(ReadAppConfig("NotNotifyUpdate"), "-1") << "Do not remind me again";
  EXPECT_EQ(ReadAppConfig("CheckUpdateDate"), FormatDateTime("yyyymmdd", Now()));

  // Reminders off: no automatic check, but "Check Update" still asks.
  title.clear();
  // The old date makes a check due again, so the "-1" stored by the tick above is what holds it
  // back.
  WriteAppConfig("CheckUpdateDate", "19991231");
  TNotifyUpdateDlg::NotifyUpdateAuto();
  EXPECT_EQ(title, "");
  Answer("1.0");
  WhenModal(capture);
  TNotifyUpdateDlg::CheckUpdateManually();
  EXPECT_EQ(title, "Check Update");
  EXPECT_EQ(header, "This is the latest version (1.0) of Tabulon");
  // With nothing new the link leads to the news script below ServiceUrl; a new version or a failed
  // check leads to the product page.
  EXPECT_EQ(link.toStdString(), FServer.Url("/file/update_news.php?product=Tabulon"));
}

// "Check Update" never calls an unanswered check the latest version: it
// says that the version could not be checked, and why.
TEST_F(UpdateCheck, CheckUpdateSaysWhyNothingWasChecked) {
  struct TCase {
    std::string ServiceUrl;
    const char* Body;  // served as versioncheck.php
    std::string Notify;
  };
  // Each kind of failure has its own text. An answer that is no number is quoted after trimming,
  // "soon\r\n" as "soon", and an empty one drops the quotation together with its colon.
  const TCase cases[] = {
      {"", "", "No update service is configured (\"ServiceUrl\" in conf.ini)."},
      {FServer.Url("/status/500"), "",
       "The update service could not be asked: Unexpected response status code: 500 (Internal Server Error)"},
      {FServer.Url("/file/"), "soon\r\n", "The update service answered no version number: \"soon\"."},
      {FServer.Url("/file/"), "", "The update service answered no version number."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ServiceUrl + " " + c.Body);
    WriteWholeFile(FServed.File("versioncheck.php"), c.Body);
    WriteAppConfig("ServiceUrl", c.ServiceUrl);
    QString title, header, notify, link;
    WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<TNotifyUpdateDlg*>(modal);
      ASSERT_NE(dlg, nullptr);
      title = dlg->windowTitle();
      header = dlg->lblHeader->text();
      notify = dlg->lblNotify->text();
      link = dlg->lblLink->text();
      dlg->btnClose->click();
    });
    TNotifyUpdateDlg::CheckUpdateManually();
    EXPECT_EQ(title, "Check Update");
    EXPECT_EQ(header, "The latest version of Tabulon could not be checked (this is version 1.0).");
    EXPECT_EQ(notify.toStdString(), c.Notify + "\nYou can look for a newer version on this page: ");
    EXPECT_EQ(link, "https://www.tabulon.example/");
    // The checker keeps the bare reason; the hint about the page is added by the notice.
    EXPECT_EQ(TUpdateChecker::GetInstance().CheckError, c.Notify);
  }
  // A service that is not there at all: the reason is the connection's.
  WriteAppConfig("ServiceUrl", "http://127.0.0.1:1/");
  TUpdateChecker unreachable;
  unreachable.Check();
  // The rest of the message comes from the connection and can differ between systems, so the test
  // asks for the prefix and, below, for something after it.
  EXPECT_TRUE(unreachable.CheckError.starts_with("The update service could not be asked: ")) << unreachable.CheckError;
  EXPECT_GT(unreachable.CheckError.size(), std::string("The update service could not be asked: ").size());
}

TEST(AboutBox, NamesTheProductAndVersion) {
  TAboutBoxDialog about;
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.ProductName->text(), "Tabulon (Linux64)");
  EXPECT_EQ(about.VersionLabel->text(), "Version 1.0 (Release 0 Build 1)");
  TScriptedInteraction ask;
  TInteractionScope scope(ask);
  // The scripted answer takes the request to open the address, which can then be read back from
  // Shown().
  ask.Answer(TScriptedInteraction::TKind::Url, true);
  emit about.HyperLink->Clicked();
  ASSERT_EQ(ask.Shown().size(), 1u);
  EXPECT_EQ(ask.Shown()[0].Text, "https://www.tabulon.example/");
}
