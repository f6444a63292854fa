// Imports through the interface as a user makes them, offscreen with every
// modal answer scripted: the application object logs on to the throwaway
// MariaDB, "Import From File" walks a CSV whose table does not exist,
// creates the table through the create-table dialog and its SQL window,
// imports, looks at the table, saves the session and a batch script through
// their dialogs; the script then loads the same file again
// without a window, and the table holds both loads exactly. A folder of two
// files loads through the folder wizard, and Stop during a long folder run
// leaves the item "Partly" with its committed rows counted exactly. A new
// user's first session walks the main window: logon without a password,
// a schema made in the SQL window, a script stopped, a table created in
// that schema from the set-target page, the import, the session and its
// batch script, run headless.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "DestinationSide.h"
#include "MainTestHooks.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UBatchFileCreator.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UCreateTableDialogHook.h"
#include "UDBConvertApp.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDirectoryEdit.h"
#include "UFileNameEdit.h"
#include "UInterface.h"
#include "UCreateTableDlg.h"
#include "USessionSaveDlg.h"
#include "USimpleBatchFileCreateDlg.h"
#include "UTableCreateExecuteForm.h"
#include "UTableDestDataViewer.h"
#include "UTextViewerForm.h"
#include "UViewDataForm.h"
#include "UWizardHost.h"
#include "USqlEditor.h"
#include "UAppSlots.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "UMainForm.h"
#include "UMainHooks.h"
#include "UMysqlLogonForm.h"
#include "UMysqlWriter.h"
#include "USelectSourceFileTypeDlg.h"
#include "USqlForm.h"
#include "UStringGrid.h"
#include "UTextFileModels.h"
#include "UUniConnection.h"
#include "UserFolder.h"
#include "ConvertFileUtils.h"
#include <QTimer>
#include <memory>
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOutputAllDlg.h"
#include "UOutputDlg.h"
#include "UPaths.h"
#include "UPreviewSummaryDlg.h"
#include "UScriptedInteraction.h"
#include "USessionSaver.h"
#include "USetTableDlg.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UTabulon.h"
#include "UiTestHelpers.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

using TKind = TScriptedInteraction::TKind;

std::string Program() { return ExtractFilePath(GetExecutablePath()) + "../tabulon"; }

// Lets the run page's start question and its run happen: the page asks from
// a queued call once it is shown.
void RunUntilIdle(TOutputDlg* page) {
  for (int i = 0; i < 2000 && (page->StartPending() || page->Running()); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

template <class T>
T* PageOf(QWidget* host) {
  T* page = host->findChild<T*>();
  if (!page) throw std::runtime_error("the wizard shows no such page");
  return page;
}

std::string CustomersCsv() {
  return "Customer Id,Full Name,Born On,Balance (USD),E-Mail\r\n"
         "1,Ann Archer,1984-03-12,1520.50,ann@example.org\r\n"
         "2,\"Baker, Bob\",1979-11-02,-35.00,bob@example.org\r\n"
         "3,C\xC3\xA9" "cile Cl\xC3\xA9ment,1991-07-23,0.00,cecile@example.org\r\n"
         "4,Dmitri Dvorak,1968-01-30,88012.75,dmitri@example.org\r\n";
}

// Runs a batch script a dialog wrote, made to start the program built here
// instead of this test program (every other word unchanged), without a
// display and with its user folder in dir; its output goes to stderr.txt in
// dir. The script's exit status; -1 (and a failure) when the script does not
// start this test program.
int RunBatchScriptHeadless(const std::string& batch, const TTempDir& dir) {
  std::string script = ReadWholeFile(batch);
  const std::string self = TBatchOptions::ShellQuote(GetExecutablePath());
  if (script.find("exec " + self) == std::string::npos) {
    ADD_FAILURE() << "the script does not start this program: " << script;
    return -1;
  }
  script = StringReplace(script, self, TBatchOptions::ShellQuote(Program()), true);
  script = StringReplace(script, TBatchOptions::ShellQuote(ExtractFileDir(GetExecutablePath())),
                         TBatchOptions::ShellQuote(ExtractFileDir(Program())), true);
  WriteWholeFile(batch, script);
  const std::string cmd = "env -u DISPLAY XDG_DATA_HOME='" + dir.File("xdg") + "' sh '" + batch + "' > '" +
                          dir.File("stderr.txt") + "' 2>&1";
  return WEXITSTATUS(std::system(cmd.c_str()));
}

class ImportEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
    Schema = Db.CreateScratchDatabase("e2e");
    // A logon a batch file can store needs a password.
    User = Schema + "_u";
    Db.Exec("create user '" + User + "'@'%' identified by 'pw-" + Schema + "'");
    Db.Exec("grant all on `" + Schema + "`.* to '" + User + "'@'%'");
  }
  void TearDown() override { FlushDeferredDeletes(); }
  std::string Scalar(const std::string& sql) {
    Db.Exec("use `" + Schema + "`");
    return Db.Scalar(sql);
  }

  // The hooks the test installs go with it; the other tests answer them
  // themselves.
  TScopedHooksOfEveryLayer Hooks;
  TTestMariaDb Db;
  std::string Schema;
  std::string User;
  TTempDir Dir;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
};

TEST_F(ImportEndToEnd, AFileBecomesANewTableAndItsBatchScriptLoadsItAgainHeadless) {
  const std::string csv = WriteFixture(Dir, "Customers 2024.csv", CustomersCsv());
  const std::string session = Dir.File("customers.ldr");

  // The interface as the program installs it: its dialogs, viewers and
  // questions (answered by the scripted user).
  static int argc = 1;
  static char name[] = "tabulon";
  static char* argv[] = {name, nullptr};
  InstallInterfaceHooks(argc, argv, TTabulon::DisplayName);
  AppHooks().DateFormatParserFactory = &TDBConvertObjectFactory::CreateDateFormatParser;
  RegisterDatabaseWriters();

  std::string tableAfterRun, runOutput, batch, batchLog, createSql;
  bool created = false, batchDialog = false, viewerShown = false;
  AppHooks().RunInterface = [&] {
    // The logon dialog's part: the destination logs on with these settings,
    // "Save Password" ticked, so that a batch run can log on by itself.
    TDBLogon* logon = TDBConvertApp::GetInstance()->DestDBObjectFactory()->GetLogon();
    TStringList params{"server=" + TTestDb::Host(), "port=" + IntToStr(TTestDb::Port()), "username=" + User,
                       "password=pw-" + Schema, "database=" + Schema};
    ASSERT_TRUE(logon->LogonFromCmdLine(params));
    logon->GetLogonOption()->SavePassword = true;
    Dialogs.Answer(TKind::OkCancel, true);  // Start Converting?
    WhenModalOf<TWizardHost>([&](TWizardHost* host) {
      auto* open = PageOf<TOpenTxtDlg>(host);
      open->edtDataFile->SetFileName(QString::fromStdString(csv));
      // What the preview shows wrongly the user puts right: values in quotes.
      open->cbbQuote->setCurrentText("\"");
      open->NextButton()->click();
      auto* target = PageOf<TSetTableDlg>(host);
      ASSERT_EQ(target, host->findChild<QStackedWidget*>()->currentWidget());
      EXPECT_EQ(-1, target->cbbDestTable->currentIndex());
      // The create-table dialog: OK on its proposal, then Execute in its
      // SQL window.
      WhenModalOf<TCreateTableDlg>([&](TCreateTableDlg* dialog) {
        WhenModalOf<TTableCreateExecuteForm>([&](TTableCreateExecuteForm* execute) {
          createSql = execute->edtSql->Text().toStdString();
          created = true;
          execute->BitBtn1->click();
        });
        dialog->OKBtn->click();
      });
      target->btnNewTable->click();
      tableAfterRun = target->cbbDestTable->currentText().toStdString();
      target->NextButton()->click();
      PageOf<TPreviewSummaryDlg>(host)->NextButton()->click();
      auto* run = PageOf<TOutputDlg>(host);
      RunUntilIdle(run);
      runOutput = run->memOutput->toPlainText().toStdString();
      // View: the data-view window of the table.
      WhenModalOf<TViewDataForm>([&](TViewDataForm* view) {
        viewerShown = view->windowTitle() == "Table customers_2024";
        view->close();
      });
      run->btnView->click();
      // Save Session, "Save && Make Batch File", then the batch-file dialog
      // with the names it proposes; it shows the script it made.
      WhenModalOf<TSessionSaveDlg>([&](TSessionSaveDlg* save) {
        save->edtSessionFile->SetFileName(QString::fromStdString(session));
        WhenModalOf<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* dialog) {
          batchDialog = true;
          batch = dialog->edtBatchFile->FileName().toStdString();
          batchLog = dialog->edtLogFile->FileName().toStdString();
          WhenModalOf<TTextViewerForm>([](TTextViewerForm* viewer) { viewer->close(); });
          dialog->BtnOK->click();
        });
        save->BtnBatch->click();
      });
      run->btnSaveConfig->click();
      // Saved just now: Close asks nothing and ends the wizard.
      run->btnClose->click();
    });
    TConvertWizardFactory::RunWizard("TxtToTable", nullptr);
  };
  TApp::SetParams({});
  TTabulon::Create()->Start();

  ASSERT_TRUE(created) << Dialogs.Texts().join("; ").toStdString();
  EXPECT_NE(std::string::npos, createSql.find("customers_2024")) << createSql;
  ASSERT_EQ("customers_2024", tableAfterRun) << Dialogs.Texts().join("; ").toStdString();
  EXPECT_NE(std::string::npos, runOutput.find("Total Convert Records: 4")) << runOutput;
  EXPECT_TRUE(viewerShown);
  EXPECT_EQ("4", Scalar("select count(*) from customers_2024"));
  ASSERT_TRUE(FileExists(session));
  ASSERT_TRUE(batchDialog);
  ASSERT_TRUE(FileExists(batch)) << batch;

  // The script as the dialog wrote it runs this test's program; the same
  // script for the product's program, every other word unchanged.
  const int status = RunBatchScriptHeadless(batch, Dir);
  const std::string log = FileExists(batchLog) ? ReadWholeFile(batchLog) : "";
  EXPECT_EQ(0, status) << log << ReadWholeFile(Dir.File("stderr.txt"));

  // Both loads, row for row.
  EXPECT_EQ("8", Scalar("select count(*) from customers_2024"));
  const auto rows = Db.Query(
      "select customer_id, full_name, born_on, balance_usd, e_mail, count(*) from `" + Schema +
      "`.customers_2024 group by customer_id, full_name, born_on, balance_usd, e_mail order by customer_id");
  // E-Mail went into the column New Table named e_mail.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "Ann Archer", "1984-03-12", "1520.5", "ann@example.org", "2"},
      {"2", "Baker, Bob", "1979-11-02", "-35", "bob@example.org", "2"},
      {"3", "C\xC3\xA9" "cile Cl\xC3\xA9ment", "1991-07-23", "0", "cecile@example.org", "2"},
      {"4", "Dmitri Dvorak", "1968-01-30", "88012.75", "dmitri@example.org", "2"}};
  ASSERT_EQ(expected.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < expected[r].size(); ++c) EXPECT_EQ(expected[r][c], rows[r][c].value_or("NULL")) << r;
}

// The folder wizard over an existing table, with its pages as the user
// fills them.
class FolderImport : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    Side = std::make_unique<TDestinationSide>("folder");
    Side->Exec("create table readings (station varchar(10), reading int)");
    Data = Dir.File("in");
    mkdir(Data.c_str(), 0700);
  }
  void TearDown() override { FlushDeferredDeletes(); }

  // Walks the folder wizard to its run page; during runs onRun is called on
  // the run page; returns the run's output.
  std::string Walk(const std::function<void(TOutputAllDlg*)>& onRun) {
    std::string output;
    Dialogs.Answer(TKind::OkCancel, true);
    WhenModal([&](QWidget* host) {
      auto* folder = PageOf<TOpenFolderDlg>(host);
      folder->edtDataFolder->SetDirectory(QString::fromStdString(Data));
      folder->cbbFilter->setCurrentText("*.csv");
      folder->NextButton()->click();
      auto* open = PageOf<TOpenTxtDlg>(host);
      open->chkHeader->setChecked(true);
      open->NextButton()->click();
      auto* target = PageOf<TSetTableDlg>(host);
      target->cbbDestTable->setCurrentText("readings");
      target->cbbDestTableChange();
      target->NextButton()->click();
      PageOf<TPreviewSummaryDlg>(host)->NextButton()->click();
      auto* run = PageOf<TOutputAllDlg>(host);
      if (onRun) onRun(run);
      RunUntilIdle(run);
      output = run->memOutput->toPlainText().toStdString();
      Dialogs.AnswerNo();  // not saved
      run->btnClose->click();
    });
    TConvertWizardFactory::RunWizard("TxtSetToTable", nullptr);
    return output;
  }
  std::string Readings(int from, int count, const std::string& station) {
    std::string csv = "station,reading\r\n";
    for (int i = from; i < from + count; ++i) csv += station + "," + std::to_string(i) + "\r\n";
    return csv;
  }

  TWizardEnvironment Env;
  std::unique_ptr<TDestinationSide> Side;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::string Data;
};

TEST_F(FolderImport, TwoFilesLoadIntoOneTable) {
  WriteFixture(Dir, "in/north.csv", Readings(1, 3, "north"));
  WriteFixture(Dir, "in/south.csv", Readings(10, 2, "south"));
  AppHooks().ConfirmYesNo = [](const std::string& q) { return TInteraction::Current().AskYesNo(QString::fromStdString(q)); };
  const std::string output = Walk(nullptr);
  EXPECT_NE(std::string::npos, output.find("Total Convert Records: 5")) << output;
  EXPECT_NE(std::string::npos, output.find("Succeeded 2 files")) << output;
  EXPECT_EQ("3", Side->Scalar("select count(*) from readings where station = 'north'"));
  EXPECT_EQ("21", Side->Scalar("select sum(reading) from readings where station = 'south'"));
}

TEST_F(FolderImport, StopDuringALongRunLeavesTheItemPartlyWithItsCommittedRowsCounted) {
  const int rows = 80000;
  WriteFixture(Dir, "in/a_long.csv", Readings(1, rows, "long"));
  WriteFixture(Dir, "in/b_next.csv", Readings(1, 10, "next"));
  AppHooks().ConfirmYesNo = [](const std::string& q) { return TInteraction::Current().AskYesNo(QString::fromStdString(q)); };
  bool stopped = false;
  const std::string output = Walk([&](TOutputAllDlg* run) {
    QObject::connect(run->pbConvert, &QProgressBar::valueChanged, run, [&stopped, run](int value) {
      if (stopped || value <= 0) return;
      stopped = true;
      run->btnStop->click();
    });
  });
  ASSERT_TRUE(stopped);
  const auto match = QRegularExpression("Total Convert Records: (\\d+)").match(QString::fromStdString(output));
  ASSERT_TRUE(match.hasMatch()) << output;
  const std::string committed = match.captured(1).toStdString();
  EXPECT_GT(std::stoll(committed), 0);
  EXPECT_LT(std::stoll(committed), rows);
  EXPECT_EQ(committed, Side->Scalar("select count(*) from readings"));
  EXPECT_EQ("0", Side->Scalar("select count(*) from readings where station = 'next'"));
  // The stopped file counts as not (fully) loaded.
  EXPECT_NE(std::string::npos, output.find("Failed (partly) 1 files")) << output;
  EXPECT_NE(std::string::npos, output.find("a_long.csv")) << output;
}

// A new user's first session, through the main window as the program makes
// it: an account without a password logs on; "create database" with its ";"
// runs in the SQL window and the schema list shows the schema; a script in
// it is stopped after its first statement; the import wizard's set-target
// page switches between schemas, creates the table in the new schema from
// another one and maps it; the import runs; the session and its batch script
// are saved; the script, run headless by the program, loads the file again.
class NewUserWalk : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
    Home = Db.CreateScratchDatabase("walk");
    Shop = Home + "_shop";
    // The account has no password, as root often has on a fresh server.
    User = Home + "_u";
    Db.Exec("create user '" + User + "'@'%'");
    for (const std::string& schema : {Home, Shop}) Db.Exec("grant all on `" + schema + "`.* to '" + User + "'@'%'");
    // In the logon schema a table of the file's name already exists.
    Db.Exec("create table `" + Home + "`.customers_2024 (note varchar(10))");
    InstallProgramObjects(Errors);
  }
  void TearDown() override {
    FlushDeferredDeletes();
    if (!User.empty()) Db.Exec("drop user '" + User + "'@'%'");
    for (const std::string& schema : {Home, Shop})
      if (!schema.empty()) Db.Exec("drop database if exists `" + schema + "`");
  }

  TUserFolderScope Folder;
  TScopedHooksOfEveryLayer Hooks;  // what the walk installs goes with it
  TTestMariaDb Db;
  std::string Home, Shop, User;
  TTempDir Dir;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  std::vector<std::string> Errors;
};

QStringList ComboItems(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

TEST_F(NewUserWalk, EmptyPasswordNewSchemaNewTableSessionAndHeadlessBatch) {
  const std::string csv = WriteFixture(Dir, "Customers 2024.csv", CustomersCsv());
  const std::string session = Dir.File("customers.ldr");
  const QString shop = QString::fromStdString(Shop), home = QString::fromStdString(Home);
  std::string batch, batchLog, runOutput;
  AppHooks().RunInterface = [&] {
    TMainForm form(TTabulon::DisplayName);
    form.show();
    // Logon: the account's name and no password.
    WhenModalOf<TMysqlLogonForm>([&](TMysqlLogonForm* logon) {
      logon->edServer->setText(QString::fromStdString(TTestDb::Host()));
      logon->edPort->setText(QString::number(TTestDb::Port()));
      logon->edUsername->setText(QString::fromStdString(User));
      logon->edPassword->clear();
      logon->cbbDatabase->setEditText(home);
      logon->btnConnect->click();
      if (logon->isVisible()) logon->reject();
    });
    form.actLogonExecute();
    ASSERT_TRUE(AppSlots().DestDBObjectFactory->GetConnection()->Connected()) << Dialogs.Texts().join("; ").toStdString();
    ASSERT_EQ(form.cbbSchema->currentText(), home);
    ASSERT_FALSE(ComboItems(form.cbbSchema).contains(shop));

    // The SQL window: the schema with a ";" after it, then in the list.
    form.actQuery->trigger();
    QPointer<TSqlForm> sql = form.pgcChild->widget(0)->findChild<TSqlForm*>();
    ASSERT_FALSE(sql.isNull());
    sql->SetSql("create database `" + Shop + "`;");
    sql->tbRun->click();
    ASSERT_TRUE(sql->memInfo->toPlainText().startsWith("1 Affected")) << sql->memInfo->toPlainText().toStdString();
    ASSERT_TRUE(ComboItems(form.cbbSchema).contains(shop));
    // A script of three statements, Stop pressed while the second runs.
    sql->SetSql("create table `" + Shop + "`.scratch (id int);\ninsert into `" + Shop +
                "`.scratch values (1);\ninsert into `" + Shop + "`.scratch values (2);");
    int breaths = 0;
    AppHooks().ProcessMessages = [&] {
      if (++breaths == 2) {
        QMetaObject::invokeMethod(sql->tbBreak, &QToolButton::click, Qt::QueuedConnection);
        return;
      }
      QApplication::processEvents();
    };
    sql->tbRun->click();
    AppHooks().ProcessMessages = [] { QApplication::processEvents(); };
    EXPECT_TRUE(sql->memInfo->toPlainText().contains("Stopped: 2 of 3 statements ran."))
        << sql->memInfo->toPlainText().toStdString();
    // The new schema in the tree, with the table the script made.
    form.cbbSchema->setCurrentText(shop);
    ASSERT_EQ(form.tvDB->topLevelItem(0)->text(0), shop);
    QTreeWidgetItem* tables = form.tvDB->topLevelItem(0)->child(0);
    ASSERT_EQ(tables->childCount(), 1);
    EXPECT_EQ(tables->child(0)->text(0), "scratch");
    form.cbbSchema->setCurrentText(home);

    // Import From File: the file, then the set-target page.
    WhenModalOf<TSelectSourceFileTypeDlg>([](TSelectSourceFileTypeDlg* kind) {
      kind->SourceFromButtons->button(0)->setChecked(true);
      kind->btnNext->click();
    });
    Dialogs.Answer(TKind::OkCancel, true);  // Start Converting?
    WhenModalOf<TWizardHost>([&](TWizardHost* host) {
      auto* open = PageOf<TOpenTxtDlg>(host);
      open->edtDataFile->SetFileName(QString::fromStdString(csv));
      open->cbbQuote->setCurrentText("\"");
      open->NextButton()->click();
      auto* target = PageOf<TSetTableDlg>(host);
      EXPECT_EQ(target->cbbDestSchema->currentText(), home);
      EXPECT_EQ(target->cbbDestTable->currentText(), "customers_2024");  // the logon schema's
      auto choose = [&](const QString& schema) {
        const int i = target->cbbDestSchema->findText(schema);
        target->cbbDestSchema->setCurrentIndex(i);
        emit target->cbbDestSchema->activated(i);
      };
      // Another schema: its own tables at once.
      choose(shop);
      EXPECT_EQ(ComboItems(target->cbbDestTable), QStringList({"scratch"}));
      EXPECT_EQ(target->cbbDestTable->currentIndex(), -1);
      choose(home);
      EXPECT_EQ(target->cbbDestTable->currentText(), "customers_2024");
      // New Table from here, put into the new schema in the dialog.
      WhenModalOf<TCreateTableDlg>([&](TCreateTableDlg* dialog) {
        dialog->cbbSchema->setCurrentText(shop);
        WhenModalOf<TTableCreateExecuteForm>([](TTableCreateExecuteForm* execute) { execute->BitBtn1->click(); });
        dialog->OKBtn->click();
      });
      target->btnNewTable->click();
      EXPECT_EQ(target->cbbDestSchema->currentText(), shop);
      EXPECT_EQ(target->cbbDestTable->currentText(), "customers_2024");
      EXPECT_EQ(ComboItems(target->cbbDestTable), QStringList({"customers_2024", "scratch"}));
      for (int r = 1; r <= 4; ++r) EXPECT_EQ(target->grdFieldMap->Cells(TSetTableDlg::colInclude + 1, r), "1") << r;
      target->NextButton()->click();
      PageOf<TPreviewSummaryDlg>(host)->NextButton()->click();
      auto* run = PageOf<TOutputDlg>(host);
      RunUntilIdle(run);
      runOutput = run->memOutput->toPlainText().toStdString();
      // Save && Make Batch File: a logon without a password is written.
      WhenModalOf<TSessionSaveDlg>([&](TSessionSaveDlg* save) {
        save->edtSessionFile->SetFileName(QString::fromStdString(session));
        WhenModalOf<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* dialog) {
          batch = dialog->edtBatchFile->FileName().toStdString();
          batchLog = dialog->edtLogFile->FileName().toStdString();
          WhenModalOf<TTextViewerForm>([](TTextViewerForm* viewer) { viewer->close(); });
          dialog->BtnOK->click();
          if (dialog->isVisible()) dialog->reject();  // refused: the messages say why
        });
        save->BtnBatch->click();
      });
      run->btnSaveConfig->click();
      run->btnClose->click();
    });
    form.act1To1->trigger();
    form.close();
    EXPECT_FALSE(form.isVisible());
  };
  TApp::SetParams({});
  TTabulon::Create()->Start();

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_FALSE(Dialogs.Texts().contains("Please enter Password.")) << Dialogs.Texts().join("; ").toStdString();
  EXPECT_NE(std::string::npos, runOutput.find("Total Convert Records: 4")) << runOutput;
  EXPECT_EQ("1", Db.Scalar("select group_concat(id) from `" + Shop + "`.scratch"));
  EXPECT_EQ("4", Db.Scalar("select count(*) from `" + Shop + "`.customers_2024"));
  EXPECT_EQ("0", Db.Scalar("select count(*) from `" + Home + "`.customers_2024"));
  ASSERT_TRUE(FileExists(session));
  ASSERT_FALSE(batch.empty()) << Dialogs.Texts().join("; ").toStdString();
  ASSERT_TRUE(FileExists(batch)) << Dialogs.Texts().join("; ").toStdString();
  const std::string sessionText = ReadWholeFile(session);
  EXPECT_NE(std::string::npos, sessionText.find("Username=" + User)) << sessionText;

  // The script for the program built here, run without a display.
  const int status = RunBatchScriptHeadless(batch, Dir);
  EXPECT_EQ(0, status) << (FileExists(batchLog) ? ReadWholeFile(batchLog) : "")
                                    << ReadWholeFile(Dir.File("stderr.txt"));
  EXPECT_EQ("8", Db.Scalar("select count(*) from `" + Shop + "`.customers_2024"));
  EXPECT_EQ("2", Db.Scalar("select count(*) from `" + Shop + "`.customers_2024 where full_name = 'Baker, Bob'"));
}

}  // namespace
