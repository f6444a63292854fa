/*
 * Supplies the window and the page selector that TFieldEditor needs for date and time values.
 */
#include "UDateEditor.h"

#include <QApplication>

#include "UCommonFieldEditForm.h"
#include "UDBViewFormSelector.h"

TDateEditor::TDateEditor(QObject* owner) : TFieldEditor(owner) {
  setObjectName("TDateEditor");
  // Cannot run in the base constructor, where the virtual Create methods would not yet reach this
  // class.
  Init();
}

std::unique_ptr<TCommonFieldEditForm> TDateEditor::CreateEditForm() {
  auto form = std::make_unique<TCommonFieldEditForm>();
  form->SetTabsVisible(false);
  return form;
}

std::unique_ptr<TDBViewFormSelector> TDateEditor::CreateViewFormSelector() {
  return std::make_unique<TDateDBViewFormSelector>();
}
