/*
 * Feeds item events into the progress monitor, with finished items as the position. Start clears
 * the counters, SetItemName begins a new item, and the other item setters store their value and
 * call Refresh.
 */
#include "UProgressBatchOutputer.h"

#include "USysUtils.h"

void TProgressBatchOutputer::SetControls(TProgressView* view, const std::string& unitWord) {
  FMonitor.Setup(view);
  // Must follow Setup, which sets the unit word back to "records".
  FMonitor.UnitWord = unitWord;
  FMonitor.SetStep(1);
}

void TProgressBatchOutputer::Start(TConvertSessionExecutor*) {
  FMonitor.Reset();
  FMonitor.StartTick = GetTickCount64();
  FItemName.clear();
  FDescription.clear();
  FDoneCount = 0;
  FItemRecords = 0;
}

void TProgressBatchOutputer::SetItemCount(int64_t n) {
  FItemCount = n;
  FMonitor.SetMax(n);
  // Rounds up to about a hundred refreshes: 1500 items give step 15.
  if (n > 1000) FMonitor.SetStep((n + 99) / 100);
}

void TProgressBatchOutputer::SetItemName(const std::string& name) {
  FItemName = name;
  FDescription.clear();
  FItemRecords = 0;
}

void TProgressBatchOutputer::SetItemStatus(TItemStatus status) {
  // Partly converted items count as done too; a failed one leaves the position where it was.
  if (status != TItemStatus::Failed) ++FDoneCount;
  Refresh();
}

void TProgressBatchOutputer::SetItemRecords(int64_t n) {
  FItemRecords = n;
  Refresh();
}

void TProgressBatchOutputer::SetItemDescription(const std::string& text) {
  FDescription = text;
  Refresh();
}

void TProgressBatchOutputer::Refresh() {
  // Nothing is drawn between SetItemName and a non-empty description, since SetItemName clears the
  // old one.
  if (!FItemName.empty() && !FDescription.empty()) FMonitor.SetPosition(FDoneCount);
}

void TProgressBatchOutputer::SetTotalRecords(int64_t n) { FMonitor.AppendText("Total Records: " + std::to_string(n)); }
