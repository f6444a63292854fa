// The scripted modal service, and the kit's pieces that ask through it or
// convert the forms' notations: file-name and folder edits, the link label,
// filter strings, colours, and the form helpers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSlots.h"
#include "UColorUtils.h"
#include "UDBGlobalStore.h"
#include "UDirectoryEdit.h"
#include "UFileFilter.h"
#include "UFileNameEdit.h"
#include "ULinkLabel.h"
#include "UScriptedInteraction.h"

using TKind = TScriptedInteraction::TKind;

// Answers are queued on the scripted object, while the questions go through
// TInteraction::Current(), as application code would ask them. Each question takes the answer at
// the head of the queue, so the order of the Answer calls must match the order of the questions.
TEST(ScriptedInteraction, AnswersInOrderAndRecordsEveryText) {
  TScriptedInteraction user;
  TInteractionScope scope(user);
  TInteraction& ui = TInteraction::Current();
  user.AnswerYes();
  user.Answer(TKind::Input, true, "42");
  user.Answer(TKind::OkCancel, false);
  user.Answer(TKind::Folder, true, "/data");

  EXPECT_TRUE(ui.AskYesNo("Start Converting?"));
  ui.ShowMessage("Done.", "Info");  // takes no answer
  // The variable works both ways: its old content is recorded as Detail, and the scripted 42
  // replaces it on acceptance.
  QString value = "1";
  EXPECT_TRUE(ui.InputBox("Parameter", "Value of :id", value));
  EXPECT_EQ(value, "42");
  EXPECT_FALSE(ui.AskOkCancel("Drop table t?"));
  QString folder = "/home";
  EXPECT_TRUE(ui.SelectFolder("Source folder", folder));
  EXPECT_EQ(folder, "/data");

  // The message takes a place in this list although it used no answer, so the input box is at
  // index 2. For the folder dialog the recorded text is the starting folder, not the title.
  EXPECT_EQ(user.Texts(), QStringList({"Start Converting?", "Done.", "Value of :id", "Drop table t?", "/home"}));
  EXPECT_EQ(user.Shown()[1].Caption, "Info");
  EXPECT_EQ(user.Shown()[2].Detail, "1");
  EXPECT_EQ(user.UnexpectedCount(), 0);
  EXPECT_EQ(user.PendingCount(), 0u);
}

// Only the head of the queue is compared with the kind asked for, and a mismatch does not consume
// it. EXPECT_NONFATAL_FAILURE demands exactly one failure, so the inner EXPECT_FALSE must itself
// hold: a return of true would add a second failure.
TEST(ScriptedInteraction, AQuestionWithoutFittingAnswerIsRefusedAndFailsTheTest) {
  TScriptedInteraction user;
  user.Answer(TKind::YesNo, true);
  QString name = "keep.sql";
  // The queue holds a Yes/No: the file dialog is refused and stays unanswered.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(user.SaveFileName("Save", "Sql file (*.sql)|*.sql", "sql", "/tmp", name)),
                          "Unexpected SaveFile \"/tmp\" (caption \"Save\"): the next scripted answer is for YesNo");
  EXPECT_EQ(name, "keep.sql");
  // Takes the Yes that the refused file dialog left in the queue; the next question then finds it
  // empty and gets the other message.
  EXPECT_TRUE(user.AskYesNo("Sure?"));
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(user.AskYesNo("Again?")), "Unexpected YesNo \"Again?\": nothing scripted");
  EXPECT_EQ(user.UnexpectedCount(), 2);
  EXPECT_FALSE(user.Shown()[0].Expected);
  EXPECT_TRUE(user.Shown()[1].Expected);
  EXPECT_FALSE(user.Shown()[2].Expected);
  EXPECT_EQ(user.Shown()[0].Detail, "Sql file (*.sql)|*.sql");
}

// Every question and dialog, and a warning or error, fails the test that did
// not script it, when it is shown; a plain message never does.
TEST(ScriptedInteraction, WhatNoAnswerWasQueuedForFailsTheTest) {
  // Show makes one call of the given kind. Failure is matched as a substring, so an entry may
  // leave out the end of the message, such as the reason after the colon.
  struct TCase {
    TKind Kind;
    std::function<void(TInteraction&)> Show;
    const char* Failure;
  } cases[] = {
      {TKind::YesNo, [](TInteraction& ui) { ui.AskYesNo("Drop table t?"); }, "Unexpected YesNo \"Drop table t?\""},
      {TKind::OkCancel, [](TInteraction& ui) { ui.AskOkCancel("Start Converting?", "Run"); },
       "Unexpected OkCancel \"Start Converting?\" (caption \"Run\")"},
      {TKind::Error, [](TInteraction& ui) { ui.ShowError("Can not close the form", "Tabulon"); },
       "Unexpected Error \"Can not close the form\" (caption \"Tabulon\")"},
      {TKind::Warning, [](TInteraction& ui) { ui.ShowWarning("Half done"); }, "Unexpected Warning \"Half done\""},
      {TKind::Input, [](TInteraction& ui) {
         QString v = "1";
         ui.InputBox("Set Value", "Value of :id", v);
       }, "Unexpected Input \"Value of :id\""},
      {TKind::OpenFile, [](TInteraction& ui) {
         QString f;
         ui.OpenFileName("Open", "Sql File (*.sql)|*.sql", "/srv", f);
       }, "Unexpected OpenFile \"/srv\""},
      {TKind::Url, [](TInteraction& ui) { ui.OpenUrl("http://127.0.0.1/help"); }, "Unexpected Url"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(TScriptedInteraction::KindName(c.Kind));
    TScriptedInteraction user;
    TInteractionScope scope(user);
    EXPECT_NONFATAL_FAILURE(c.Show(TInteraction::Current()), c.Failure);
    // ASSERT, because the lines below index the first record.
    ASSERT_EQ(user.Shown().size(), 1u);
    EXPECT_EQ(user.Shown()[0].Kind, c.Kind);
    EXPECT_FALSE(user.Shown()[0].Expected);
    EXPECT_EQ(user.UnexpectedCount(), 1);

    // Scripted, the same passes: this test would fail if it reported.
    TScriptedInteraction scripted;
    // This scope lies inside the one for user, so Current() now gives scripted. Both end with the
    // loop round, the inner one first.
    TInteractionScope again(scripted);
    scripted.Answer(c.Kind, true);
    c.Show(TInteraction::Current());
    EXPECT_EQ(scripted.UnexpectedCount(), 0);
    EXPECT_EQ(scripted.PendingCount(), 0u);
  }
  TScriptedInteraction user;
  user.ShowMessage("Table t created.");  // a notice: no answer, no failure
  EXPECT_TRUE(user.Shown()[0].Expected);
  EXPECT_EQ(user.UnexpectedCount(), 0);
}

// ExpectError and ExpectWarning put entries into the same queue as answers, so their order counts
// as well. The early warning adds to the unexpected count but uses up nothing, which is why both
// entries are still there for the later calls.
TEST(ScriptedInteraction, AnExpectedErrorOrWarningIsTakenInItsTurn) {
  TScriptedInteraction user;
  user.ExpectError();
  user.ExpectWarning();
  // The queue holds an error first: a warning now is a surprise and leaves
  // the queue as it is.
  EXPECT_NONFATAL_FAILURE(user.ShowWarning("Early"), "Unexpected Warning \"Early\": the next scripted answer is for Error");
  user.ShowError("Can not close the form");
  user.ShowMessage("Saved.");  // takes no answer
  user.ShowWarning("Half done");
  EXPECT_EQ(user.Texts(), QStringList({"Early", "Can not close the form", "Saved.", "Half done"}));
  EXPECT_EQ(user.UnexpectedCount(), 1);
  EXPECT_EQ(user.PendingCount(), 0u);
  // An expected error that never came is still pending.
  user.ExpectError();
  EXPECT_EQ(user.PendingCount(), 1u);
}

// The reporter is shared by every scripted object, not owned by one. While it is replaced, a
// surprise lands in the vector and does not fail the test.
TEST(ScriptedInteraction, AnotherReporterHearsTheSurprisesInstead) {
  std::vector<std::string> heard;
  auto previous = TScriptedInteraction::SetSurpriseReporter([&](const std::string& what) { heard.push_back(what); });
  {
    TScriptedInteraction user;
    user.ShowError("Boom");
    user.AskYesNo("Sure?");
  }
  // The replacement refers to the local vector, so it must be taken out before this test returns.
  TScriptedInteraction::SetSurpriseReporter(previous);
  // Whole messages are compared here. With no caption given, the caption part is missing from the
  // text.
  EXPECT_EQ(heard, (std::vector<std::string>{"Unexpected Error \"Boom\": nothing scripted",
                                             "Unexpected YesNo \"Sure?\": nothing scripted"}));
  // The default is back: it fails the test again.
  TScriptedInteraction user;
  EXPECT_NONFATAL_FAILURE(user.ShowError("Boom"), "Unexpected Error \"Boom\"");
}

// Compares addresses, since what matters is which object is current. Each scope puts back the one
// it found, so scopes must end in the reverse order of their creation, as the nested blocks
// ensure.
TEST(ScriptedInteraction, ScopesNestAndRestore) {
  TInteraction* real = &TInteraction::Current();
  TScriptedInteraction outer;
  {
    TInteractionScope a(outer);
    TScriptedInteraction inner;
    {
      TInteractionScope b(inner);
      EXPECT_EQ(&TInteraction::Current(), &inner);
    }
    EXPECT_EQ(&TInteraction::Current(), &outer);
  }
  EXPECT_EQ(&TInteraction::Current(), real);
}

// The input alternates description and masks, split by a bar. Semicolons between masks become
// spaces, pairs are joined by two semicolons, and a mask list already in the description is
// replaced by the real one. Without masks the result is *, and without a description the masks
// serve as one.
TEST(FileFilter, PairsBecomeQtFilters) {
  struct TCase {
    const char* Filter;
    const char* Qt;
  } cases[] = {
      {"Sql file (*.sql)|*.sql", "Sql file (*.sql)"},
      {"Text files|*.txt;*.csv|All files (*.*)|*.*", "Text files (*.txt *.csv);;All files (*.*)"},
      {"Text (*.txt)|*.txt;*.csv", "Text (*.txt *.csv)"},  // the masks decide, not the description
      {"Session file(*.ldr)|*.ldr", "Session file (*.ldr)"},
      {"Anything", "Anything (*)"},
      {"|*.log", "*.log (*.log)"},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(QtFileFilter(c.Filter), c.Qt) << c.Filter;
  // The index counts pairs from 1, so the second pair gives 2, and 0 means that no pair matches.
  EXPECT_EQ(FileFilterIndex("A|*.a|B|*.b", "B (*.b)"), 2);
  EXPECT_EQ(FileFilterIndex("A|*.a|B|*.b", "C (*.c)"), 0);
}

// The hex digits run blue, green, red: $804000 is blue 80, green 40, red 00. Text without the
// dollar sign is decimal, so 65280, which is FF00 in hex, is pure green. $1000000 is one above the
// largest three-byte value and gives an invalid colour.
TEST(ColorUtils, BGRTexts) {
  EXPECT_EQ(ColorFromText("$804000"), QColor(0x00, 0x40, 0x80));
  EXPECT_EQ(ColorFromText("$0000FF"), QColor(255, 0, 0));
  EXPECT_EQ(ColorFromText("65280"), QColor(0, 255, 0));
  EXPECT_FALSE(ColorFromText("$1000000").isValid());
  EXPECT_FALSE(ColorFromText("blue").isValid());
  EXPECT_EQ(ColorToText(QColor(0x00, 0x40, 0x80)), "$804000");
  EXPECT_EQ(BGRFromColor(ColorFromBGR(0x123456)), 0x123456u);
}

TEST(BrowseEdits, BrowseAsksThroughTheServiceAndSignalsTheChange) {
  TScriptedInteraction user;
  TInteractionScope scope(user);
  TFileNameEdit edit;
  edit.Filter = "Text|*.txt;*.csv";
  edit.InitialDir = "/srv/in";
  edit.DialogTitle = "Open Source File";
  // The spy must exist before the first click, as it counts only signals sent after its creation.
  QSignalSpy changed(&edit, &TBrowseEdit::Changed);
  user.Answer(TKind::OpenFile, true, "/srv/in/a.csv");
  edit.Button()->click();
  EXPECT_EQ(edit.FileName(), "/srv/in/a.csv");
  EXPECT_EQ(changed.count(), 1);
  ASSERT_EQ(user.Shown().size(), 1u);
  EXPECT_EQ(user.Shown()[0].Caption, "Open Source File");
  EXPECT_EQ(user.Shown()[0].Text, "/srv/in");
  EXPECT_EQ(user.Shown()[0].Detail, "Text|*.txt;*.csv");
  // Cancel keeps the name.
  user.Answer(TKind::OpenFile, false);
  edit.Button()->click();
  EXPECT_EQ(edit.FileName(), "/srv/in/a.csv");
  // Still 1: a cancelled dialog sends no Changed signal.
  EXPECT_EQ(changed.count(), 1);
  // A click whose dialog the test did not script fails it at the click.
  EXPECT_NONFATAL_FAILURE(edit.Button()->click(), "Unexpected OpenFile \"/srv/in\" (caption \"Open Source File\")");
  EXPECT_EQ(edit.FileName(), "/srv/in/a.csv");

  TDirectoryEdit folder;
  folder.InitialDir = "/srv";
  user.Answer(TKind::Folder, true, "/srv/day1");
  folder.Button()->click();
  EXPECT_EQ(folder.Directory(), "/srv/day1");
  EXPECT_EQ(user.Shown().back().Text, "/srv");  // started in InitialDir
}

TEST(LinkLabel, ClickOpensItsUrl) {
  TScriptedInteraction user;
  TInteractionScope scope(user);
  TLinkLabel link("Report error and search the solution");
  link.Url = "http://127.0.0.1/help";
  // The label is not in a layout, so it gets its size here to make the click at 3,3 land inside
  // it.
  link.resize(link.sizeHint());
  QSignalSpy clicked(&link, &TLinkLabel::Clicked);
  user.Answer(TKind::Url, true);
  QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(user.Texts(), QStringList({"http://127.0.0.1/help"}));
  EXPECT_TRUE(link.font().underline());
}

TEST(DBGlobalStore, HasDistinctPair) {
  // The slots only compare the objects, so any two addresses stand for
  // two factories here.
  int a = 0;
  int b = 0;
  // These pointers may be compared but not dereferenced, as they point to plain ints.
  auto* first = reinterpret_cast<TDBObjectFactory*>(&a);
  auto* second = reinterpret_cast<TDBObjectFactory*>(&b);
  struct TCase {
    TDBObjectFactory* Source;
    TDBObjectFactory* Dest;
    bool Expected;
  } cases[] = {
      {nullptr, first, false},  // this product: text source
      {first, nullptr, false},
      {first, first, false},    // one factory serves both sides
      {first, second, true},
  };
  TScopedAppSlots appSlots;
  for (const TCase& c : cases) {
    // Both slots are set in each round, so no case depends on the one before.
    appSlots->SourceDBObjectFactory = c.Source;
    appSlots->DestDBObjectFactory = c.Dest;
    EXPECT_EQ(TDBGlobalStore::HasDistinctPair(), c.Expected);
  }
}

// The button sits inside a panel, which shows that the search goes below direct children. A name
// that exists on a widget of another type fails with the same message as a missing name, as the
// QLineEdit lookup shows.
TEST(DBGlobalStore, FindComponentOrFail) {
  QWidget form;
  form.setObjectName("LogonDlg");
  auto* panel = new QWidget(&form);
  auto* button = new QPushButton(panel);
  button->setObjectName("btnLogon");
  EXPECT_EQ(TDBGlobalStore::FindComponentOrFail(&form, "btnLogon"), button);
  EXPECT_EQ(TDBGlobalStore::FindOrFail<QPushButton>(&form, "btnLogon"), button);
  EXPECT_EQ(ErrorOf([&] { TDBGlobalStore::FindComponentOrFail(&form, "btnBack"); }),
            "Can not find 'btnBack' in 'LogonDlg'");
  EXPECT_EQ(ErrorOf([&] { TDBGlobalStore::FindOrFail<QLineEdit>(&form, "btnLogon"); }),
            "Can not find 'btnLogon' in 'LogonDlg'");
}

TEST(DBGlobalStore, FocusOnlyWhenEnabledAndVisible) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* other = new QLineEdit(&form);
  auto* disabled = new QLineEdit(&form);
  auto* hidden = new QLineEdit(&form);
  auto* fine = new QLineEdit(&form);
  for (QWidget* w : {static_cast<QWidget*>(other), static_cast<QWidget*>(disabled), static_cast<QWidget*>(hidden),
                     static_cast<QWidget*>(fine)})
    layout->addWidget(w);
  form.show();
  // The application reports a focus widget only for its active window, so the form is shown and
  // activated before focus is checked.
  QApplication::setActiveWindow(&form);
  disabled->setEnabled(false);
  hidden->hide();
  // Focus starts on a known widget after the others are disabled and hidden, so any move by the
  // three calls below would show. The null call must simply do nothing.
  other->setFocus();
  TDBGlobalStore::FocusIfPossible(disabled);
  TDBGlobalStore::FocusIfPossible(hidden);
  TDBGlobalStore::FocusIfPossible(nullptr);
  EXPECT_EQ(QApplication::focusWidget(), other);
  TDBGlobalStore::FocusIfPossible(fine);
  EXPECT_EQ(QApplication::focusWidget(), fine);
}

TEST(DBGlobalStore, FitComboDropDownIsStable) {
  QComboBox combo;
  combo.resize(60, 24);
  combo.addItems({"short", "root@db.example:3306:a_rather_long_schema_name"});
  TDBGlobalStore::FitComboDropDown(&combo);
  const int width = combo.view()->minimumWidth();
  const QFontMetrics fm(combo.font());
  // The expected width is the longest entry plus the width of the text ok as a margin. The second
  // call checks that this margin is not added again to an already widened list.
  EXPECT_EQ(width, fm.horizontalAdvance("root@db.example:3306:a_rather_long_schema_name") + fm.horizontalAdvance("ok"));
  TDBGlobalStore::FitComboDropDown(&combo);
  EXPECT_EQ(combo.view()->minimumWidth(), width);
}

// The folder part, with its trailing slash, goes both to the configuration and to the edit's
// InitialDir. A bare file name has no folder, so the second call replaces /srv/in/ with an empty
// text in both places instead of keeping the old value.
TEST(DBGlobalStore, RememberFileFolder) {
  TFileNameEdit edit;
  edit.SetFileName("/srv/in/a.csv");
  TDBGlobalStore::RememberFileFolder(&edit);
  EXPECT_EQ(ReadAppConfig("LastOpenFolder"), "/srv/in/");
  EXPECT_EQ(edit.InitialDir, "/srv/in/");
  edit.SetFileName("a.csv");
  TDBGlobalStore::RememberFileFolder(&edit);
  EXPECT_EQ(ReadAppConfig("LastOpenFolder"), "");
  EXPECT_EQ(edit.InitialDir, "");
}
