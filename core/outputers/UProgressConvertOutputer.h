// The run page's outputer for one item: progress on the monitor, lines in
// the page's text box and the log file, and a summary at the end.
#pragma once

#include "UConvertOutputer.h"
#include "UGUIProgressMonitor.h"

class TProgressConvertOutputer : public TConvertOutputer {
public:
  void Setup(TProgressView* view, TLinesView* lines);

  void Clear() override;
  void WriteLine(const std::string& text) override;

  // Maximum, estimate flag and step (about a hundred refreshes per run, at
  // least every 1000 records); position 0.
  void HandleStart(TConvertStatus& status) override;
  void HandleProgress(TConvertStatus& status) override { FMonitor.SetPosition(status.ConvertedRows); }
  void HandleError(TConvertStatus& status) override { WriteLine(status.ErrorText); }
  void HandleMessage(TConvertStatus&) override {}
  // Final position (a full bar and "100 %" when the source was read to its
  // end), the summary line and the notice ("Stopped" first for a stopped
  // run).
  void HandleFinish(TConvertStatus& status) override;

  // The step for a total: 1 below 100, 10 below 1000, 100 below 10000, else
  // a hundredth (rounded up); never above the application's cap.
  static int64_t StepFor(int64_t totalRows);

  TGUIProgressMonitor& Monitor() { return FMonitor; }

private:
  TGUIProgressMonitor FMonitor;
  TLinesView* FLines = nullptr;
};
