// The generic record loop of one item: start, convert record by record with
// error counting, an error cap and cooperative stopping, end, and always
// finish. Progress and errors are published through the status's events.
#pragma once

#include <cstdint>
#include <string>

#include "UConvertStatus.h"

class TIterativeConverter {
public:
  TIterativeConverter() = default;
  virtual ~TIterativeConverter();
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;

  // Init; unless SkipConvert: StartConvert, the record loop, EndConvert.
  // Finish runs in every case; an exception travels on after it. The status
  // counts start from zero for every call.
  bool Execute();
  // Ends the record loop before the next record.
  void Stop() { FStopped = true; }
  bool IsStopped() const { return FStopped; }

  TConvertStatus& Status() { return FStatus; }
  // The loop step under way: "HasNext", "Next", "ConvertOneRecord" or
  // "DoAfterConvertSome"; empty before the loop.
  const std::string& StepName() const { return FStepName; }
  int64_t ProcessedCount() const { return FProcessedCount; }

  // Error rows above which the loop stops; 0 (or less) means no cap.
  int64_t MaxErrors = 0;

protected:
  virtual void Init() {}
  // Clears the stop flag and the logged-error count, takes the total and
  // starts the status.
  virtual void StartConvert();
  virtual void AfterLoop() {}
  // Unless stopped, the status's FixTotal; then its Finish.
  virtual void EndConvert();
  virtual void Finish() {}
  virtual bool SkipConvert() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return FStatus.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;

  // Converted rows := processed - error rows - perhaps committed rows (+1
  // unless last: the current record is not counted yet); the progress event; at most once a second
  // the interface handles its pending messages.
  void DoAfterConvertSome(bool last);
  // For a writer that waits for its server: the interface handles its
  // pending messages (Stop among them); true when the loop was stopped.
  bool PumpWhileWaiting();
  // ErrorText := text + CR LF + message; the error event; the message on the
  // error log of "Global" for the first five errors of the item.
  void ReportError(const std::string& text, const std::string& message);
  // ErrorText := "On record index <n>, " + message, n the record being
  // converted (1 for the first) or, outside the loop, the last one handled;
  // the error event; the message on the error log (no cap).
  void ReportRecordError(const std::string& message);

  bool FStopped = false;
  int64_t FLoggedErrorCount = 0;
  int64_t FProcessedCount = 0;
  std::string FStepName;

private:
  void RecordLoop();
  bool MustStop();
  // When more rows than MaxErrors were rejected and records are left: the
  // limit's message (the status's message and event, an info line), with
  // the count of records not written, and true. Asked by the loop before
  // each record: the limit ends the item only there.
  bool ReportErrorLimit();
  // Records of the source the loop has not handled; -1 when the total is
  // not known.
  int64_t RecordsLeft();

  TConvertStatus FStatus;
  int64_t FLastRefreshTick = 0;
  bool FInLoop = false;  // a record is being converted
};
