/*
 * Owns the data link, the page selector and the window of a field editor and runs one modal
 * editing session over them. Init joins the three, with the selector made first because the window
 * has it create the pages.
 */
#include "UFieldEditor.h"

#include <QApplication>

#include "UCommonFieldEditForm.h"
#include "UDBViewForm.h"
#include "UDBViewFormSelector.h"

TFieldEditor::TFieldEditor(QObject* owner) : QObject(owner) {}

TFieldEditor::~TFieldEditor() {
  // The window goes first, as it holds a plain pointer to the selector.
  FEditForm.reset();
  FSelector.reset();
}

void TFieldEditor::Init() {
  FSelector = CreateViewFormSelector();
  FSelector->SetDataLink(&FDataLink);
  FEditForm = CreateEditForm();
  FEditForm->SetDataLink(&FDataLink);
  FEditForm->SetViewFormSelector(FSelector.get());
}

bool TFieldEditor::Edit() {
  if (!FDataLink.HasField()) return false;
  FEditForm->SetDataLink(&FDataLink);
  FEditForm->exec();
  // Has to come before the question, which is asked only if the link is marked as modified.
  FSelector->SaveCurrentPage();
  FEditForm->AskSaveChanges();
  // An edit the answer did not post is not left open.
  if (FDataLink.DataSource()->State() == TQueryDataSet::TState::Edit) FDataLink.DataSource()->Cancel();
  FDataLink.Reset();
  if (TDBViewForm* page = FEditForm->CurrentPage()) page->UnbindField();
  return true;
}
