// Child forms in tabs: adding, the tab popup's Close and Rename, closing all,
// a form that fails to build, and the log viewer.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "UConvertFormManager.h"
#include "ULog.h"
#include "ULogViewerForm.h"
#include "UMDIPager.h"
#include "UScriptedInteraction.h"
#include "USysUtils.h"
#include "UTabRenameDlg.h"
#include "UiTestHelpers.h"

namespace {
// Drives a TConvertFormManager over a real QTabWidget and checks the tabs and the lifetime of the
// forms in them. Tests add forms through the pager, which builds each one from the pointer type it
// is given, and hold them in a QPointer that turns null once the form is destroyed. The popup's
// items act on the tab that the last ContextPopup remembered, so PopupOn has to come before Close
// or Rename. A handler for a modal dialog is set up before the call that opens it.
class TQueryForm : public QWidget {
public:
  explicit TQueryForm(QWidget* parent, const QString& name = QString()) : QWidget(parent) { setObjectName(name); }
};

// A form busy running: it refuses to close while Busy is set.
class TBusyForm : public QWidget {
public:
  explicit TBusyForm(QWidget* parent) : QWidget(parent) {}
  bool Busy = true;

protected:
  // Ignoring the event makes QWidget::close() return false and leaves the form alive, which is how
  // CloseAll meets a form it cannot remove.
  void closeEvent(QCloseEvent* event) override {
    if (Busy)
      event->ignore();
    else
      event->accept();
  }
};

// Throws from its constructor, so there is never a finished object for AddForm to hand back.
class TFailingForm : public QWidget {
public:
  explicit TFailingForm(QWidget* parent) : QWidget(parent) { throw Exception("cannot connect"); }
};

// Member order matters: Owner must exist before Pages and Manager are built on it. Destruction
// runs backwards, so Manager goes first and Owner then deletes Pages, its child.
struct FormManagerTest : ::testing::Test {
  FormManagerTest() : Pages(new QTabWidget(&Owner)), Manager(&Owner, Pages) {
    Owner.resize(600, 400);
    Pages->resize(600, 400);
    Owner.show();
  }
  // AddForm fills the pointer by reference. The return converts it to a QPointer, so a test can
  // ask later whether the form still exists without touching freed memory.
  QPointer<TQueryForm> Add(const QString& caption) {
    TQueryForm* form = nullptr;
    EXPECT_TRUE(Manager.Pager()->AddForm(form, caption));
    return form;
  }
  // Right-click on tab i.
  void PopupOn(int i) { Manager.Pager()->ContextPopup(Pages->tabBar()->tabRect(i).center()); }
  // Runs Rename and answers the dialog with text (OK) or cancels it.
  void Rename(const QString& text, bool ok, QString* shownCurrent = nullptr) {
    // Set up before the trigger below, because a modal dialog holds that call until it is
    // answered. The lambda refers to this method's arguments, so it must run before Rename
    // returns.
    WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TTabRenameDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      if (shownCurrent) *shownCurrent = dlg->lblCurrentName->text();
      dlg->edtNewName->setText(text);
      (ok ? dlg->OKBtn : dlg->CancelBtn)->click();
    });
    // Renames the tab remembered by the last popup, which need not be the current one.
    Manager.Pager()->RenameItem()->trigger();
  }
  QWidget Owner;
  QTabWidget* Pages;
  TConvertFormManager Manager;
  TScriptedInteraction User;
  TInteractionScope Scope{User};
};
}  // namespace

TEST_F(FormManagerTest, AddFormFillsANamedTrimmedTab) {
  QPointer<TQueryForm> first = Add(" Query");
  QPointer<TQueryForm> second = Add(" Query\t");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Manager.FormCount(), 2);
  // Both captions trim to "Query": equal captions are allowed, and the numbered page names still
  // tell the tabs apart.
  EXPECT_EQ(Pages->tabText(0), "Query");
  EXPECT_EQ(Pages->tabText(1), "Query");
  EXPECT_EQ(Pages->widget(0)->objectName(), "TabSheet0");
  EXPECT_EQ(Pages->widget(1)->objectName(), "TabSheet1");
  EXPECT_EQ(first->parentWidget(), Pages->widget(0));
  EXPECT_EQ(Pages->currentIndex(), 1);  // the new tab is active
  Manager.ActivateForm(0);
  EXPECT_EQ(Pages->currentIndex(), 0);
  // With two tabs, index 5 is out of range and must leave the active tab alone.
  Manager.ActivateForm(5);
  EXPECT_EQ(Pages->currentIndex(), 0);
}

TEST_F(FormManagerTest, PopupOnAnInactiveTabActivatesItAndCloseClosesIt) {
  QPointer<TQueryForm> a = Add("A");
  QPointer<TQueryForm> b = Add("B");
  QPointer<TQueryForm> c = Add("C");
  PopupOn(0);
  // C was active as the last one added, so the right-click itself must have moved to tab 0.
  EXPECT_EQ(Pages->currentIndex(), 0);
  EXPECT_EQ(Manager.Pager()->PopupTabIndex(), 0);
  EXPECT_TRUE(Manager.Pager()->PopupMenu()->isVisible());
  Manager.Pager()->PopupMenu()->hide();
  Manager.Pager()->CloseItem()->trigger();
  EXPECT_EQ(Manager.FormCount(), 2);
  EXPECT_TRUE(a.isNull());  // the form went with its tab
  EXPECT_FALSE(b.isNull());
  // B moves from index 1 to 0 once A's tab is gone.
  EXPECT_EQ(Pages->tabText(0), "B");
  // Close without a new popup has no tab to close.
  Manager.Pager()->CloseItem()->trigger();
  EXPECT_EQ(Manager.FormCount(), 2);
}

TEST_F(FormManagerTest, PopupBesideTheTabsRemembersNoTab) {
  Add("A");
  // x = 590 lies inside the 600 wide tab widget but to the right of its single short tab.
  Manager.Pager()->ContextPopup(QPoint(590, 5));
  EXPECT_EQ(Manager.Pager()->PopupTabIndex(), -1);
  EXPECT_FALSE(Manager.Pager()->PopupMenu()->isVisible());
  Manager.Pager()->CloseItem()->trigger();
  Manager.Pager()->RenameItem()->trigger();  // no dialog opens: nothing to rename
  EXPECT_EQ(Manager.FormCount(), 1);
  EXPECT_EQ(Pages->tabText(0), "A");
}

TEST_F(FormManagerTest, RenameKeepsBlanksAndRefusesBlankNames) {
  Add("Query");
  Add("Other");
  PopupOn(0);
  Manager.Pager()->PopupMenu()->hide();
  QString shown;
  // Adding a form trims its caption, but a typed name keeps its outer blanks.
  Rename("  Orders  ", true, &shown);
  EXPECT_EQ(shown, "Query");
  EXPECT_EQ(Pages->tabText(0), "  Orders  ");
  // No new popup is needed: unlike Close, Rename leaves the remembered tab in place. A name of
  // blanks alone is dropped even though OK was pressed.
  Rename(" \t ", true);
  EXPECT_EQ(Pages->tabText(0), "  Orders  ");
  Rename("Customers", false);
  EXPECT_EQ(Pages->tabText(0), "  Orders  ");
  EXPECT_EQ(Pages->tabText(1), "Other");
}

TEST_F(FormManagerTest, CloseAllFreesEveryForm) {
  QPointer<TQueryForm> a = Add("A");
  QPointer<TQueryForm> b = Add("B");
  EXPECT_TRUE(Manager.CloseAll());
  EXPECT_EQ(Manager.FormCount(), 0);
  // The pointers are already null when CloseAll returns; the test runs no event loop in between.
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
}

// The busy form sits between two willing ones, to show that a refusal does not end the loop: A
// before it and C after it both go, and the result is false because one form is left.
TEST_F(FormManagerTest, CloseAllKeepsAFormThatRefusesToClose) {
  QPointer<TQueryForm> a = Add("A");
  TBusyForm* busy = nullptr;
  ASSERT_TRUE(Manager.Pager()->AddForm(busy, "Busy"));
  QPointer<TBusyForm> alive(busy);
  QPointer<TQueryForm> c = Add("C");
  EXPECT_FALSE(Manager.CloseAll());
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(c.isNull());
  // Stops the test here if the form is gone, since busy is a plain pointer and is written through
  // below.
  ASSERT_FALSE(alive.isNull());
  ASSERT_EQ(Manager.FormCount(), 1);
  EXPECT_EQ(Pages->tabText(0), "Busy");
  busy->Busy = false;
  EXPECT_TRUE(Manager.CloseAll());
  EXPECT_TRUE(alive.isNull());
}

TEST_F(FormManagerTest, AFormThatFailsToBuildIsReportedAndItsTabStays) {
  TFailingForm* form = nullptr;
  // Announced before the call that reports the error.
  User.ExpectError();
  EXPECT_FALSE(Manager.Pager()->AddForm(form, "Broken"));
  EXPECT_EQ(form, nullptr);
  ASSERT_EQ(User.Shown().size(), 1u);
  EXPECT_EQ(User.Shown()[0].Kind, TScriptedInteraction::TKind::Error);
  EXPECT_EQ(User.Shown()[0].Caption, "System Error");
  EXPECT_EQ(User.Shown()[0].Text,
            QString("Form create error, please send mail to ") + TMDIPager::SupportMailAddress + "!");
  // The tab stays without a form in it, so FormCount counts tabs and not built forms.
  EXPECT_EQ(Manager.FormCount(), 1);
  EXPECT_EQ(Pages->tabText(0), "Broken");
}

TEST_F(FormManagerTest, LogViewerShowsTheLogOfTheMomentItOpens) {
  QString first;
  QString second;
  WhenModal([&](QWidget* w) {
    auto* viewer = qobject_cast<TLogViewerForm*>(w);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Log");
    first = viewer->memLog->toPlainText();
    viewer->accept();
  });
  TLog::GetLogger()->Debug("before the first look");
  Manager.ShowLogViewer();
  WhenModal([&](QWidget* w) {
    // The first handler has checked the viewer's type, so a plain cast is enough here.
    second = static_cast<TLogViewerForm*>(w)->memLog->toPlainText();
    static_cast<QDialog*>(w)->accept();
  });
  TLog::GetLogger()->Debug("between the looks");
  Manager.ShowLogViewer();
  EXPECT_TRUE(first.contains("[debug]\tbefore the first look"));
  // The viewer accepted first was filled before the second message was logged, so only the second
  // look can hold it.
  EXPECT_FALSE(first.contains("between the looks"));
  EXPECT_TRUE(second.contains("between the looks"));
  // Log lines may end in "\r\n", but the viewer's text must show plain line breaks.
  EXPECT_FALSE(second.contains('\r'));
}
