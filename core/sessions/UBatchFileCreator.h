// Opens the batch-file dialog. The dialog belongs to the interface, which
// installs it as AppHooks().BatchFileDialog; without an interface nothing
// opens.
#pragma once

#include <memory>
#include <string>

#include "UBatchOptions.h"

class TBatchFileCreator {
public:
  virtual ~TBatchFileCreator() = default;
  // The options the dialog edits.
  virtual std::unique_ptr<TBatchOptions> CreateOptions() = 0;
  void ShowBatchFileDialog() { ShowBatchFileDialogFor(std::string()); }
  void ShowBatchFileDialogFor(const std::string& sessionFile);

  // Empty, or "task" for task files.
  std::string Kind;
};
