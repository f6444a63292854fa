// Child forms as the tabs of one page control.
#pragma once

#include <QPointer>
#include <memory>

#include "UFormManager.h"

class QTabWidget;
class QWidget;
class TMDIPager;

class TMDIFormManager : public TFormManager {
public:
  TMDIFormManager(QWidget* ownerForm, QTabWidget* pageControl);
  ~TMDIFormManager() override;

  // The pager selects the tab of that index (nothing outside the tabs).
  void ActivateForm(int index) override;
  // The number of tabs.
  int FormCount() const override;
  // Closes every tab, from the last to the first, as the tab's "Close"
  // does: a tab whose form refuses stays.
  bool CloseAll() override;

  TMDIPager* Pager() const { return FPager.get(); }
  QWidget* OwnerForm() const { return FOwnerForm; }

private:
  QWidget* FOwnerForm;
  QPointer<QTabWidget> FPageControl;
  std::unique_ptr<TMDIPager> FPager;
};
