/*
 * Resets and times one item's conversion, raising the start and finish events after the values are
 * set.
 */
#include "UConvertStatus.h"

#include "USysUtils.h"

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorRows = 0;
  PerhapsCommittedRows = 0;
  Message.clear();
  ErrorText.clear();
  ReachedEnd = false;
  Stopped = false;
  StartTime = static_cast<double>(GetTickCount64());
  Fire(OnStart);
}

void TConvertStatus::Finish() {
  EndTime = static_cast<double>(GetTickCount64());
  Fire(OnFinish);
}

void TConvertStatus::FixTotal() {
  // An exact total of 100 with 98 converted and 2 error rows stays 100; with no errors it becomes
  // 98.
  if ((TotalRows != ConvertedRows && ErrorRows == 0 && PerhapsCommittedRows == 0) || TotalIsEstimated)
    TotalRows = ConvertedRows;
}

double TConvertStatus::GetElapsed() const { return static_cast<double>(GetTickCount64()) - StartTime; }
