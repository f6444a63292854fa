// "Field Data Editor": the field edit window with its File, Edit, View and
// Search menus, a tool bar and a status bar.
#pragma once

#include "UFieldEditForm.h"

class QMenuBar;
class QStatusBar;
class QToolBar;

class TCommonFieldEditForm : public TFieldEditForm {
  Q_OBJECT
public:
  explicit TCommonFieldEditForm(QWidget* parent = nullptr);

  // Also enables "Load" only for a field that may be changed.
  void SetDataLink(TFieldDataLink* link) override;
  // The page tabs are shown only when there is a choice of pages.
  void SetTabsVisible(bool visible);

  QMenuBar* MainMenu;
  QToolBar* ToolBar;
  QStatusBar* StatusBar;
  QAction* acLoad;
  QAction* acSave;
  QAction* mniFont;
  QAction* mniFind;
  QAction* mniFindNext;
  QAction* mniReplace;

protected:
  void RecordShown() override;
};
