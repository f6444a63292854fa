// Opens the batch-file dialog. The dialog belongs to the interface, which
// installs it through ShowDialog; without an interface nothing opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UBatchOptions.h"

class TBatchFileCreator {
public:
  // Shows the dialog modally with the options (and the session file, which
  // also proposes the log and batch file names, when not empty).
  using TDialog = std::function<void(TBatchOptions& options, const std::string& kind, const std::string& sessionFile)>;
  static TDialog& ShowDialog();

  virtual ~TBatchFileCreator() = default;
  // The options the dialog edits.
  virtual std::unique_ptr<TBatchOptions> CreateOptions() = 0;
  void ShowBatchFileDialog() { ShowBatchFileDialogFor(std::string()); }
  void ShowBatchFileDialogFor(const std::string& sessionFile);

  // Empty, or "task" for task files.
  std::string Kind;
};
