/*
 * Runs a page's life between the wizard's callbacks and the window that hosts it. A page is
 * entered through StartPage, which blocks in the host's modal loop, or through ShowPage, which
 * only brings it up. The buttons go through virtual handlers to DoNext, DoBack or CancelWizard,
 * and these call whichever callbacks the wizard has set. Closing goes through ClosePage, whose two
 * flags make it run once per start.
 */
#include "UWizardDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "UDBGlobalStore.h"
#include "UGuardedSlot.h"
#include "UNamed.h"
#include "UWizardHost.h"
#include "WizardTree.h"

namespace {
// Puts every override cursor away when the scope ends, however it ends.
struct TCursorReset {
  // Qt stacks override cursors and each restore pops one, so two nested wait cursors take two
  // passes.
  ~TCursorReset() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
};
}  // namespace

TWizardDlg::TWizardDlg(QWidget* parent) : QWidget(parent) {}

TWizardDlg::~TWizardDlg() {
  if (FHost) FHost->RemovePage(this);
  // A host of the page's own: its stack must not delete the page again.
  FOwnHost.reset();
}

void TWizardDlg::SetSteps(const QStringList& steps, int index) {
  if (WizardTree) {
    WizardTree->SetItems(steps);
    WizardTree->SetItemIndex(index);
  }
  // An index outside the list, such as 3 for three steps, keeps the old caption. The window takes
  // the caption only while this page is the current one.
  if (index >= 0 && index < steps.size()) setWindowTitle(steps[index]);
  if (FHost && FHost->Current() == this) FHost->setWindowTitle(windowTitle());
}

void TWizardDlg::HideBackButton() {
  auto* button = qobject_cast<QWidget*>(TDBGlobalStore::FindComponentOrFail(this, "btnBack"));
  if (button) button->hide();
}

void TWizardDlg::StartPage(bool sessionLoaded) {
  Started = true;
  IsBack = false;
  SessionLoaded = sessionLoaded;
  FClosed = false;
  LoadFromSession();
  // Set before the modal call, since that returns only when the wizard ends and a later ShowPage
  // must already see it.
  Shown = true;
  EnsureHost()->RunModal(this);
}

void TWizardDlg::ShowPage(bool isBack, bool sessionLoaded) {
  IsBack = isBack;
  if (isBack) WentBack = true;
  SessionLoaded = sessionLoaded;
  if (!isBack) LoadFromSession();
  // Reads Shown before it is set below: only a page shown earlier has its window raised and
  // activated.
  Present(!Shown);
  Shown = true;
}

void TWizardDlg::Present(bool first) {
  TWizardHost* host = EnsureHost();
  host->SetCurrent(this);
  if (!first) {
    host->raise();
    host->activateWindow();
  }
}

TWizardHost* TWizardDlg::EnsureHost() {
  if (!FHost) {
    FOwnHost = std::make_unique<TWizardHost>();
    FOwnHost->AddPage(this);
  }
  // FHost is not assigned here, so this relies on AddPage having called SetHost.
  return FHost;
}

void TWizardDlg::DoNext() {
  TCursorReset reset;
  SaveToSession();
  if (OnNext) OnNext(this);
}

void TWizardDlg::DoBack() {
  if (OnBack) OnBack(this);
}

void TWizardDlg::DoCloseAll() {
  if (OnCloseAll) OnCloseAll(this);
}

void TWizardDlg::CancelWizard() {
  // A page re-entered through Back asks the wizard to close the others; it
  // closes too, so that Cancel ends the wizard from every page.
  if (WentBack) DoCloseAll();
  // Does nothing if the callback above has already closed this page.
  ClosePage();
}

void TWizardDlg::ClosePage() {
  // FormClose by default calls OnCloseAll, which may come back to this page; FClosing stops that
  // second entry. FClosed holds until StartPage clears it.
  if (FClosed || FClosing) return;
  FClosing = true;
  struct TDone {
    TWizardDlg* Page;
    // Being a destructor, this also runs when FormClose throws. The flags change before the host
    // is told, so it finds Closed() true.
    ~TDone() {
      Page->FClosing = false;
      Page->FClosed = true;
      if (Page->FHost) Page->FHost->PageClosed(Page);
    }
  } done{this};
  FormClose();
}

void TWizardDlg::btnNextClick() { DoNext(); }
void TWizardDlg::btnBackClick() { DoBack(); }
void TWizardDlg::btnCancelClick() { CancelWizard(); }
void TWizardDlg::FormClose() { DoCloseAll(); }

// The buttons argument is a bit mask: BackBtn | CancelBtn is 5 and leaves btnNext null. The
// lambdas call the virtual handlers, so a page changes a button by overriding its handler.
QWidget* TWizardDlg::BuildPageFrame(int buttons) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* splitter = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
  outer->addWidget(splitter);

  WizardTree = Named(new TWizardTree(splitter), "WizardTree");
  WizardTree->ApplyPageLook();
  splitter->addWidget(WizardTree);

  auto* right = Named(new QWidget(splitter), "pnlRight");
  splitter->addWidget(right);
  // Extra window width goes to the page, while the step list keeps its own.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setCollapsible(0, false);
  splitter->setSizes({160, 600});

  auto* rightLayout = new QVBoxLayout(right);
  auto* work = Named(new QWidget(right), "pnlWork");
  rightLayout->addWidget(work, 1);
  auto* bottom = Named(new QWidget(right), "pnlBottom");
  rightLayout->addWidget(bottom);
  FButtonRow = new QHBoxLayout(bottom);
  FButtonRow->setContentsMargins(0, 0, 0, 0);
  FButtonRow->addStretch(1);
  if (buttons & BackBtn) {
    btnBack = Named(new QPushButton("Back", bottom), "btnBack");
    btnBack->setAutoDefault(false);
    FButtonRow->addWidget(btnBack);
    connect(btnBack, &QPushButton::clicked, this, Guarded([this] { btnBackClick(); }));
  }
  if (buttons & NextBtn) {
    btnNext = Named(new QPushButton("Next", bottom), "btnNext");
    btnNext->setDefault(true);
    FButtonRow->addWidget(btnNext);
    connect(btnNext, &QPushButton::clicked, this, Guarded([this] { btnNextClick(); }));
  }
  if (buttons & CancelBtn) {
    btnCancel = Named(new QPushButton("Cancel", bottom), "btnCancel");
    btnCancel->setAutoDefault(false);
    FButtonRow->addWidget(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
  }
  return work;
}
