/*
 * Drives the monitor and the text box from one converter's status events. HandleStart prepares the
 * maximum and step that later progress events rely on, and HandleFinish settles the bar and writes
 * the summary to monitor, text box and log file.
 */
#include "UProgressConvertOutputer.h"

#include "UDataApp.h"
#include "USysUtils.h"
#include "UTimeUtils.h"

void TProgressConvertOutputer::Setup(TProgressView* view, TLinesView* lines) {
  FMonitor.Setup(view);
  FLines = lines;
}

void TProgressConvertOutputer::Clear() {
  if (FLines) FLines->ClearLines();
  FMonitor.Reset();
}

void TProgressConvertOutputer::WriteLine(const std::string& text) {
  if (FLines) FLines->AddLine(text);
  TConvertOutputer::WriteLine(text);
}

// A total of 25000 gives 250. A total of 250000 gives 2500, which a cap of 1000 cuts to 1000. An
// unknown total (-1) falls in the first case and gives 1.
int64_t TProgressConvertOutputer::StepFor(int64_t total) {
  int64_t step;
  if (total < 100)
    step = 1;
  else if (total < 1000)
    step = 10;
  else if (total < 10000)
    step = 100;
  else
    step = (total + 99) / 100;
  int64_t cap = TDataApp::ProgressStepCap();
  // A cap of zero or less counts as not set and becomes 1000.
  if (cap <= 0) cap = 1000;
  return step > cap ? cap : step;
}

void TProgressConvertOutputer::HandleStart(TConvertStatus& s) {
  FMonitor.StartTick = GetTickCount64();
  FMonitor.SetMax(s.TotalRows);
  FMonitor.SetEstimated(s.TotalIsEstimated);
  FMonitor.SetStep(StepFor(s.TotalRows));
  // Comes last because it already draws with the start tick, maximum, estimate flag and step set
  // above.
  FMonitor.SetPosition(0);
}

void TProgressConvertOutputer::HandleFinish(TConvertStatus& s) {
  // Takes the total again before the final position, since SetCompleted and SetFinalPosition both
  // depend on whether it is known.
  FMonitor.SetMax(s.TotalRows);
  // A run that read its source to the end is complete, rejected rows or
  // not; a stopped one stays where it was.
  if (s.ReachedEnd)
    FMonitor.SetCompleted(s.ConvertedRows + s.ErrorRows + s.PerhapsCommittedRows);
  else
    FMonitor.SetFinalPosition(s.ConvertedRows);
  std::string summary = std::to_string(s.ConvertedRows) + " " + FMonitor.UnitWord +
                        ",    Elapsed: " + FormatElapsedTime(s.GetElapsed(), true);
  if (!s.SourceDescription.empty() && !s.DestDescription.empty())
    summary += ".    " + s.SourceDescription + ",    " + s.DestDescription;
  summary += ".    ";
  if (s.ErrorRows > 0) summary += std::to_string(s.ErrorRows) + " rows can not convert.";
  if (s.PerhapsCommittedRows > 0)
    summary += (s.ErrorRows > 0 ? "  " : "") + std::to_string(s.PerhapsCommittedRows) + " rows perhaps committed.";
  FMonitor.ShowText(summary);
  WriteLine(summary);
  // The parts add up, so a stopped run with an error shows "Stopped    Error, please see log.    "
  // followed by the message. With no part at all the notice label is left as it is.
  std::string notice;
  if (s.Stopped) notice = "Stopped    ";
  if (!s.ErrorText.empty()) notice += "Error, please see log.    ";
  if (!s.Message.empty()) notice += s.Message;
  if (!notice.empty()) FMonitor.ShowNotice(notice);
}
