/*
 * Keeps forms in the tabs of a page control and drives the tabs' popup menu. A new form goes
 * through NewTab and DockForm; a right click goes through ContextPopup, which stores the tab's
 * index in FPopupIndex for a later CloseTab or RenameTab. CloseTab and CloseTabOf both end in
 * CloseTabAt, which asks the form first.
 */
#include "UMDIPager.h"

#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UTabRenameDlg.h"

namespace {
// Without leading and trailing blanks and control characters.
QString TrimText(const QString& text) {
  // b and e close in from both ends: " a b " gives b = 1, e = 4 and so "a b"; a text of blanks
  // gives b == e and an empty string.
  qsizetype b = 0;
  qsizetype e = text.size();
  while (b < e && text[b].unicode() <= ' ') ++b;
  while (e > b && text[e - 1].unicode() <= ' ') --e;
  return text.mid(b, e - b);
}
}  // namespace

TMDIPager::TMDIPager(QWidget* ownerForm, QTabWidget* pageControl)
    : FOwnerForm(ownerForm), FPageControl(pageControl) {
  QTabBar* bar = pageControl->tabBar();
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bar, &QTabBar::customContextMenuRequested, this, Guarded([this](const QPoint& pos) { ContextPopup(pos); }));
  FPopupMenu = new QMenu(ownerForm);
  FPopupMenu->setObjectName("pmTabs");
  FCloseItem = FPopupMenu->addAction("Close");
  FCloseItem->setObjectName("mniClose");
  FRenameItem = FPopupMenu->addAction("Rename");
  FRenameItem->setObjectName("mniRename");
  connect(FCloseItem, &QAction::triggered, this, Guarded([this] { CloseTab(); }));
  connect(FRenameItem, &QAction::triggered, this, Guarded([this] { RenameTab(); }));
  // Without a parent: the dialog centres on the screen.
  FRenameDlg = std::make_unique<TTabRenameDlg>();
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::NewTab(const QString& caption) {
  auto* tab = new QWidget;
  const int index = FPageControl->addTab(tab, TrimText(caption));
  // The number is the index at creation; it stays the same when earlier tabs close.
  tab->setObjectName("TabSheet" + QString::number(index));
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  return tab;
}

void TMDIPager::DockForm(QWidget* tab, QWidget* form) {
  // Qt::Widget turns a top-level form into an embedded child. Changing the flags hides the widget,
  // so show() has to follow.
  form->setWindowFlags(Qt::Widget);
  tab->layout()->addWidget(form);
  form->show();
  FPageControl->setCurrentWidget(tab);
}

void TMDIPager::ReportFormCreateError() {
  TInteraction::Current().ShowError(
      QString("Form create error, please send mail to ") + SupportMailAddress + "!", "System Error");
}

void TMDIPager::ContextPopup(const QPoint& pos) {
  QTabBar* bar = FPageControl->tabBar();
  FPopupIndex = bar->tabAt(pos);
  if (FPopupIndex < 0) return;
  FPageControl->setCurrentIndex(FPopupIndex);
  // popup() returns at once, so the index has to outlive this call until a menu action runs.
  FPopupMenu->popup(bar->mapToGlobal(pos));
}

void TMDIPager::CloseTab() {
  const int index = FPopupIndex;
  // Cleared before closing, so a later call without a new popup does nothing.
  FPopupIndex = -1;
  CloseTabAt(index);
}

bool TMDIPager::CloseTabAt(int index) {
  if (!FPageControl || index < 0 || index >= FPageControl->count()) return false;
  QWidget* tab = FPageControl->widget(index);
  // A form that refuses to close (it is busy) keeps its tab.
  for (QWidget* form : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!form->close()) return false;
  // removeTab only takes the page out of the control; deleting the tab then frees it with the
  // forms still inside.
  FPageControl->removeTab(index);
  delete tab;
  return true;
}

bool TMDIPager::CloseTabOf(QWidget* widget) {
  if (!FPageControl || !widget) return false;
  for (int i = 0; i < FPageControl->count(); ++i) {
    QWidget* tab = FPageControl->widget(i);
    if (tab == widget || tab->isAncestorOf(widget)) return CloseTabAt(i);
  }
  return false;
}

void TMDIPager::RenameTab() {
  const int index = FPopupIndex;
  if (!FPageControl || index < 0 || index >= FPageControl->count()) return;
  QString newName;
  if (!FRenameDlg->Execute(FPageControl->tabText(index), newName)) return;
  if (TrimText(newName).isEmpty()) return;
  // The tab may have gone while the dialog was open.
  if (index < FPageControl->count()) FPageControl->setTabText(index, newName);
}
