#include "UIterativeConverter.h"

#include <algorithm>

#include "UAppHooks.h"
#include "ULog.h"
#include "USysUtils.h"

TIterativeConverter::~TIterativeConverter() { FStopped = true; }

bool TIterativeConverter::Execute() {
  // A skipped item must not report the previous item's counts.
  FStatus.TotalRows = 0;
  FStatus.TotalIsEstimated = false;
  FStatus.ConvertedRows = 0;
  FStatus.ErrorRows = 0;
  FStatus.PerhapsCommittedRows = 0;
  FStatus.Message.clear();
  FStatus.ErrorText.clear();
  FStatus.ReachedEnd = false;
  FStatus.Stopped = false;
  FStepName.clear();
  FProcessedCount = 0;
  bool started = false;
  try {
    Init();
    if (!SkipConvert()) {
      StartConvert();
      started = true;
      RecordLoop();
      started = false;
      EndConvert();
    }
  } catch (...) {
    // A loop that failed still reports what it wrote: the rows handed to
    // the writer before the failure are committed (or rejected) and counted.
    // A failed item did not reach the end of its source, whatever it read.
    FStatus.ReachedEnd = false;
    if (started) FStatus.Finish();
    Finish();
    throw;
  }
  Finish();
  return true;
}

void TIterativeConverter::StartConvert() {
  FStopped = false;
  FLoggedErrorCount = 0;
  CalcTotalRows();
  FStatus.Start();
}

void TIterativeConverter::EndConvert() {
  if (!FStopped) FStatus.FixTotal();
  FStatus.Finish();
}

int64_t TIterativeConverter::RecordsLeft() {
  if (IsTotalUnknown()) return -1;
  return std::max<int64_t>(0, FStatus.TotalRows - FProcessedCount);
}

bool TIterativeConverter::ReportErrorLimit() {
  if (MaxErrors <= 0 || FStatus.ErrorRows <= MaxErrors) return false;
  // Said only where the limit ends the loop with records of the source
  // still to be written: rows a writer rejects as it settles them after
  // the last record (a batch, a final commit) pass the limit but end
  // nothing.
  const int64_t left = RecordsLeft();
  if (left == 0) return false;
  FStatus.Message = "Maxinum error count (" + std::to_string(MaxErrors) + ") exceeded. ";
  if (left > 0)
    FStatus.Message += std::to_string(left) + (left == 1 ? " record was" : " records were") + " not written.";
  else
    FStatus.Message += "The records after record " + std::to_string(FProcessedCount) + " were not written.";
  TLog::GetLogger()->Info(FStatus.Message);
  FStatus.FireMessage();
  return true;
}

bool TIterativeConverter::MustStop() {
  if (FStopped) return true;
  if (ReportErrorLimit()) return true;
  if (!IsTotalUnknown() && FProcessedCount >= FStatus.TotalRows) {
    FStatus.ReachedEnd = true;
    return true;
  }
  return false;
}

void TIterativeConverter::RecordLoop() {
  FProcessedCount = 0;
  FLastRefreshTick = GetTickCount64();
  FStepName = "HasNext";
  FInLoop = true;
  try {
    while (true) {
      if (!HasNext()) {
        FStatus.ReachedEnd = true;
        break;
      }
      if (MustStop()) break;
      FStepName = "Next";
      Next();
      FStepName = "ConvertOneRecord";
      ConvertOneRecord();
      FStepName = "DoAfterConvertSome";
      DoAfterConvertSome(false);
      ++FProcessedCount;
      FStepName = "HasNext";
    }
    FInLoop = false;
  } catch (...) {
    FInLoop = false;
    // The rows handed to the writer before the failure are still written
    // (or rejected) and counted with this item; the failure stands.
    try {
      AfterLoop();
    } catch (...) {
      // the first failure is the one to report
    }
    throw;
  }
  FStatus.Stopped = FStopped && !FStatus.ReachedEnd;
  AfterLoop();
}

void TIterativeConverter::DoAfterConvertSome(bool last) {
  int64_t converted = FProcessedCount - FStatus.ErrorRows - FStatus.PerhapsCommittedRows + (last ? 0 : 1);
  FStatus.ConvertedRows = converted < 0 ? 0 : converted;
  FStatus.FireProgress();
  const int64_t now = GetTickCount64();
  if (now - FLastRefreshTick > 1000) {
    if (AppHooks().ProcessMessages) AppHooks().ProcessMessages();
    FLastRefreshTick = now;
  }
}

bool TIterativeConverter::PumpWhileWaiting() {
  if (AppHooks().ProcessMessages) AppHooks().ProcessMessages();
  FLastRefreshTick = GetTickCount64();
  return FStopped;
}

void TIterativeConverter::ReportError(const std::string& text, const std::string& message) {
  FStatus.ErrorText = text + "\r\n" + message;
  FStatus.FireError();
  if (FLoggedErrorCount < 5) {
    TLog::GetLogger()->Error(message);
    ++FLoggedErrorCount;
  }
}

void TIterativeConverter::ReportRecordError(const std::string& message) {
  // The record as the user counts it: the one being converted (1 for the
  // first) while the loop runs, else the last one handled.
  const int64_t record = FProcessedCount + (FInLoop ? 1 : 0);
  FStatus.ErrorText = "On record index " + std::to_string(record) + ", " + message;
  FStatus.FireError();
  TLog::GetLogger()->Error(message);
}
