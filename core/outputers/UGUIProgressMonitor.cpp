/*
 * Turns a record or item count into bar position, percent and text on a TProgressView. SetMax
 * decides between a known and an unknown total, and the later position calls follow that choice.
 * SetPosition is throttled by the step, while SetFinalPosition and SetCompleted draw at once.
 * Without a view nothing is shown.
 */
#include "UGUIProgressMonitor.h"

#include <algorithm>
#include <cstdio>

#include "USysUtils.h"
#include "UTimeUtils.h"

void TGUIProgressMonitor::Setup(TProgressView* view) {
  FView = view;
  UnitWord = "records";
  Reset();
}

void TGUIProgressMonitor::SetMax(int64_t n) {
  FUnknownTotal = n == -1;
  if (FView) FView->SetBarMaximum(FUnknownTotal ? 0 : n);
  FMax = n;
}

// With an unknown total the maximum is kept one ahead, so position 500 shows as 500 of 501 and the
// bar never looks full during the run. The inner max keeps the upper bound from going below 0,
// which std::clamp requires.
void TGUIProgressMonitor::MoveBar(int64_t n) {
  if (!FView) return;
  if (FUnknownTotal) FView->SetBarMaximum(n + 1);
  FView->SetBarPosition(std::clamp<int64_t>(n, 0, std::max<int64_t>(FView->BarMaximum(), 0)));
}

// Divides by FMax, so callers check first that it is at least 1.
void TGUIProgressMonitor::ShowPercent(int64_t n) {
  if (!FView) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f %%", static_cast<double>(n) * 100.0 / static_cast<double>(FMax));
  FView->SetPercent(buf);
}

void TGUIProgressMonitor::SetPosition(int64_t n) {
  // With step 100, position 250 draws nothing. Position 0 passes for every step, and SetStep keeps
  // FStep above 0.
  if (n % FStep != 0) return;
  MoveBar(n);
  // Without a total the text reads "> 500 records" at position 500.
  std::string total = FMax < 1 ? "> " + std::to_string(n) : std::to_string(FMax);
  if (FEstimated) total += " (estimated)";
  if (FMax >= 1) ShowPercent(n);
  const double elapsed = static_cast<double>(GetTickCount64() - StartTick);
  std::string text = std::to_string(n) + " " + UnitWord + " / " + total + " " + UnitWord +
                     "    Elapsed: " + FormatElapsedTime(elapsed, false);
  // Without a known total there is nothing to estimate from.
  if (FMax >= 1)
    text += "    Remaining: " + FormatElapsedTime(EstimateRemainingTime(elapsed, n, FMax), false);
  if (FView) FView->SetText(text);
}

void TGUIProgressMonitor::SetFinalPosition(int64_t n) {
  MoveBar(n);
  // MoveBar has just set the maximum to n + 1; lowering it to n fills the bar.
  if (FUnknownTotal && FView) FView->SetBarMaximum(n);
  if (FMax > 0) ShowPercent(n);
}

void TGUIProgressMonitor::SetCompleted(int64_t n) {
  if (!FView) return;
  // At least 1, so that an empty source still gives a full bar instead of 0 of 0.
  if (FUnknownTotal || FMax < 1) FView->SetBarMaximum(std::max<int64_t>(n, 1));
  FView->SetBarPosition(FView->BarMaximum());
  FView->SetPercent("100 %");
}

void TGUIProgressMonitor::Reset() {
  if (!FView) return;
  FView->SetBarPosition(0);
  FView->SetText("");
  FView->SetPercent("");
  FView->SetNotice("");
}

void TGUIProgressMonitor::ShowText(const std::string& text) {
  if (FView) FView->SetText(text);
}

void TGUIProgressMonitor::ShowNotice(const std::string& text) {
  if (FView) FView->SetNotice(text);
}

void TGUIProgressMonitor::AppendText(const std::string& text) {
  ShowText((FView ? FView->Text() : std::string()) + "    " + text);
}
