/*
 * Runs the field edit window over one data link and the pages a selector makes. Showing the
 * window, moving to another record and changing the page all end in BindCurrentPage, which loads
 * the value and refreshes caption, search items and navigation. Before a move or page change the
 * old page stores its value first. SetDataLink and SetViewFormSelector come before the window is
 * shown.
 */
#include "UFieldEditForm.h"

#include <QAction>
#include <QApplication>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

#include "UDBViewForm.h"
#include "UDBViewFormSelector.h"
#include "UFieldDataLink.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"

TFieldEditForm::TFieldEditForm(QWidget* parent) : QDialog(parent) {
  pgcData = new QTabWidget(this);
  pgcData->setObjectName("pgcData");
  actPrior = new QAction("Prior", this);
  actPrior->setObjectName("actPrior");
  actPrior->setEnabled(false);
  actNext = new QAction("Next", this);
  actNext->setObjectName("actNext");
  actNext->setEnabled(false);
  connect(actPrior, &QAction::triggered, this, Guarded([this] { MoveBy(-1); }));
  connect(actNext, &QAction::triggered, this, Guarded([this] { MoveBy(1); }));
  connect(pgcData, &QTabWidget::currentChanged, this, Guarded([this](int i) { PageChanged(i); }));
}

void TFieldEditForm::SetViewFormSelector(TDBViewFormSelector* selector) {
  FSelector = selector;
  selector->SetPageControl(pgcData);
  // Adding the first tab already emits currentChanged; FPageIndex is still -1 then, so PageChanged
  // has no old page to store.
  selector->CreatePages();
  FPageIndex = pgcData->currentIndex();
}

TDBViewForm* TFieldEditForm::CurrentPage() const { return qobject_cast<TDBViewForm*>(pgcData->currentWidget()); }

void TFieldEditForm::SetSearchItems(QAction* find, QAction* findNext, QAction* replace, QToolButton* findButton,
                                    QToolButton* findNextButton, QToolButton* replaceButton) {
  FSearchItems[0] = find;
  FSearchItems[1] = findNext;
  FSearchItems[2] = replace;
  FSearchButtons[0] = findButton;
  FSearchButtons[1] = findNextButton;
  FSearchButtons[2] = replaceButton;
  for (int i = 0; i < 3; ++i) {
    if (!FSearchItems[i]) continue;
    connect(FSearchItems[i], &QAction::triggered, this, Guarded([this, i] {
              // The page is looked up at each trigger, so a page change needs no new connections.
              TDBViewForm* page = CurrentPage();
              if (!page) return;
              QAction* a = i == 0 ? page->FindAction() : i == 1 ? page->FindNextAction() : page->ReplaceAction();
              if (a) a->trigger();
            }));
  }
}

void TFieldEditForm::AskSaveChanges() {
  if (!FDataLink || !FDataLink->Modified()) return;
  if (TInteraction::Current().AskYesNo("Save Changes?", "Save"))
    FDataLink->Post();
  else
    FDataLink->Cancel();
}

void TFieldEditForm::showEvent(QShowEvent* event) {
  // Centred on the main form.
  QWidget* main = QApplication::activeWindow();
  // Spontaneous events come from the window system, as on restoring a minimized window, and must
  // not move it again. For a main window centred at (1000, 600) and a 400 by 300 dialog, whose
  // centre is (199, 149), the corner goes to (801, 451).
  if (main && main != this && !event->spontaneous()) move(main->geometry().center() - rect().center());
  QDialog::showEvent(event);
  GuardedCall([this] { FormShow(); });
}

void TFieldEditForm::FormShow() {
  if (!FDataLink || !FDataLink->HasField()) return;
  BindCurrentPage();
}

void TFieldEditForm::BindCurrentPage() {
  TDBViewForm* page = CurrentPage();
  // Record 0 is number 1. Set before UpdateNavigation, which reads it.
  FRecNo = FDataLink->DataSource()->RecNo() + 1;
  if (page) {
    page->UnbindField();
    page->BindField(FDataLink);
  }
  // The search items follow the page's actions.
  for (int i = 0; i < 3; ++i) {
    // A page without such an action returns null, which disables the menu item and its button.
    QAction* a = !page ? nullptr : i == 0 ? page->FindAction() : i == 1 ? page->FindNextAction() : page->ReplaceAction();
    if (FSearchItems[i]) FSearchItems[i]->setEnabled(a != nullptr);
    if (FSearchButtons[i]) FSearchButtons[i]->setEnabled(a != nullptr);
  }
  QString caption = "Column: " + QString::fromStdString(FDataLink->FieldName());
  if (FDataLink->ReadOnly()) caption += "  (ReadOnly)";
  setWindowTitle(caption);
  UpdateNavigation();
  RecordShown();
}

void TFieldEditForm::UpdateNavigation() {
  TQueryDataSet* ds = FDataLink->DataSource();
  actPrior->setEnabled(!(ds->Bof() || FRecNo <= 1));
  actNext->setEnabled(!ds->Eof());
}

// The order matters: the page stores its value first, so that the question sees the modified flag,
// and the answer is carried out while the data set is still on the old record. The page is unbound
// before the move and bound again after it.
void TFieldEditForm::MoveBy(int step) {
  if (!FDataLink || !FDataLink->HasField()) return;
  if (FSelector) FSelector->SaveCurrentPage();
  AskSaveChanges();
  if (TDBViewForm* page = CurrentPage()) page->UnbindField();
  // Moving would post an edit still open: what the answer did not keep goes.
  FDataLink->DataSource()->Cancel();
  // The Cancel above went straight to the data set, past the link, so the link's flag is cleared
  // separately.
  FDataLink->Reset();
  if (step < 0)
    FDataLink->DataSource()->Prior();
  else
    FDataLink->DataSource()->Next();
  BindCurrentPage();
}

void TFieldEditForm::PageChanged(int index) {
  if (FPageIndex == index) return;
  // The page left stores its value; the new page is bound.
  if (FPageIndex >= 0 && FPageIndex < pgcData->count()) {
    auto* old = qobject_cast<TDBViewForm*>(pgcData->widget(FPageIndex));
    // Stored without a question; AskSaveChanges runs only on a move or after the window closes.
    if (old && old->IsModified()) old->PostValue();
  }
  FPageIndex = index;
  // While the window is hidden nothing is bound; FormShow does that when it appears.
  if (FDataLink && FDataLink->HasField() && isVisible()) BindCurrentPage();
}
