// The run page: "Start Converting?" at every forward entry, the run with its
// buttons, Stop with Close usable at once and acted on once the run has
// unwound, the committed rows counted exactly, the bar full after a run that
// read its source to the end and short with "Stopped" after a stop, View with
// one viewer, Save Session through the session manager's hook, Close with the
// save question.
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ConvertFileUtils.h"
#include "DestinationSide.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UConvertSession.h"
#include "UConvertSessionExecutor.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDestSetOptions.h"
#include "UMainHooks.h"
#include "UOutputDlg.h"
#include "UScriptedInteraction.h"
#include "UPaths.h"
#include "USessionSaver.h"
#include "USetTableDlg.h"
#include "USourceSetOptions.h"
#include "UTableDestDataViewer.h"
#include "UTableDestOptions.h"
#include "UTxtSourceOptions.h"
#include "UWizardHost.h"
#include "WizardFixtures.h"
#include "WizardTestSupport.h"

namespace {

using TKind = TScriptedInteraction::TKind;

// Runs real imports of generated CSV rows into a database table and watches the run page before,
// during and after. Prepare builds the wizard, sets the target through the real target page and
// enters the run page, which only marks the start question as pending. FormActivate then asks it
// and, on OK, does the whole import before it returns, so answers must be scripted beforehand and
// anything done during a run has to happen in a signal handler. The results are compared with the
// row count asked from the database itself.
std::string RowsCsv(int rows) {
  std::string csv = "id,name\r\n";
  csv.reserve(static_cast<size_t>(rows) * 16);
  for (int i = 1; i <= rows; ++i) csv += std::to_string(i) + ",name " + std::to_string(i) + "\r\n";
  return csv;
}

class OutputDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    RecordPages(Env, {"TOpenTxtDlg", "TPreviewSummaryDlg"}, &Journal);
    Side = std::make_unique<TDestinationSide>("output");
    // The table must exist before Prepare, which expects the target page to find it. Its primary
    // key is what lets one test have rows refused.
    Side->Exec("create table items (id int not null primary key, name varchar(40))");
  }
  void TearDown() override {
    // The wizard goes first, while the database and the environment still exist. The flush then
    // deletes the objects that were queued for later deletion.
    Wizard.reset();
    FlushDeferredDeletes();
  }

  // The wizard over items.csv with the target set on the real page; the run
  // page entered forward from the summary page.
  void Prepare(int rows) {
    // Replaces any earlier wizard, so Prepare can be called twice in a test. An assert in here
    // leaves only this method, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>("TxtToTable"));
    auto& source = dynamic_cast<TTxtSourceOptions&>(Wizard->Session().SourceSet().CurrentSource());
    source.SetSourceFile(WriteFixture(Dir, "items.csv", RowsCsv(rows)));
    source.SetDelimiter(',');
    source.SetQuote('"');
    source.SetHeader(true);
    // Reads the file with the settings just made, so it has to follow them and come before the
    // target page loads.
    source.Refresh();
    auto* target = dynamic_cast<TSetTableDlg*>(Wizard->Page(1));
    ASSERT_NE(nullptr, target);
    target->LoadFromSession();
    ASSERT_EQ("items", target->cbbDestTable->currentText());
    // Same order as a click on Next: load, check, then save.
    ASSERT_TRUE(target->CheckInput());
    target->SaveToSession();
    Page = dynamic_cast<TOutputDlg*>(Wizard->Page(3));
    ASSERT_NE(nullptr, Page);
    Enter();
  }
  // Moves forward from the summary page, page 2, to the run page, page 3. This sets the pending
  // question but does not ask it.
  void Enter() { Wizard->GoNext(Wizard->Page(2)); }
  // Counts over the whole test, so a second run or a second refusal gives 2, not 1.
  int Questions() {
    int n = 0;
    for (const auto& shown : Dialogs.Shown()) n += shown.Text == "Start Converting?";
    return n;
  }
  std::string Count() { return Side->Scalar("select count(*) from items"); }
  // View is passed in because it depends on the past: unusable until a run has been made, usable
  // from then on. The other buttons have one idle state.
  void ExpectIdle(bool viewUsable) {
    EXPECT_FALSE(Page->Running());
    EXPECT_TRUE(Page->BackButton()->isEnabled());
    EXPECT_TRUE(Page->btnClose->isEnabled());
    EXPECT_TRUE(Page->btnSaveConfig->isEnabled());
    EXPECT_EQ(viewUsable, Page->btnView->isEnabled());
    EXPECT_FALSE(Page->btnStop->isEnabled());
  }

  TWizardEnvironment Env;
  std::unique_ptr<TDestinationSide> Side;
  QStringList Journal;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  TTempDir Dir;
  std::unique_ptr<TConvertWizard> Wizard;
  TOutputDlg* Page = nullptr;
};

TEST_F(OutputDlgTest, CancelToTheStartQuestionLeavesThePageIdle) {
  ASSERT_NO_FATAL_FAILURE(Prepare(3));
  ExpectIdle(false);
  EXPECT_TRUE(Page->StartPending());
  // Answered in advance, since the question is asked inside FormActivate.
  Dialogs.Answer(TKind::OkCancel, false);
  Page->FormActivate();
  EXPECT_EQ(1, Questions());
  EXPECT_EQ(TKind::OkCancel, Dialogs.Shown().back().Kind);
  EXPECT_EQ("0", Count());
  // View stays unusable, as no run has taken place.
  ExpectIdle(false);
  // Activating the page again asks nothing: the question waits for the next
  // forward entry.
  Page->FormActivate();
  EXPECT_EQ(1, Questions());
}

TEST_F(OutputDlgTest, OkRunsTheSessionAndEveryForwardEntryAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(Prepare(3));
  Dialogs.Answer(TKind::OkCancel, true);
  Page->FormActivate();
  EXPECT_EQ("3", Count());
  EXPECT_EQ("name 2", Side->Scalar("select name from items where id = 2"));
  ExpectIdle(true);
  const QString output = Page->memOutput->toPlainText();
  EXPECT_TRUE(output.contains("Total Convert Records: 3")) << output.toStdString();
  EXPECT_EQ(Page->pbConvert->maximum(), Page->pbConvert->value());

  Page->BackButton()->click();
  // A new forward entry sets the question pending again, even though this page has already run
  // once.
  Enter();
  EXPECT_TRUE(Page->StartPending());
  Dialogs.Answer(TKind::OkCancel, false);
  Page->FormActivate();
  EXPECT_EQ(2, Questions());
  // Still three rows: the second question was cancelled, so nothing was imported again. View
  // remains usable from the first run.
  EXPECT_EQ("3", Count());
  ExpectIdle(true);
}

TEST_F(OutputDlgTest, StopMakesCloseUsableAtOnceAndACloseWhileTheRunUnwindsClosesWhenItHasReturned) {
  // Enough rows for the import to be far from finished when the bar first moves.
  const int rows = 60000;
  ASSERT_NO_FATAL_FAILURE(Prepare(rows));
  // The flags start with the values that would fail the test, so they pass only if the handler
  // below really sets them.
  bool stopped = false, closedDuringRun = true, hostClosed = true, questionDuringRun = true;
  int barAtStop = 0;
  // The bar changes while FormActivate is still running the import, so this handler acts in the
  // middle of the run, as a user would.
  QObject::connect(Page->pbConvert, &QProgressBar::valueChanged, Page, [&](int value) {
    // Acts once, at the first value above zero. The flag is set before the clicks, so a further
    // change of the bar caused by them returns here at once.
    if (stopped || value <= 0) return;
    stopped = true;
    barAtStop = value;
    EXPECT_FALSE(Page->btnClose->isEnabled());
    Page->btnStop->click();
    EXPECT_TRUE(Page->btnClose->isEnabled());
    EXPECT_FALSE(Page->BackButton()->isEnabled());
    // Close is remembered while the run unwinds, the window's close box
    // refused.
    Page->btnClose->click();
    closedDuringRun = Page->Closed();
    questionDuringRun = !Dialogs.Texts().filter("Save changed session now?").isEmpty();
    EXPECT_TRUE(Page->CloseRequested());
    // Imitates the close box of the window. It must be refused during the run, because the run
    // would otherwise return to a page that is gone.
    QCloseEvent close;
    QCoreApplication::sendEvent(Page->Host(), &close);
    hostClosed = close.isAccepted() || Page->Host()->Ended();
  });
  // The session changed and is not saved: the question comes once the run
  // has returned.
  QStringList outputAtQuestion;
  // Keeps the output as it was when the save question came, then passes the question to the
  // scripted dialogs. This shows the order: the run had already reported its end.
  AppHooks().ConfirmYesNo = [&](const std::string& q) {
    outputAtQuestion = Page->memOutput->toPlainText().split('\n');
    return TInteraction::Current().AskYesNo(QString::fromStdString(q));
  };
  Dialogs.Answer(TKind::OkCancel, true);
  // Two answers for one call: OK starts the run, No declines to save once the remembered close is
  // carried out.
  Dialogs.AnswerNo();
  Page->FormActivate();
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(closedDuringRun);
  EXPECT_FALSE(questionDuringRun);
  EXPECT_FALSE(hostClosed);
  EXPECT_TRUE(Page->Closed());
  EXPECT_FALSE(Page->CloseRequested());
  EXPECT_FALSE(Page->Running());
  EXPECT_TRUE(outputAtQuestion.contains("End Convert")) << outputAtQuestion.join('|').toStdString();
  const QString output = Page->memOutput->toPlainText();
  const QRegularExpression total("Total Convert Records: (\\d+)");
  const auto match = total.match(output);
  ASSERT_TRUE(match.hasMatch()) << output.toStdString();
  // The number of rows depends on when the stop took effect, so it is read from the output. It
  // must lie between 0 and 60000, both excluded, and equal the rows found in the table.
  const long long reported = match.captured(1).toLongLong();
  EXPECT_GT(reported, 0);
  EXPECT_LT(reported, rows);
  EXPECT_EQ(std::to_string(reported), Count());
  EXPECT_FALSE(Page->Executor().AllSucceeded());
  // The stopped run's bar stays short of the end and says so.
  EXPECT_GE(Page->pbConvert->value(), barAtStop);
  // A stop must not fill the bar, or the run would look complete.
  EXPECT_LT(Page->pbConvert->value(), Page->pbConvert->maximum());
  EXPECT_NE(Page->lblPercent->text(), "100 %");
  EXPECT_TRUE(Page->lblNotify->text().startsWith("Stopped")) << Page->lblNotify->text().toStdString();
}

// A run that reads its source to the end fills the bar, also when rows were
// rejected.
TEST_F(OutputDlgTest, ARunWithRejectedRowsEndsWithAFullBar) {
  ASSERT_NO_FATAL_FAILURE(Prepare(40));
  // Rows 5 and 30 are refused by the table's key.
  Side->Exec("insert into items values (5, 'there'), (30, 'there')");
  Dialogs.Answer(TKind::OkCancel, true);
  Page->FormActivate();
  // The 2 rows already there and the 38 imported make 40. The refused rows count as read but not
  // as converted, so the bar is full although the output says 38.
  EXPECT_EQ("40", Count());
  EXPECT_TRUE(Page->memOutput->toPlainText().contains("Total Convert Records: 38")) << Page->memOutput->toPlainText().toStdString();
  EXPECT_EQ(Page->pbConvert->maximum(), Page->pbConvert->value());
  // Needed beside the comparison above, since a bar with maximum 0 and value 0 would also count as
  // full.
  EXPECT_GT(Page->pbConvert->maximum(), 0);
  EXPECT_EQ(Page->lblPercent->text(), "100 %");
  EXPECT_FALSE(Page->lblNotify->text().contains("Stopped"));
}

TEST_F(OutputDlgTest, ViewUsesOneViewerForTheTableAndShowsTheStartOfAnSqlFile) {
  ASSERT_NO_FATAL_FAILURE(Prepare(3));
  std::vector<std::string> shown;
  // Takes the place of the table window and notes what it would show, including that it is given
  // the database object of the test's own side.
  MainHooks().ShowTableData = [&](const std::string& caption, TDBObjectFactory* db, const std::string& sql) {
    EXPECT_EQ(Side->Side.get(), db);
    shown.push_back(caption + " | " + sql);
  };
  Dialogs.Answer(TKind::OkCancel, true);
  Page->FormActivate();
  Page->btnView->click();
  TTableDestDataViewer* first = Page->DataViewer();
  Page->btnView->click();
  // The second click must use the same viewer again, not make another one.
  EXPECT_EQ(first, Page->DataViewer());
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Table items | select * from `" + Side->Schema + "`.`items`", shown[0]);

  // The target is switched to an SQL file without a new run, so View has to look at the session
  // when it is clicked.
  auto& dest = dynamic_cast<TTableDestOptions&>(Wizard->Session().DestSet().CurrentDest());
  const std::string sqlFile = Dir.File("items.sql");
  std::string lines;
  // 1500 lines are more than the viewer's limit of 1000, so the caption must say that only the
  // start is shown.
  for (int i = 0; i < 1500; ++i) lines += "insert into items values (" + std::to_string(i) + ");\r\n";
  WriteWholeFile(sqlFile, lines);
  dest.TableOptions().SaveTo = "SQL File";
  dest.TableOptions().SaveToSqlFile = sqlFile;
  std::string caption;
  AppHooks().ShowTextViewer = [&](const std::string& c, const std::string&) { caption = c; };
  Page->btnView->click();
  EXPECT_EQ("The first 1000 lines of " + sqlFile, caption);
}

TEST_F(OutputDlgTest, CloseAsksToSaveOnlyAChangedSessionAndSaveSessionGoesToTheSessionManager) {
  ASSERT_NO_FATAL_FAILURE(Prepare(3));
  AppHooks().ConfirmYesNo = [](const std::string& q) { return TInteraction::Current().AskYesNo(QString::fromStdString(q)); };
  const std::string file = Dir.File("items.ldr");
  // Plays the user choosing a file in the save dialog; returning true means the dialog was
  // confirmed.
  AppHooks().SessionSaveDialog = [&](TSessionSaveRequest& request) {
    request.FileName = file;
    return true;
  };
  // Save Session: the session manager's operation when it is installed.
  std::vector<TTaskSession*> managed;
  AppHooks().SaveSession = [&](TTaskSession* session) {
    managed.push_back(session);
    // The comma runs the saver and then yields true. If no save dialog is installed, nothing is
    // executed and the result is false.
    return AppHooks().SessionSaveDialog && (TSessionSaver(session).Execute(), true);
  };
  Page->btnSaveConfig->click();
  ASSERT_EQ(1u, managed.size());
  EXPECT_EQ(&Wizard->Session(), managed[0]);
  ASSERT_TRUE(FileExists(file));
  // Saving clears the modified state, and the silent close below depends on that.
  EXPECT_FALSE(Wizard->Session().IsModified());

  // Unchanged: no question, the wizard closes.
  const size_t before = Dialogs.Shown().size();
  Page->btnClose->click();
  EXPECT_EQ(before, Dialogs.Shown().size());
  EXPECT_TRUE(Page->Closed());
  // Closing the run page closes the whole wizard, so the first page is closed as well.
  EXPECT_TRUE(Wizard->Page(0)->Closed());

  // Changed: the question; Yes saves before the wizard closes.
  ASSERT_NO_FATAL_FAILURE(Prepare(3));
  // Gives the new session a file and an unmodified state. The load type set next is then the one
  // change that brings up the question.
  Wizard->Session().SaveToFile(file);
  dynamic_cast<TTableDestOptions&>(Wizard->Session().DestSet().CurrentDest()).TableOptions().LoadType = "Replace";
  Dialogs.AnswerYes();
  Page->btnClose->click();
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ("Save changed session now?\r\n" + QString::fromStdString(file), Dialogs.Shown().back().Text);
  // Yes went through the same installed hook as the Save Session button, which makes this its
  // second call.
  EXPECT_EQ(2u, managed.size());
  EXPECT_FALSE(Wizard->Session().IsModified());
  EXPECT_TRUE(Page->Closed());
}

}  // namespace
