/*
 * Runs a wizard as one modal dialog whose stack shows one page at a time. RunModal blocks in exec
 * until EndWizard sets FEnded and calls done, which happens when the first page reports that it
 * closed or the window is closed. The close box and Esc both ask the current page's CanClose
 * first, then act through the page so its own closing logic runs.
 */
#include "UWizardHost.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UNamed.h"
#include "UWizardDlg.h"

TWizardHost::TWizardHost(QWidget* parent) : QDialog(parent) {
  setObjectName("WizardHost");
  FStack = Named(new QStackedWidget(this), "stkPages");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FStack);
}

void TWizardHost::AddPage(TWizardDlg* page) {
  FStack->addWidget(page);
  page->SetHost(this);
}

void TWizardHost::RemovePage(TWizardDlg* page) {
  if (FStack->indexOf(page) >= 0) FStack->removeWidget(page);
  // removeWidget leaves the stack as the parent, so without this the page would still be destroyed
  // along with the stack.
  page->setParent(nullptr);
  page->SetHost(nullptr);
  if (FFirst == page) FFirst = nullptr;
}

void TWizardHost::SetCurrent(TWizardDlg* page) {
  if (FStack->indexOf(page) < 0) AddPage(page);
  FStack->setCurrentWidget(page);
  setWindowTitle(page->windowTitle());
}

TWizardDlg* TWizardHost::Current() const { return qobject_cast<TWizardDlg*>(FStack->currentWidget()); }

QSize TWizardHost::sizeHint() const { return FStack->sizeHint().expandedTo(QSize(760, 520)); }

void TWizardHost::RunModal(TWizardDlg* firstPage) {
  FFirst = firstPage;
  FEnded = false;
  SetCurrent(firstPage);
  resize(sizeHint());
  exec();
}

void TWizardHost::PageClosed(TWizardDlg* page) {
  if (page == FFirst) EndWizard();
}

void TWizardHost::EndWizard() {
  // Set before done, so a close event or reject arriving from here on passes without asking the
  // page again.
  FEnded = true;
  done(QDialog::Rejected);
}

void TWizardHost::closeEvent(QCloseEvent* event) {
  if (!FEnded && Current() && !Current()->CanClose()) {
    event->ignore();
    return;
  }
  if (!FEnded)
    GuardedCall([this] {
      if (TWizardDlg* page = Current()) page->ClosePage();
      if (FFirst && !FEnded) FFirst->ClosePage();
    });
  event->accept();
  if (!FEnded) EndWizard();
}

void TWizardHost::reject() {
  if (FEnded) {
    QDialog::reject();
    return;
  }
  if (Current() && !Current()->CanClose()) return;
  GuardedCall([this] {
    TWizardDlg* page = Current();
    // A hidden or disabled Cancel isn't clicked; the page is closed directly instead.
    if (page && page->CancelButton() && page->CancelButton()->isVisible() && page->CancelButton()->isEnabled())
      page->CancelButton()->click();
    else if (page)
      page->ClosePage();
  });
}
