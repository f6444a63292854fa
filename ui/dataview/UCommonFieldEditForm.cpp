/*
 * Lays out a field editor window around the pages of its base form, adding a menu bar, a toolbar
 * and a status bar. Load, Save and Font act on whichever page is current at the click, while the
 * edit entries act on the focused text control. Each toolbar search button only triggers its menu
 * counterpart. Attaching a data link or showing a record decides again whether Load is allowed.
 */
#include "UCommonFieldEditForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UDBViewForm.h"
#include "UFieldDataLink.h"
#include "UGuardedSlot.h"

namespace {

// The standard edit actions work on the focused text control.
template <class F>
void OnFocusedText(F fn) {
  // The cast gives null when nothing has the focus or when another kind of widget has it, and the
  // command is then dropped.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) fn(edit);
}

// The toolbar creates a button when an action is added, so this must be called after addAction.
// Otherwise the result is null, and the constructor uses several results without testing them.
QToolButton* ButtonOf(QToolBar* bar, QAction* action, const char* name) {
  auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action));
  if (b) b->setObjectName(name);
  return b;
}

}  // namespace

TCommonFieldEditForm::TCommonFieldEditForm(QWidget* parent) : TFieldEditForm(parent) {
  setObjectName("TCommonFieldEditForm");
  setWindowTitle("Field Data Editor");
  setMinimumSize(520, 380);
  resize(640, 460);

  acLoad = new QAction("Load", this);
  acLoad->setObjectName("acLoad");
  acSave = new QAction("Save", this);
  acSave->setObjectName("acSave");
  mniFont = new QAction("Font", this);
  mniFont->setObjectName("mniFont");
  mniFind = new QAction("Find", this);
  mniFind->setObjectName("mniFind");
  mniFindNext = new QAction("Find Next", this);
  mniFindNext->setObjectName("mniFindNext");
  mniReplace = new QAction("Replace", this);
  mniReplace->setObjectName("mniReplace");

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  QMenu* file = MainMenu->addMenu("File");
  file->addAction(acLoad);
  file->addAction(acSave);
  QMenu* edit = MainMenu->addMenu("Edit");
  edit->addAction("Cut", this, [] { OnFocusedText([](QPlainTextEdit* e) { e->cut(); }); });
  edit->addAction("Copy", this, [] { OnFocusedText([](QPlainTextEdit* e) { e->copy(); }); });
  edit->addAction("Paste", this, [] { OnFocusedText([](QPlainTextEdit* e) { e->paste(); }); });
  edit->addAction("Select All", this, [] { OnFocusedText([](QPlainTextEdit* e) { e->selectAll(); }); });
  edit->addAction("Undo", this, [] { OnFocusedText([](QPlainTextEdit* e) { e->undo(); }); });
  QMenu* view = MainMenu->addMenu("View");
  view->addAction(mniFont);
  QMenu* search = MainMenu->addMenu("Search");
  search->addAction(mniFind);
  search->addAction(mniFindNext);
  search->addAction(mniReplace);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(acLoad);
  ToolBar->addAction(acSave);
  // Separate actions from the menu's, joined to them by the trigger connections below, so a search
  // command needs a handler only on the menu action.
  auto* tbFind = new QAction("Find", this);
  auto* tbFindNext = new QAction("Find Next", this);
  auto* tbReplace = new QAction("Replace", this);
  ToolBar->addAction(tbFind);
  ToolBar->addAction(tbFindNext);
  ToolBar->addAction(tbReplace);
  ToolBar->addSeparator();
  // actPrior, actNext and pgcData are not created in this constructor; they must be ready once the
  // base constructor has run.
  ToolBar->addAction(actPrior);
  ToolBar->addAction(actNext);
  ButtonOf(ToolBar, acLoad, "tbOpen")->setToolTip("Load form file");
  ButtonOf(ToolBar, acSave, "tbSave")->setToolTip("Save to file");
  QToolButton* findButton = ButtonOf(ToolBar, tbFind, "tbFind");
  QToolButton* findNextButton = ButtonOf(ToolBar, tbFindNext, "tbFindNext");
  QToolButton* replaceButton = ButtonOf(ToolBar, tbReplace, "tbReplace");
  ButtonOf(ToolBar, actPrior, "tbPrior");
  ButtonOf(ToolBar, actNext, "tbNext");
  connect(tbFind, &QAction::triggered, mniFind, &QAction::trigger);
  connect(tbFindNext, &QAction::triggered, mniFindNext, &QAction::trigger);
  connect(tbReplace, &QAction::triggered, mniReplace, &QAction::trigger);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // This form places its bars through an ordinary layout: the menu bar goes into the layout's own
  // slot above the content, and the toolbar and status bar are plain rows. Only pgcData has a
  // stretch factor, so it takes the spare height.
  layout->setMenuBar(MainMenu);
  layout->addWidget(ToolBar);
  layout->addWidget(pgcData, 1);
  layout->addWidget(StatusBar);

  // Must follow the ButtonOf calls, since it passes on the buttons they found.
  SetSearchItems(mniFind, mniFindNext, mniReplace, findButton, findNextButton, replaceButton);
  connect(acLoad, &QAction::triggered, this, Guarded([this] {
            // With no current page the command does nothing; Save and Font follow the same rule.
            if (TDBViewForm* p = CurrentPage()) p->LoadFromFile();
          }));
  connect(acSave, &QAction::triggered, this, Guarded([this] {
            if (TDBViewForm* p = CurrentPage()) p->SaveToFile();
          }));
  connect(mniFont, &QAction::triggered, this, Guarded([this] {
            if (TDBViewForm* p = CurrentPage()) p->ChooseFont();
          }));
}

// The link may be null, which disables Load just as a read-only link does. Save is left as it is.
void TCommonFieldEditForm::SetDataLink(TFieldDataLink* link) {
  TFieldEditForm::SetDataLink(link);
  acLoad->setEnabled(link && !link->ReadOnly());
}

// Hides only the strip of tabs; the current page stays visible.
void TCommonFieldEditForm::SetTabsVisible(bool visible) { pgcData->tabBar()->setVisible(visible); }

// Repeats the test of SetDataLink, so a read-only state that has changed since then is picked up
// with the next record. A RecordNumber of 7 shows as "Record 7".
void TCommonFieldEditForm::RecordShown() {
  acLoad->setEnabled(DataLink() && !DataLink()->ReadOnly());
  StatusBar->showMessage(QStringLiteral("Record %1").arg(RecordNumber()));
}
