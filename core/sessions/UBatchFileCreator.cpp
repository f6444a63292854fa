/*
 * Hands newly created options to the installed dialog and frees them when it returns; without a
 * dialog none are created.
 */
#include "UBatchFileCreator.h"

#include "UAppHooks.h"

void TBatchFileCreator::ShowBatchFileDialogFor(const std::string& sessionFile) {
  const auto& dialog = AppHooks().BatchFileDialog;
  if (!dialog) return;
  std::unique_ptr<TBatchOptions> options = CreateOptions();
  dialog(*options, Kind, sessionFile);
}
