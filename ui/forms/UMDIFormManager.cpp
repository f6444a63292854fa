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

void TMDIFormManager::CloseAll() {
  if (!FPageControl) return;
  for (int i = FPageControl->count() - 1; i >= 0; --i) {
    QWidget* tab = FPageControl->widget(i);
    FPageControl->removeTab(i);
    delete tab;
  }
}
