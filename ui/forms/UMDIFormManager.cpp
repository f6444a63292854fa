/*
 * Maps the form manager's requests onto the tabs of one page control and leaves closing to the
 * pager.
 */
#include "UMDIFormManager.h"

#include <QTabWidget>

#include "UMDIPager.h"

TMDIFormManager::TMDIFormManager(QWidget* ownerForm, QTabWidget* pageControl)
    : FOwnerForm(ownerForm), FPageControl(pageControl), FPager(std::make_unique<TMDIPager>(ownerForm, pageControl)) {}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivateForm(int index) {
  if (FPageControl && index >= 0 && index < FPageControl->count()) FPageControl->setCurrentIndex(index);
}

int TMDIFormManager::FormCount() const { return FPageControl ? FPageControl->count() : 0; }

bool TMDIFormManager::CloseAll() {
  if (!FPageControl) return true;
  // Backwards, because removing a tab shifts the indexes after it but not those still to visit.
  for (int i = FPageControl->count() - 1; i >= 0; --i) FPager->CloseTabAt(i);
  return FPageControl->count() == 0;
}
