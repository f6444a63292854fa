/*
 * Chooses the save or open dialog by DialogKind and passes this edit's settings to the current
 * interaction service.
 */
#include "UFileNameEdit.h"

#include "UInteraction.h"

bool TFileNameEdit::RunDialog(QString& value) {
  TInteraction& ui = TInteraction::Current();
  if (DialogKind == TDialogKind::Save) return ui.SaveFileName(DialogTitle, Filter, DefaultExt, InitialDir, value);
  return ui.OpenFileName(DialogTitle, Filter, InitialDir, value);
}
