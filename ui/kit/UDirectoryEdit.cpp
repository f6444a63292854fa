/*
 * Runs the folder dialog through the current interaction service, prefilled from InitialDir.
 */
#include "UDirectoryEdit.h"

#include "UInteraction.h"

bool TDirectoryEdit::RunDialog(QString& value) {
  if (value.isEmpty()) value = InitialDir;
  return TInteraction::Current().SelectFolder(DialogTitle, value);
}
