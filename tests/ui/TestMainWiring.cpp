// The main window with the pieces it opens, as the program puts them
// together: the application object logs on to the throwaway MariaDB, and the
// main window's commands open the real wizards, the start-task dialog's
// recent session, SQL query tabs, the read-only and the editable
// create-table dialog and the application's batch-file dialog. Logoff or
// closing the window while a query tab's script runs waits for the script to
// stop instead of freeing the form under it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "ConvertFileUtils.h"
#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchFileCreator.h"
#include "UConvertSession.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UCreateTableDialogHook.h"
#include "UCreateTableDlg.h"
#include "UDBConvertFormManager.h"
#include "UDBConvertObjectFactory.h"
#include "UDBGrid.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "UFileNameEdit.h"
#include "UFileSourceOptions.h"
#include "UInterface.h"
#include "UMainForm.h"
#include "UMDIPager.h"
#include "UMainHooks.h"
#include "UMysqlDBLogonOption.h"
#include "UMysqlLogonForm.h"
#include "UMysqlWriter.h"
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOpenUrlDlg.h"
#include "UPaths.h"
#include "USSHConnection.h"
#include "UScriptedInteraction.h"
#include "USelectSourceFileTypeDlg.h"
#include "USessionSaver.h"
#include "USimpleBatchFileCreateDlg.h"
#include "USourceSetOptions.h"
#include "USqlForm.h"
#include "UStartTaskDlg.h"
#include "UStringGrid.h"
#include "UTableCreateExecuteForm.h"
#include "UTableDestDataViewer.h"
#include "UTableStruct.h"
#include "UTabulon.h"
#include "UTextFileModels.h"
#include "UTextViewerForm.h"
#include "UUniConnection.h"
#include "UWizardDlg.h"
#include "UWizardHost.h"
#include "UiTestHelpers.h"
#include "UserFolder.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

using TKind = TScriptedInteraction::TKind;

// What the first page of a wizard showed; the page is then cancelled.
struct TFirstPage {
  QString Title;
  QString Class;
  bool SessionLoaded = false;
  QString DataFile;
};

void CancelWizardOnItsFirstPage(TFirstPage& seen) {
  WhenModalOf<TWizardHost>([&seen](TWizardHost* host) {
    TWizardDlg* page = host->Current();
    seen.Title = page->windowTitle();
    seen.Class = page->metaObject()->className();
    seen.SessionLoaded = page->SessionLoaded;
    if (auto* open = qobject_cast<TOpenTxtDlg*>(page)) seen.DataFile = open->edtDataFile->FileName();
    page->CancelButton()->click();
  });
}

QTreeWidgetItem* TableNode(TMainForm& form, const QString& name) {
  QTreeWidgetItem* tables = form.tvDB->topLevelItem(0)->child(0);
  for (int i = 0; i < tables->childCount(); ++i)
    if (tables->child(i)->text(0) == name) return tables->child(i);
  return nullptr;
}

TSqlForm* QueryTab(TMainForm& form, int index) {
  QWidget* tab = form.pgcChild->widget(index);
  return tab ? tab->findChild<TSqlForm*>() : nullptr;
}

class MainWiring : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    Schema = Db.CreateScratchDatabase("wire");
    Exec("create table orders (id int primary key, customer varchar(40) not null, amount decimal(10,2))");
    Exec("insert into orders values (1, 'Ann', 10.50), (2, 'Bob', 20)");
    // A logon that a batch file can store has a password.
    UserName = Schema + "_u";
    Password = "pw-" + Schema;
    Db.Exec("create user '" + UserName + "'@'%' identified by '" + Password + "'");
    Db.Exec("grant all on `" + Schema + "`.* to '" + UserName + "'@'%'");
    // The program-wide objects the main routine sets up; no start-task
    // dialog unless a test asks for it.
    InstallProgramObjects(Errors);
  }
  void TearDown() override {
    FlushDeferredDeletes();
    if (!UserName.empty()) Db.Exec("drop user '" + UserName + "'@'%'");
    if (!Schema.empty()) Db.Exec("drop database `" + Schema + "`");
  }
  void Exec(const std::string& sql) {
    Db.Exec("use `" + Schema + "`");
    Db.Exec(sql);
  }
  std::string Scalar(const std::string& sql) {
    Db.Exec("use `" + Schema + "`");
    return Db.Scalar(sql);
  }
  // The logon dialog, when it opens, gets the throwaway server and Connect.
  void AnswerLogon() {
    WhenModalOf<TMysqlLogonForm>([this](TMysqlLogonForm* form) {
      form->edServer->setText(QString::fromStdString(TTestDb::Host()));
      form->edPort->setText(QString::number(TTestDb::Port()));
      form->edUsername->setText(QString::fromStdString(UserName));
      form->edPassword->setText(QString::fromStdString(Password));
      form->cbbDatabase->setEditText(QString::fromStdString(Schema));
      form->btnConnect->click();
      if (form->isVisible()) form->reject();
    });
  }
  // The program's interface run with body in place of the message loop: the
  // application object and the main window exist, logged on unless told
  // otherwise.
  void RunMainWindow(const std::function<void(TMainForm&)>& body, bool logOn = true) {
    AppHooks().RunInterface = [&] {
      TMainForm form(TTabulon::DisplayName);
      if (logOn) {
        AnswerLogon();
        form.actLogonExecute();
        ASSERT_TRUE(AppSlots().DestDBObjectFactory->GetConnection()->Connected());
      }
      body(form);
    };
    TApp::SetParams({});
    TTabulon::Create()->Start();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }

  TUserFolderScope User;
  TScopedHooksOfEveryLayer Hooks;  // what the test installs goes with it
  TTestMariaDb Db;
  std::string Schema;
  std::string UserName;
  std::string Password;
  TTempDir Dir;
  TScriptedInteraction Ask;
  TInteractionScope AskScope{Ask};
  std::vector<std::string> Errors;
};

TEST_F(MainWiring, ImportFromFileOpensTheFileOrUrlWizardAfterTheSourceKind) {
  RunMainWindow([&](TMainForm& form) {
    struct TCase {
      int Kind;  // the radio button: 0 "File", 1 "Url"
      const char* Title;
      const char* Page;
    };
    QString offered;
    for (const TCase& c : {TCase{1, "Open Url", "TOpenUrlDlg"}, TCase{0, "Open Source", "TOpenTxtDlg"}}) {
      WhenModalOf<TSelectSourceFileTypeDlg>([&](TSelectSourceFileTypeDlg* dlg) {
        offered = dlg->GetSourceFrom();
        EXPECT_TRUE(dlg->rgSourceFormat->isHidden());
        dlg->SourceFromButtons->button(c.Kind)->setChecked(true);
        dlg->btnNext->click();
      });
      TFirstPage seen;
      CancelWizardOnItsFirstPage(seen);
      form.act1To1->trigger();
      EXPECT_EQ(seen.Title, c.Title);
      EXPECT_EQ(seen.Class, c.Page);
      EXPECT_FALSE(seen.SessionLoaded);
    }
    // The choice is offered again as it was made last.
    EXPECT_EQ(offered, "Url");
  });
}

TEST_F(MainWiring, ImportFromFolderOpensTheFolderWizard) {
  RunMainWindow([&](TMainForm& form) {
    TFirstPage seen;
    CancelWizardOnItsFirstPage(seen);
    form.actNTo1->trigger();
    EXPECT_EQ(seen.Title, "Open Source Set");
    EXPECT_EQ(seen.Class, "TOpenFolderDlg");
  });
}

// A session saved earlier is in the start-task dialog's recent list; chosen
// there at the first activation, it opens in the file wizard with its file.
TEST_F(MainWiring, ARecentSessionOfTheStartTaskDialogLoadsIntoItsWizard) {
  const std::string csv = WriteFixture(Dir, "orders.csv", "id,customer\r\n3,Cy\r\n");
  const std::string sessionFile = Dir.File("orders.ldr");
  MainHooks().StartTask = nullptr;
  RunMainWindow(
      [&](TMainForm& form) {
        {
          auto options = std::make_unique<TConvertTypeOptions>("TxtToTable");
          options->SourceStoreType = "File";
          std::unique_ptr<TConvertSession> session = GetSessionObjectFactory()->NewSession(std::move(options));
          dynamic_cast<TFileSourceOptions&>(session->SourceSet().CurrentSource()).SetSourceFile(csv);
          session->SaveToFile(sessionFile);
        }
        QStringList recent;
        WhenModalOf<TStartTaskDlg>([&](TStartTaskDlg* dlg) {
          for (QAction* a : dlg->pmFileSessions->actions()) recent << a->text();
          for (QAction* a : dlg->pmFileSessions->actions())
            if (a->text().toStdString() == sessionFile) a->trigger();
          if (dlg->isVisible()) dlg->reject();
        });
        TFirstPage seen;
        CancelWizardOnItsFirstPage(seen);
        AnswerLogon();
        form.FormActivate();
        EXPECT_EQ(recent, QStringList({QString::fromStdString(sessionFile)}));
        EXPECT_EQ(seen.Title, "Open Source");
        EXPECT_TRUE(seen.SessionLoaded);
        EXPECT_EQ(seen.DataFile.toStdString(), csv);
      },
      false);
}

TEST_F(MainWiring, QueryTabsAreSqlWindowsOnTheLoggedOnDatabase) {
  RunMainWindow([&](TMainForm& form) {
    form.actQuery->trigger();
    ASSERT_EQ(form.pgcChild->count(), 1);
    EXPECT_EQ(form.pgcChild->tabText(0), "Query");
    TSqlForm* sql = QueryTab(form, 0);
    ASSERT_NE(sql, nullptr);
    sql->SetSql("select 1 as one, database() as db");
    sql->tbRun->click();
    ASSERT_TRUE(sql->ShowsGrid()) << sql->memInfo->toPlainText().toStdString();
    EXPECT_EQ(sql->SqlGrid->model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(sql->SqlGrid->model()->index(0, 1).data().toString().toStdString(), Schema);

    // View Table Data: a tab of its own runs the table's select at once.
    form.tvDB->setCurrentItem(TableNode(form, "orders"));
    form.actViewTableData->trigger();
    ASSERT_EQ(form.pgcChild->count(), 2);
    EXPECT_EQ(form.pgcChild->tabText(1).toStdString(), "select * from `" + Schema + "`.`orders`");
    TSqlForm* data = QueryTab(form, 1);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->ShowsGrid()) << data->memInfo->toPlainText().toStdString();
    ASSERT_EQ(data->SqlGrid->model()->rowCount(), 2);
    EXPECT_EQ(data->SqlGrid->model()->index(1, 1).data().toString(), "Bob");
    EXPECT_TRUE(data->SqlStatusBar->currentMessage().startsWith("2 record(s), "));
  });
}

// The tree's View Table Struct shows the table in the create-table dialog,
// read-only; its Create Table opens the same dialog to edit and creates the
// table through the Execute SQL window.
TEST_F(MainWiring, TheTreeShowsTableStructuresAndCreatesTables) {
  RunMainWindow([&](TMainForm& form) {
    form.tvDB->setCurrentItem(TableNode(form, "orders"));
    QStringList columns;
    QString name;
    bool readOnly = false;
    WhenModalOf<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
      name = dlg->edtTableName->text();
      readOnly = !dlg->edtTableName->isEnabled() && dlg->CancelBtn->isHidden() && dlg->btnInsertColumn->isHidden();
      for (int r = 1; r < dlg->grdColumns->RowCount(); ++r)
        columns << dlg->grdColumns->Cells(1, r) + " " + dlg->grdColumns->Cells(2, r) + " " +
                       dlg->grdColumns->Cells(5, r);
      dlg->OKBtn->click();
    });
    form.ObjectView()->ViewStructItem()->trigger();
    EXPECT_EQ(name, "orders");
    EXPECT_TRUE(readOnly);
    ASSERT_EQ(columns.size(), 3) << columns.join("; ").toStdString();
    EXPECT_TRUE(columns[0].startsWith("id int")) << columns[0].toStdString();
    EXPECT_TRUE(columns[1].startsWith("customer varchar(40)")) << columns[1].toStdString();
    EXPECT_TRUE(columns[2].startsWith("amount decimal(10,2)")) << columns[2].toStdString();

    bool editable = false;
    WhenModalOf<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
      editable = dlg->edtTableName->isEnabled() && dlg->grdColumns->RowCount() == 1;
      dlg->edtTableName->setText("made_here");
      dlg->btnInsertColumn->click();
      dlg->grdColumns->SetCells(1, 1, "id");
      dlg->grdColumns->SetCells(2, 1, "int");
      WhenModalOf<TTableCreateExecuteForm>([](TTableCreateExecuteForm* execute) { execute->BitBtn1->click(); });
      dlg->OKBtn->click();
    });
    form.ObjectView()->CreateTableItem()->trigger();
    EXPECT_TRUE(editable);
    EXPECT_EQ(Ask.Texts(), QStringList({"Table made_here created."}));
    EXPECT_NE(TableNode(form, "made_here"), nullptr) << "the tree was refreshed";
  });
  EXPECT_EQ(Scalar("select count(*) from information_schema.columns where table_schema = database() and "
                   "table_name = 'made_here'"),
            "1");
}

// "Create Batch File" opens the application's batch-file dialog, empty: its
// script carries the logged-on destination into the session file. The logon
// dialog's "Save Password" was not ticked: the dialog asks, and the password
// goes into the session file when the user says so.
TEST_F(MainWiring, CreateBatchFileOpensTheApplicationsBatchDialog) {
  const std::string session = Dir.File("nightly.ldr");
  WriteWholeFile(session, "[Load]\r\nConvertType=TxtToTable\r\n");
  Ask.AnswerYes();  // save the password
  RunMainWindow([&](TMainForm& form) {
    QString caption, shownSession;
    bool viewerShown = false;
    WhenModalOf<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* dlg) {
      caption = dlg->windowTitle();
      shownSession = dlg->edtSessionFile->FileName();
      dlg->edtSessionFile->SetFileName(QString::fromStdString(session));
      dlg->edtLogFile->SetFileName(QString::fromStdString(Dir.File("nightly.log")));
      dlg->edtBatchFile->SetFileName(QString::fromStdString(Dir.File("nightly.sh")));
      WhenModalOf<TTextViewerForm>([&](TTextViewerForm* viewer) {
        viewerShown = true;
        viewer->close();
      });
      dlg->BtnOK->click();
      if (dlg->isVisible()) dlg->reject();  // refused: the messages say why
    });
    form.actCreateBatchFile->trigger();
    EXPECT_EQ(caption, "Create Batch File");
    EXPECT_TRUE(shownSession.isEmpty());
    EXPECT_TRUE(viewerShown);
  });
  EXPECT_EQ(Ask.Texts(), QStringList({TBatchFileCreateDlg::PasswordQuestion,
                                       QString::fromStdString("File " + Dir.File("nightly.sh") + " Created.")}));
  ASSERT_TRUE(FileExists(Dir.File("nightly.sh")));
  EXPECT_NE(ReadWholeFile(Dir.File("nightly.sh")).find("nightly.ldr"), std::string::npos);
  const std::string text = ReadWholeFile(session);
  EXPECT_NE(text.find("[TargetDB]"), std::string::npos) << text;
  EXPECT_NE(text.find(Schema), std::string::npos) << text;
  TMysqlDBLogonOption stored;
  stored.LoadFromIni(session, "TargetDB");
  EXPECT_EQ(stored.Username, UserName);
  EXPECT_EQ(stored.Password, Password);
}

// Logoff, closing the window, File > Exit or closing the tab while a query
// tab runs a script: the window handles these between two statements, the
// script stops after the statement under way, its form stays until it has,
// and then the logoff or the close completes with no tab left.
TEST_F(MainWiring, LogoffOrCloseDuringARunningScriptStopsItAfterTheStatementUnderWay) {
  Exec("create table t (id int)");
  std::string script;
  for (int i = 1; i <= 5; ++i) script += "insert into t values (" + std::to_string(i) + ");\n";
  struct TCase {
    const char* Name;
    std::function<void(TMainForm&)> Act;
    std::function<bool(TMainForm&)> Pending;
  };
  auto tabClosing = [](TMainForm& f) { return QueryTab(f, 0) && QueryTab(f, 0)->CloseRequested(); };
  const TCase cases[] = {
      {"logoff", [](TMainForm& f) { f.actLogoff->trigger(); }, [](TMainForm& f) { return f.LogoffPending(); }},
      {"close", [](TMainForm& f) { f.close(); }, [](TMainForm& f) { return f.ClosePending(); }},
      {"exit", [](TMainForm& f) { f.actExit->trigger(); }, [](TMainForm& f) { return f.ClosePending(); }},
      {"tab", [](TMainForm& f) { f.FormManager()->Pager()->CloseTabAt(0); }, tabClosing},
  };
  for (const TCase& c : cases) {
    Exec("delete from t");
    RunMainWindow([&](TMainForm& form) {
      form.show();
      form.actQuery->trigger();
      QPointer<TSqlForm> sql = QueryTab(form, 0);
      ASSERT_FALSE(sql.isNull());
      sql->SetSql(script);
      int breaths = 0;
      bool keptWhileRunning = false;
      AppHooks().ProcessMessages = [&] {
        // After the first statement: the user's command.
        if (++breaths == 2) {
          c.Act(form);
          keptWhileRunning = !sql.isNull() && form.pgcChild->count() == 1 && form.isVisible() && c.Pending(form);
        }
        QApplication::processEvents();
      };
      sql->tbRun->click();
      AppHooks().ProcessMessages = nullptr;
      EXPECT_EQ(breaths, 2) << c.Name;
      EXPECT_TRUE(keptWhileRunning) << c.Name;
      ASSERT_FALSE(sql.isNull()) << c.Name;
      EXPECT_TRUE(sql->memInfo->toPlainText().contains("Stopped: 1 of 5 statements ran.")) << c.Name;
      // The logoff or close waiting for the tab follows by itself.
      EXPECT_TRUE(QTest::qWaitFor([&] { return sql.isNull() && !c.Pending(form); }, 5000)) << c.Name;
      EXPECT_FALSE(c.Pending(form)) << c.Name;
      EXPECT_TRUE(sql.isNull()) << c.Name;
      EXPECT_EQ(form.pgcChild->count(), 0) << c.Name;
      const bool connected = AppSlots().DestDBObjectFactory->GetConnection()->Connected();
      const std::string name = c.Name;
      if (name == "logoff") {
        EXPECT_FALSE(connected);
        EXPECT_EQ(form.windowTitle(), "Tabulon -- Not Logged On");
        EXPECT_FALSE(form.actQuery->isEnabled());
      } else {
        EXPECT_TRUE(connected);
        EXPECT_EQ(form.isVisible(), name == "tab") << c.Name;
      }
    });
    EXPECT_EQ(Scalar("select count(*) from t"), "1") << c.Name;
  }
}

// A schema or table made or dropped in a query tab shows in the schema list
// and the tree at once; the tree's Refresh reads both again after changes
// made elsewhere.
TEST_F(MainWiring, SchemasAndTablesMadeInAQueryTabShowInTheListAndTheTree) {
  const std::string shop = Schema + "_shop";
  Db.Exec("grant all on `" + shop + "`.* to '" + UserName + "'@'%'");
  auto schemas = [](TMainForm& form) {
    QStringList items;
    for (int i = 0; i < form.cbbSchema->count(); ++i) items << form.cbbSchema->itemText(i);
    return items;
  };
  RunMainWindow([&](TMainForm& form) {
    ASSERT_FALSE(schemas(form).contains(QString::fromStdString(shop)));
    form.actQuery->trigger();
    TSqlForm* sql = QueryTab(form, 0);
    ASSERT_NE(sql, nullptr);
    sql->SetSql("create database `" + shop + "`;");
    sql->tbRun->click();
    EXPECT_FALSE(sql->memInfo->palette().color(QPalette::Text) == QColor(Qt::red))
        << sql->memInfo->toPlainText().toStdString();
    EXPECT_TRUE(schemas(form).contains(QString::fromStdString(shop)));
    EXPECT_EQ(form.cbbSchema->currentText().toStdString(), Schema);  // the schema shown stays
    sql->SetSql("create table made_in_tab (id int);\ninsert into made_in_tab values (1)");
    sql->tbRun->click();
    EXPECT_NE(TableNode(form, "made_in_tab"), nullptr);
    sql->SetSql("drop table made_in_tab");
    sql->tbRun->click();
    EXPECT_EQ(TableNode(form, "made_in_tab"), nullptr);
    sql->SetSql("drop database `" + shop + "`");
    sql->tbRun->click();
    EXPECT_FALSE(schemas(form).contains(QString::fromStdString(shop)));

    // Made by someone else: the tree's Refresh finds them.
    Db.Exec("create database `" + shop + "`");
    Exec("create table made_elsewhere (id int)");
    form.ObjectView()->RefreshItem()->trigger();
    EXPECT_TRUE(schemas(form).contains(QString::fromStdString(shop)));
    EXPECT_NE(TableNode(form, "made_elsewhere"), nullptr);
  });
  Db.Exec("drop database if exists `" + shop + "`");
}

}  // namespace
