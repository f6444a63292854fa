// The run page's progress display: bar, counts with elapsed and remaining
// time, percent and notice, on the controls of a TProgressView.
#pragma once

#include "UProgressMonitor.h"
#include "UProgressView.h"

class TGUIProgressMonitor : public TProgressMonitor {
public:
  // Keeps the view (not owned); "records" as the unit word; Reset.
  void Setup(TProgressView* view);

  // -1 means the total is unknown: the bar then grows with the position.
  void SetMax(int64_t n) override;
  // Only at multiples of Step: bar, percent and the text
  // "<n> <unit> / <total> <unit>    Elapsed: ..    Remaining: ..".
  void SetPosition(int64_t n) override;
  void SetFinalPosition(int64_t n) override;
  // The source was read to its end after n records: a full bar and
  // "100 %", whatever the total was and however many records failed.
  void SetCompleted(int64_t n);
  void Reset() override;
  void ShowNotice(const std::string& text) override;
  void ShowText(const std::string& text) override;
  // ShowText(current text + "    " + text).
  void AppendText(const std::string& text);

  int64_t Max() const { return FMax; }
  bool UnknownTotal() const { return FUnknownTotal; }

private:
  void MoveBar(int64_t n);
  void ShowPercent(int64_t n);

  TProgressView* FView = nullptr;
  int64_t FMax = 0;
  bool FUnknownTotal = false;
};
