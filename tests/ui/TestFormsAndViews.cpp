// The forms name their components as the forms' code and tests look them up;
// the progress and line views drive their widgets; the SQL editor runs the
// selection or everything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <Qsci/qscilexersql.h>

#include "UDBGlobalStore.h"
#include "ULogViewerForm.h"
#include "UMemoLinesView.h"
#include "USqlEditor.h"
#include "UTabRenameDlg.h"
#include "UTextViewerForm.h"
#include "UWaitCursor.h"
#include "USysUtils.h"
#include "UWidgetProgressView.h"

// Builds the dialogs, views and editor directly, without a main window, and reads the results back
// from the widgets. The tests share no fixture; each makes its own objects on the stack, with the
// widgets declared before the view that keeps pointers to them. Components are looked up by object
// name, so renaming one in a form breaks the lookup here even though the code still compiles.
TEST(Forms, NameTheirComponentsAndCaptions) {
  TTabRenameDlg rename;
  TLogViewerForm log;
  TTextViewerForm text;
  struct TCase {
    QWidget* Form;
    const char* Caption;
    QStringList Names;
  } cases[] = {
      {&rename, "Rename Tab Name", {"lblCurrentName", "edtNewName", "OKBtn", "CancelBtn"}},
      {&log, "Log", {"memLog"}},
      {&text, "Text", {"memLog"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Form->windowTitle(), c.Caption);
    // FindComponentOrFail throws for an unknown name, so the failure message can say which form
    // lacks which component.
    for (const QString& name : c.Names)
      EXPECT_NO_THROW(TDBGlobalStore::FindComponentOrFail(c.Form, name)) << c.Caption << ": " << name.toStdString();
  }
  EXPECT_TRUE(rename.OKBtn->isDefault());
  EXPECT_TRUE(text.memLog->isReadOnly());
  // The forms' sizes are minimums: larger fonts may widen them.
  EXPECT_GE(log.minimumSize().width(), 584);
  EXPECT_GE(text.minimumSize().height(), 362);
}

TEST(Forms, TextViewerCaptionAndLineBreaks) {
  TTextViewerForm form;
  form.SetCaption("BLOB value");
  // "\r\n" counts as one break, and a lone "\r" or "\n" as one each, which gives four lines and no
  // empty one.
  form.SetText("a\r\nb\rc\nd");
  EXPECT_EQ(form.windowTitle(), "BLOB value");
  EXPECT_EQ(form.memLog->toPlainText(), "a\nb\nc\nd");
}

TEST(ProgressViews, SixtyFourBitCountsFitTheBar) {
  QProgressBar bar;
  QLabel text;
  QLabel notice;
  QLabel percent;
  TWidgetProgressView view(&bar, &text, &notice, &percent);
  // QProgressBar counts in int, which ends at 2147483647, so the view has to scale 6000000000 down
  // while BarMaximum still returns the full count.
  view.SetBarMaximum(6000000000LL);
  EXPECT_EQ(view.BarMaximum(), 6000000000LL);
  view.SetBarPosition(3000000000LL);
  // 3000000000 of 6000000000 is one half; the tolerance leaves room for rounding in the scaled
  // values.
  EXPECT_NEAR(static_cast<double>(bar.value()) / bar.maximum(), 0.5, 0.001);
  view.SetBarPosition(9000000000LL);  // never beyond the end
  EXPECT_EQ(bar.value(), bar.maximum());
  // A maximum that fits an int reaches the bar unscaled, and the earlier scale must not linger: 50
  // of 200 stays 50 of 200.
  view.SetBarMaximum(200);
  view.SetBarPosition(50);
  EXPECT_EQ(bar.maximum(), 200);
  EXPECT_EQ(bar.value(), 50);
  view.SetText("50 records / 200 records");
  view.SetNotice("Converting");
  view.SetPercent("25%");
  EXPECT_EQ(view.Text(), "50 records / 200 records");
  // The tool tip repeats the whole text.
  EXPECT_EQ(text.toolTip(), "50 records / 200 records");
  EXPECT_EQ(notice.text(), "Converting");
  EXPECT_EQ(percent.text(), "25%");
}

TEST(ProgressViews, LinesGoIntoTheMemo) {
  QPlainTextEdit memo;
  TMemoLinesView lines(&memo);
  // One call may carry several lines: the "\r\n" inside splits it in two, so two calls give three
  // lines.
  lines.AddLine("Row 17: bad date\r\nDataWriter.Write");
  lines.AddLine("done");
  EXPECT_EQ(memo.toPlainText(), "Row 17: bad date\nDataWriter.Write\ndone");
  lines.ClearLines();
  EXPECT_EQ(memo.toPlainText(), "");
}

TEST(SqlEditor, RunsTheSelectionOrEverything) {
  TSqlEditor editor;
  EXPECT_NE(qobject_cast<QsciLexerSQL*>(editor.lexer()), nullptr);
  editor.SetText("select 1;\nselect 2;");
  EXPECT_EQ(editor.TextToRun(), "select 1;\nselect 2;");
  editor.setSelection(1, 0, 1, 9);
  EXPECT_EQ(editor.SelectedText(), "select 2;");
  EXPECT_EQ(editor.TextToRun(), "select 2;");
}

TEST(WaitCursor, GoesAlsoWhenTheWorkRaises) {
  try {
    TWaitCursor wait;
    // Checked first because the next line reads through the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw Exception("work failed");
  } catch (const Exception&) {
  }
  // Leaving the try block destroyed the TWaitCursor before the handler ran, so no override cursor
  // may remain.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
