// The hooks the lower layers call, as the interface fills them at its start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ConvertFileUtils.h"
#include "MainTestHooks.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UExceptionReportDlg.h"
#include "UExceptionStat.h"
#include "UFileNameEdit.h"
#include "UInterface.h"
#include "UMainForm.h"
#include "ULog.h"
#include "USSHConnection.h"
#include "UScriptedInteraction.h"
#include "USessionSaveDlg.h"
#include "USessionSaver.h"
#include "UTextViewerForm.h"
#include "UiTestHelpers.h"

namespace {
// Fixture for the hook tests: the hooks scope, the scripted user and its installing scope live as
// long as one test. FScope refers to FUser, so FUser is declared before it; members die in reverse
// order, and the script outlives its installation.
class InterfaceHooksTest : public ::testing::Test {
protected:
  TInterfaceHooksScope FHooks;
  TScriptedInteraction FUser;
  TInteractionScope FScope{FUser};
};
}  // namespace

// Two answers are queued, one for each question: the yes goes to ConfirmYesNo, the refused
// OK/Cancel to SSHConfirm. The texts must arrive unaltered, including the line break inside the
// first.
TEST_F(InterfaceHooksTest, QuestionsGoToTheUser) {
  FUser.AnswerYes();
  FUser.Answer(TScriptedInteraction::TKind::OkCancel, false);
  EXPECT_TRUE(AppHooks().ConfirmYesNo("Save changed session now?\r\nmy session"));
  EXPECT_FALSE(AppSlots().SSHConfirm("Unknown host key. Accept it?"));
  EXPECT_EQ(FUser.Texts(), QStringList({"Save changed session now?\r\nmy session", "Unknown host key. Accept it?"}));
}

// The save hook opens the session-save dialog with the request's file,
// description and extension, and answers the confirmed file and choice.
TEST_F(InterfaceHooksTest, SessionSaveOpensTheSaveDialog) {
  TTempDir dir;
  TSessionSaveRequest request;
  request.FileName = dir.File("old.ldr");
  request.FileFilter = "Session (*.ldr)|*.ldr";
  request.DefaultExt = "ldr";
  request.Description = "Save Session (x)";
  QString shownFile, shownDesc;
  // The callback is armed before the hook is called, because the dialog is modal: the call does
  // not return until something inside it clicks a button.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TSessionSaveDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    shownFile = dlg->edtSessionFile->FileName();
    shownDesc = dlg->LblSessionDesc->text();
    // The name is typed without an extension, so the "chosen.ldr" expected later shows that
    // DefaultExt is added to it.
    dlg->edtSessionFile->SetFileName(QString::fromStdString(dir.File("chosen")));
    // This button confirms the dialog and also asks for the batch file, which is why MakeBatchFile
    // is expected to be true.
    dlg->BtnBatch->click();
  });
  ASSERT_TRUE(AppHooks().SessionSaveDialog(request));
  EXPECT_EQ(shownFile.toStdString(), dir.File("old.ldr"));
  EXPECT_EQ(shownDesc, "Save Session (x)");
  EXPECT_EQ(request.FileName, dir.File("chosen.ldr"));
  EXPECT_TRUE(request.MakeBatchFile);

  // A cancelled dialog must answer false and leave the request's file name as it was.
  WhenModal([](QWidget* w) { qobject_cast<TSessionSaveDlg*>(w)->BtnCancel->click(); });
  request.FileName = "old.ldr";
  EXPECT_FALSE(AppHooks().SessionSaveDialog(request));
  EXPECT_EQ(request.FileName, "old.ldr");
}

TEST_F(InterfaceHooksTest, FileHeadOpensInTheTextViewer) {
  TTempDir dir;
  // The file has four lines and the viewer is asked for two, so the text has to be cut off after
  // Ann.
  WriteWholeFile(dir.File("a.csv"), "id,name\r\n1,Ann\r\n2,Bob\r\n3,Cy\r\n");
  QString caption;
  QString text;
  WhenModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TTextViewerForm*>(w);
    ASSERT_NE(viewer, nullptr);
    caption = viewer->windowTitle();
    text = viewer->memLog->toPlainText();
    viewer->accept();
  });
  ShowFileInViewer(dir.File("a.csv"), 2);
  EXPECT_EQ(caption, QString::fromStdString("The first 2 lines of " + dir.File("a.csv")));
  // The head ends with its own line break, then an empty line and "...".
  EXPECT_EQ(text, "id,name\n1,Ann\n\n\n...\n");
}

TEST_F(InterfaceHooksTest, ErrorMemoryLogOpensTheReportOnlyAfterAnError) {
  AppHooks().StartErrorLog();
  AppHooks().ShowReportIfError("Convert Has Exception.");
  EXPECT_TRUE(FUser.Shown().empty());  // nothing logged at error level yet
  // A line below error level must not count, or each run with debug output would end in a report.
  TLog::GetLogger()->Debug("only a debug line");
  AppHooks().ShowReportIfError("Convert Has Exception.");
  EXPECT_TRUE(FUser.Shown().empty());
  TLog::GetLogger()->Error("a failed row");
  QString reported;
  // The text is read while the dialog is open; its cancel button then ends the modal call that
  // ShowReportIfError is waiting in.
  WhenModal([&](QWidget* modal) {
    if (auto* report = qobject_cast<TExceptionReportDlg*>(modal)) {
      reported = report->memMessage->toPlainText();
      report->CancelBtn->click();
    }
  });
  AppHooks().ShowReportIfError("Convert Has Exception.");
  EXPECT_EQ(reported, "Convert Has Exception.");
  EXPECT_TRUE(FUser.Shown().empty()) << "closed without sending: no thanks";
  // Shown once: the report cleared the memory log.
  EXPECT_FALSE(TExceptionStat::HasError());
  // Once the log is stopped, a new error must leave HasError false, so the error logged below is
  // not collected.
  AppHooks().StopErrorLog();
  TLog::GetLogger()->Error("after the interface run");
  EXPECT_FALSE(TExceptionStat::HasError());
}

TEST_F(InterfaceHooksTest, ProcessMessagesRunsPendingEvents) {
  bool ran = false;
  // A timer of 0 ms fires only when events are processed, so ran stays false until the hook
  // handles the queue.
  QTimer::singleShot(0, [&] { ran = true; });
  AppHooks().ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST_F(InterfaceHooksTest, TheInterfaceRunsUntilTheMainWindowCloses) {
  // With a second window still open, the run can end only because the main window closed, not
  // because the last window did.
  QWidget otherWindow;  // stays open
  bool closedMain = false;
  bool gaveUp = false;
  // RunInterface blocks, so the close is scheduled beforehand; it runs inside the event loop, when
  // the main window is expected to be visible.
  QTimer::singleShot(50, [&] {
    otherWindow.show();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<TMainForm*>(w); main && main->isVisible()) {
        closedMain = main->close();
      }
  });
  // Guards against a hang: if the main window's closing does not end the loop, this timer quits
  // after 5000 ms and gaveUp makes the test fail.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [&] {
    gaveUp = true;
    QApplication::quit();
  });
  giveUp.start(5000);
  AppHooks().RunInterface();
  EXPECT_TRUE(closedMain);
  EXPECT_FALSE(gaveUp);
  EXPECT_TRUE(otherWindow.isVisible());
}
