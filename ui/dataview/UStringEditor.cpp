/*
 * Gives the general field editor its parts for string values, an edit form with hidden tabs and a
 * string view selector, both owned by the caller.
 */
#include "UStringEditor.h"

#include <QApplication>

#include "UCommonFieldEditForm.h"
#include "UDBViewFormSelector.h"

TStringEditor::TStringEditor(QObject* owner) : TFieldEditor(owner) {
  setObjectName("TStringEditor");
  Init();
}

std::unique_ptr<TCommonFieldEditForm> TStringEditor::CreateEditForm() {
  auto form = std::make_unique<TCommonFieldEditForm>();
  form->SetTabsVisible(false);
  return form;
}

std::unique_ptr<TDBViewFormSelector> TStringEditor::CreateViewFormSelector() {
  return std::make_unique<TStringDBViewFormSelector>();
}
