// The main window: its states, the logon at first activation with the
// start-task dialog, the task dispatch, query tabs and logoff.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSlots.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "ULogonDialogMaker.h"
#include "UMainForm.h"
#include "UMysqlLogonForm.h"
#include "UScriptedInteraction.h"
#include "UiTestHelpers.h"
#include "UserFolder.h"

namespace {

// Fixture for the main window: the logon dialog is the real one, while the start-task dialog, the
// wizards and the query windows are replaced by hooks that record their calls. Nothing is logged
// on until a test activates the window or triggers the logon.
class MainForm : public testing::Test {
protected:
  // Slots, factory and start-task hook are in place before the window is created, so it finds them
  // from its first use. The hook reads FStartTask when it is called, so a test can still set the
  // answer afterwards.
  MainForm() {
    FSlots->LogonDialogMaker = MakeLogonDialog;
    FFactory = std::make_unique<TDBObjectFactory>("MySQL");
    FSlots->DestDBObjectFactory = FFactory.get();
    MainHooks().StartTask = [this] {
      ++FStartTaskShown;
      return FStartTask;
    };
    FForm = std::make_unique<TMainForm>("Tabulon");
  }
  // The window goes first, while all members still live. Left to the member order, the counter and
  // the task string used by the hook would be destroyed before it.
  ~MainForm() override { FForm.reset(); }
  // The logon dialog, when it opens, gets the throwaway server and Connect.
  void AnswerLogon(const std::string& database, const std::string& password) {
    // Captures by value, because the callback runs later, when the arguments of AnswerLogon are
    // gone.
    WhenModal([=](QWidget* modal) {
      auto* form = qobject_cast<TMysqlLogonForm*>(modal);
      // Another modal dialog is left alone.
      if (!form) return;
      form->edServer->setText(QString::fromStdString(TTestDb::Host()));
      form->edPort->setText(QString::number(TTestDb::Port()));
      form->edUsername->setText(QString::fromStdString(TTestDb::User()));
      form->edPassword->setText(QString::fromStdString(password));
      form->cbbDatabase->setEditText(QString::fromStdString(database));
      form->btnConnect->click();
      // After a failed logon the dialog stays open; without this reject the modal call would never
      // return and the test would hang.
      if (form->isVisible()) form->reject();  // a failed logon: the user gives up
    });
  }
  // The actions that need a connection. Logon is not among them, since it is enabled exactly when
  // these are not.
  std::vector<QAction*> LoggedOnActions() const {
    return {FForm->actLogoff, FForm->actQuery, FForm->actOpen1To1Session, FForm->actOpenNTo1Session,
            FForm->actOpenSql, FForm->act1To1, FForm->actNTo1, FForm->actCreateBatchFile};
  }
  void ExpectLoggedOn(bool on) {
    EXPECT_EQ(FForm->actLogon->isEnabled(), !on);
    for (QAction* a : LoggedOnActions()) EXPECT_EQ(a->isEnabled(), on) << a->objectName().toStdString();
    for (QToolButton* b : {FForm->btnImport, FForm->btnSession, FForm->btnTaskList})
      EXPECT_EQ(b->isEnabled(), on) << b->objectName().toStdString();
  }

  TUserFolderScope FUser;
  TScriptedInteraction FAsk;
  TInteractionScope FAskScope{FAsk};
  TScopedAppSlots FSlots;
  TMainHooksScope FHooks;
  std::unique_ptr<TDBObjectFactory> FFactory;
  std::unique_ptr<TMainForm> FForm;
  std::string FStartTask;
  // Counts how often the start-task dialog was asked for, whatever it answered.
  int FStartTaskShown = 0;
};

// Top-level titles in display order, so one comparison covers both the names and their sequence.
QStringList MenuTitles(QMenuBar* bar) {
  QStringList titles;
  for (QAction* a : bar->actions()) titles << a->text();
  return titles;
}

}  // namespace

TEST_F(MainForm, StartsLoggedOffWithItsMenusAndCaptions) {
  EXPECT_EQ(FForm->windowTitle(), "Tabulon");
  EXPECT_EQ(FForm->About1->text(), "About Tabulon");
  EXPECT_EQ(MenuTitles(FForm->menuBar()), QStringList({"File", "Wizard", "Database", "Tools", "Options", "Help"}));
  ExpectLoggedOn(false);
  EXPECT_TRUE(FForm->actExit->isEnabled());
  EXPECT_FALSE(FForm->cbbSchema->isEnabled());
  EXPECT_EQ(FForm->act1To1->text(), "Import From File");
  EXPECT_EQ(FForm->act1To1->toolTip(), "Wizard - Import From File");
  EXPECT_EQ(FForm->actOpen1To1Session->text(), "Load Session - Import From File");
  EXPECT_EQ(FForm->btnSession->toolTip(), "Open Session File");
  EXPECT_EQ(FForm->btnTaskList->toolTip(), "Select Task");
  EXPECT_GE(FForm->minimumWidth(), 952);
  // The popup of the tree holds the two wizards until the tree adds its own.
  ASSERT_EQ(FForm->pmTree->actions().size(), 2);
  EXPECT_EQ(FForm->pmTree->actions()[0], FForm->act1To1);
  // Without a selection "View Table Data" says so.
  FForm->actViewTableDataExecute();
  EXPECT_EQ(FAsk.Texts(), QStringList({"Please select a table or view."}));
}

TEST_F(MainForm, RunTaskDispatchesExactTaskStrings) {
  // One task string, the calls it must lead to and how many file dialogs it may open. Task names
  // are matched with regard to letter case: "session1to1" does nothing. A path after "|" is used
  // directly, the bare name asks for a file, and "Session1To1/data", which has no "|", starts a
  // session with an empty file name.
  struct TCase {
    const char* Task;
    QStringList Calls;
    int FileDialogs;
  };
  const TCase cases[] = {
      {"Import1To1", {"wizard TxtToTable Url"}, 0},
      {"ImportNTo1", {"wizard TxtSetToTable "}, 0},
      {"Session1To1", {"session TxtToTable /s/picked.ldr"}, 1},
      {"SessionNTo1", {"session TxtSetToTable /s/picked.ldr"}, 1},
      {"Session1To1|/data/sales.ldr", {"session TxtToTable /data/sales.ldr"}, 0},
      {"SessionNTo1|/data/all.ldm", {"session TxtSetToTable /data/all.ldm"}, 0},
      {"Session1To1/data", {"session TxtToTable "}, 0},
      {"session1to1|/data/sales.ldr", {}, 0},
      {"", {}, 0},
  };
  for (const TCase& c : cases) {
    FHooks.Calls.clear();
    TScriptedInteraction ask;
    TInteractionScope scope(ask);
    // One file answer is queued for every case. It is still pending if no dialog opened, so the
    // pending count is 1 - FileDialogs.
    ask.Answer(TScriptedInteraction::TKind::OpenFile, true, "/s/picked.ldr");
    FForm->RunTask(c.Task);
    EXPECT_EQ(FHooks.Calls, c.Calls) << c.Task;
    EXPECT_EQ(static_cast<int>(ask.PendingCount()), 1 - c.FileDialogs) << c.Task;
  }
  // The session dialogs use their own filters.
  TScriptedInteraction ask;
  TInteractionScope scope(ask);
  // Both dialogs are cancelled, as only their titles and filters are of interest: *.ldr for a file
  // session, *.ldm for a folder session.
  ask.Answer(TScriptedInteraction::TKind::OpenFile, false);
  ask.Answer(TScriptedInteraction::TKind::OpenFile, false);
  FForm->actOpen1To1SessionExecute();
  FForm->actOpenNTo1SessionExecute();
  ASSERT_EQ(ask.Shown().size(), 2u);
  EXPECT_EQ(ask.Shown()[0].Detail, "Load File Session(*.ldr)|*.ldr");
  EXPECT_EQ(ask.Shown()[1].Detail, "Load Folder Session(*.ldm)|*.ldm");
}

TEST_F(MainForm, CancelledSourceKindChoiceStartsNoWizard) {
  // Import From File first asks for the kind of source; refusing that choice must end the action
  // before a wizard is recorded.
  FHooks.SourceKindConfirmed = false;
  FForm->act1To1Execute();
  EXPECT_TRUE(FHooks.Calls.isEmpty());
  FHooks.SourceKindConfirmed = true;
  FHooks.SourceKind = "File";
  FForm->act1To1Execute();
  EXPECT_EQ(FHooks.Calls, QStringList({"wizard TxtToTable File"}));
}

TEST_F(MainForm, FirstActivationLogsOnAndOffersTheStartTaskOnce) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  const std::string scratch = db.CreateScratchDatabase("main");
  db.Exec("CREATE TABLE " + scratch + ".orders (id INT)");
  db.Exec("CREATE VIEW " + scratch + ".big_orders AS SELECT id FROM " + scratch + ".orders");
  // The answer the start-task hook will give: a session with its path, so no file dialog is
  // needed.
  FStartTask = "Session1To1|/data/sales.ldr";
  // Armed before the activation, which opens the logon dialog and waits in it.
  AnswerLogon(scratch, TTestDb::Password());
  FForm->FormActivate();
  ASSERT_TRUE(FFactory->GetConnection()->Connected());
  ExpectLoggedOn(true);
  EXPECT_EQ(FStartTaskShown, 1);
  EXPECT_EQ(FHooks.Calls, QStringList({"session TxtToTable /data/sales.ldr"}));
  EXPECT_EQ(FForm->windowTitle(), "Tabulon");
  EXPECT_TRUE(FForm->cbbSchema->isEnabled());
  EXPECT_EQ(FForm->cbbSchema->currentText().toStdString(), scratch);
  QTreeWidgetItem* root = FForm->tvDB->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0).toStdString(), scratch);
  // The schema node has two groups: tables in child 0 and views in child 1. The view must not
  // appear among the tables.
  ASSERT_EQ(root->childCount(), 2);
  ASSERT_EQ(root->child(0)->childCount(), 1);
  EXPECT_EQ(root->child(0)->child(0)->text(0), "orders");
  EXPECT_EQ(root->child(1)->child(0)->text(0), "big_orders");

  FForm->FormActivate();
  EXPECT_EQ(FStartTaskShown, 1) << "only the first activation acts";
  // The tool-bar button shows it whenever asked.
  FStartTask.clear();
  FForm->btnTaskList->click();
  EXPECT_EQ(FStartTaskShown, 2);
  db.Exec("DROP DATABASE " + scratch);
}

TEST_F(MainForm, StartTaskIsNotShownAtLaunchWhenSwitchedOff) {
  REQUIRE_TEST_DB();
  // Written before the activation that reads it. The setting affects only the launch; the button
  // must still show the dialog.
  WriteAppConfig("ShowTaskListOnLaunch", "0");
  AnswerLogon("mysql", TTestDb::Password());
  FForm->FormActivate();
  ASSERT_TRUE(FFactory->GetConnection()->Connected());
  EXPECT_EQ(FStartTaskShown, 0);
  FForm->btnTaskListClick();
  EXPECT_EQ(FStartTaskShown, 1);
}

TEST_F(MainForm, FailedLogonLeavesTheWindowLoggedOffWithoutStartTask) {
  REQUIRE_TEST_DB();
  AnswerLogon("mysql", "wrong " + TTestDb::Password());
  // The failed logon is given up inside this call, which must return normally and must not go on
  // to the start task.
  FForm->FormActivate();
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  ExpectLoggedOn(false);
  EXPECT_EQ(FStartTaskShown, 0);
  // The activation counts as done even though the logon failed, so a later one does not bring up
  // the logon dialog again.
  EXPECT_TRUE(FForm->Activated());
}

TEST_F(MainForm, QueryTabsAndLogoff) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  const std::string scratch = db.CreateScratchDatabase("tabs");
  db.Exec("CREATE TABLE " + scratch + ".orders (id INT)");
  AnswerLogon(scratch, TTestDb::Password());
  // Logs on through the action instead of the first activation, the other way to reach the
  // logged-on state.
  FForm->actLogonExecute();
  ASSERT_TRUE(FFactory->GetConnection()->Connected());

  FForm->actQuery->trigger();
  EXPECT_EQ(FForm->pgcChild->tabText(0), "Query");
  // A new query window must be given the window's own factory, through which it reaches the open
  // connection.
  EXPECT_EQ(FHooks.LastWindow->Database, FFactory.get());
  // The file answer is queued before the action opens its dialog. The tab shows only the file
  // name, while the window loads the full path.
  FAsk.Answer(TScriptedInteraction::TKind::OpenFile, true, "/scripts/fix orders.sql");
  FForm->actOpenSql->trigger();
  EXPECT_EQ(FForm->pgcChild->tabText(1), "fix orders.sql");
  EXPECT_EQ(FHooks.LastWindow->LoadedFile, "/scripts/fix orders.sql");

  // View Table Data: a tab captioned with the statement, run at once.
  QTreeWidgetItem* orders = FForm->tvDB->topLevelItem(0)->child(0)->child(0);
  // The action works on the tree's current item, so the table is selected first; without a
  // selection it would only show a message.
  FForm->tvDB->setCurrentItem(orders);
  FForm->actViewTableData->trigger();
  ASSERT_EQ(FForm->pgcChild->count(), 3);
  // Schema and table are quoted separately with backquotes, and the same statement serves as
  // caption and as text.
  const QString sql = QString::fromStdString("select * from `" + scratch + "`.`orders`");
  EXPECT_EQ(FForm->pgcChild->tabText(2), sql);
  EXPECT_EQ(FHooks.LastWindow->toPlainText(), sql);
  EXPECT_EQ(FHooks.LastWindow->Runs, 1);

  FForm->actLogoff->trigger();
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  // Logging off closes all three tabs and clears the tree and the schema list, so nothing from the
  // old connection remains on view.
  EXPECT_EQ(FForm->pgcChild->count(), 0);
  EXPECT_EQ(FForm->windowTitle(), "Tabulon -- Not Logged On");
  EXPECT_EQ(FForm->tvDB->topLevelItemCount(), 0);
  EXPECT_EQ(FForm->cbbSchema->count(), 0);
  ExpectLoggedOn(false);
  EXPECT_FALSE(FForm->ObjectView()->RefreshItem()->isEnabled());
  // The scratch database is dropped through the test's own connection, which the window's logoff
  // does not touch.
  db.Exec("DROP DATABASE " + scratch);
}
