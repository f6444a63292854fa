/*
 * Fills the window's page control with the pages for a kind of field and finds the one shown.
 * SetPageControl must come before CreatePages, since AddPage uses the control unchecked.
 */
#include "UDBViewFormSelector.h"

#include <QTabWidget>

#include "UDateDBViewForm.h"
#include "UMemoDBViewForm.h"

TDBViewForm* TDBViewFormSelector::CurrentPage() const {
  return FPageControl ? qobject_cast<TDBViewForm*>(FPageControl->currentWidget()) : nullptr;
}

void TDBViewFormSelector::SaveCurrentPage() {
  TDBViewForm* page = CurrentPage();
  if (page && page->IsModified()) page->PostValue();
}

// The title is read once, here, so a page has to set it in its constructor.
void TDBViewFormSelector::AddPage(TDBViewForm* page) {
  FPages.emplace_back(page->windowTitle(), page);
  FPageControl->addTab(page, page->windowTitle());
}

void TStringDBViewFormSelector::CreatePages() {
  AddPage(new TMemoDBViewForm(FPageControl));
  FPageControl->setCurrentIndex(0);
}

void TDateDBViewFormSelector::CreatePages() {
  AddPage(new TDateDBViewForm(FPageControl));
  FPageControl->setCurrentIndex(0);
}
