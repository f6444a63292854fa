/*
 * Drives a data set from a row of buttons and enables them to suit its state. A press goes through
 * Click, which calls the data set, refreshes the buttons and then emits Clicked. A listener on the
 * data set also calls UpdateButtons on every event, so moves made elsewhere, for example by a
 * grid, show here too.
 */
#include "UDBNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "UGuardedSlot.h"
#include "UQueryDataSet.h"

namespace {
struct TButtonInfo {
  const char* Name;
  const char* Text;
  const char* Hint;
};
// The order must be that of TButton: the constructor uses one index for this table, for FButtons
// and for the cast to TButton.
const TButtonInfo kButtons[] = {
    {"nbFirst", "|<", "First record"}, {"nbPrior", "<", "Prior record"}, {"nbNext", ">", "Next record"},
    {"nbLast", ">|", "Last record"},   {"nbPost", "Post", "Post edit"},  {"nbCancel", "Cancel", "Cancel edit"},
    {"nbRefresh", "Refresh", "Refresh data"},
};
}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  setObjectName("TDBNavigator");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < nbCount; ++i) {
    auto* b = FButtons[i] = new QToolButton(this);
    b->setObjectName(kButtons[i].Name);
    b->setText(kButtons[i].Text);
    b->setToolTip(kButtons[i].Hint);
    b->setMinimumWidth(28);
    layout->addWidget(b);
    connect(b, &QToolButton::clicked, this, Guarded([this, i] { Click(static_cast<TButton>(i)); }));
  }
  layout->addStretch();
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  if (FDataSet) FDataSet->RemoveListener(FListener);
}

void TDBNavigator::SetDataSet(TQueryDataSet* dataSet) {
  // Dropped while FDataSet still points to the old data set; FListener belongs to that one and is
  // overwritten below.
  if (FDataSet) FDataSet->RemoveListener(FListener);
  FDataSet = dataSet;
  if (FDataSet) FListener = FDataSet->AddListener([this](TQueryDataSet::TEvent, int64_t) { UpdateButtons(); });
  UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  // An open data set without rows counts as not active here, which disables all buttons but
  // Refresh; that one needs only an open data set.
  const bool active = FDataSet && FDataSet->Active() && FDataSet->RowCount() > 0;
  const bool changes = active && (FDataSet->UpdatesPending() || FDataSet->State() == TQueryDataSet::TState::Edit);
  FButtons[nbFirst]->setEnabled(active && !FDataSet->Bof());
  FButtons[nbPrior]->setEnabled(active && !FDataSet->Bof());
  FButtons[nbNext]->setEnabled(active && !FDataSet->Eof());
  FButtons[nbLast]->setEnabled(active && !FDataSet->Eof());
  FButtons[nbPost]->setEnabled(changes);
  FButtons[nbCancel]->setEnabled(changes);
  FButtons[nbRefresh]->setEnabled(FDataSet && FDataSet->Active());
}

// Callable from code as well, whatever the button's enabled state, so the data set is checked
// again. Clicked is emitted even when there is no open data set and nothing was done.
void TDBNavigator::Click(TButton b) {
  if (FDataSet && FDataSet->Active()) {
    switch (b) {
      case nbFirst: FDataSet->First(); break;
      case nbPrior: FDataSet->Prior(); break;
      case nbNext: FDataSet->Next(); break;
      case nbLast: FDataSet->Last(); break;
      case nbPost: FDataSet->Post(); break;
      case nbCancel: FDataSet->CancelUpdates(); break;
      case nbRefresh:
        // Refresh closes and reopens the data set, so it is skipped while updates are pending.
        if (!FDataSet->UpdatesPending()) {
          FDataSet->Close();
          FDataSet->Open();
        }
        break;
      case nbCount: break;
    }
  }
  UpdateButtons();
  emit Clicked(b);
}
