// The run page's per-file progress of a folder import: the position counts
// the items that did not fail.
#pragma once

#include "UBatchOutputer.h"
#include "UGUIProgressMonitor.h"

// Shows a run over several items on one progress monitor. SetControls connects the view before the
// run, Start resets the counters, and the item setters then move the bar through Refresh. Messages
// go to the notice label and the record total is appended to the text.
class TProgressBatchOutputer : public TBatchOutputer {
public:
  void SetControls(TProgressView* view, const std::string& unitWord);

  void Start(TConvertSessionExecutor* executor) override;
  void SetItemCount(int64_t n) override;
  void SetItemName(const std::string& name) override;
  void SetItemStatus(TItemStatus status) override;
  void SetItemRecords(int64_t n) override;
  void SetItemDescription(const std::string& text) override;
  void SetTotalRecords(int64_t n) override;
  void AddMessage(const std::string& text) override { FMonitor.ShowNotice(text); }

  int64_t DoneCount() const { return FDoneCount; }
  TGUIProgressMonitor& Monitor() { return FMonitor; }

private:
  void Refresh();

  std::string FItemName;
  std::string FDescription;
  // Items reported as Success or Partly since Start; Refresh passes it on as the position.
  int64_t FDoneCount = 0;
  int64_t FItemRecords = 0;
  int64_t FItemCount = 0;
  TGUIProgressMonitor FMonitor;
};
