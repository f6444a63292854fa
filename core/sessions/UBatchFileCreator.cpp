#include "UBatchFileCreator.h"

TBatchFileCreator::TDialog& TBatchFileCreator::ShowDialog() {
  static TDialog dialog;
  return dialog;
}

void TBatchFileCreator::ShowBatchFileDialogFor(const std::string& sessionFile) {
  if (!ShowDialog()) return;
  std::unique_ptr<TBatchOptions> options = CreateOptions();
  ShowDialog()(*options, Kind, sessionFile);
}
