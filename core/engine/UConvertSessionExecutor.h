// Runs a convert session item by item: configure the item, convert its
// records, report its status and the totals. One failing item never stops
// the others.
#pragma once

#include <cstdint>
#include <string>

#include "UGridDataConverter.h"
#include "UItemStatus.h"
#include "USessionExecutor.h"
#include "UStringList.h"

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;

class TConvertSessionExecutor : public TSessionExecutor {
public:
  TSessionExecutor* SetSession(TTaskSession* session) override;
  TConvertSessionExecutor* SetOutputer(TOutputer* outputer);
  TConvertSessionExecutor* SetBatchOutputer(TBatchOutputer* outputer) {
    FBatchOutputer = outputer;
    return this;
  }

  bool Execute() override;
  // Sets the stop flags of the executor and the converter; "Stopped".
  void Stop() override;

  // Every attempted item ended "Success" in the last run.
  bool AllSucceeded() const { return FAllSucceeded; }
  int64_t TotalRecords() const { return FTotalRecords; }
  TGridDataConverter& Converter() { return FConverter; }

protected:
  virtual void ConvertItems();

private:
  void Output(const std::string& text);
  void SaveRecentCopy();
  // records: the rows the item wrote, or -1 when it wrote none (it failed
  // before its conversion).
  void ReportFailed(const std::string& place, const std::string& message, int64_t records);
  void ReportItem(TItemStatus status, int64_t records);
  // Ends the writer's work where no item ended it; true when that failed
  // (the last item is then a failed one).
  bool EndWriterWork(TStringList& failed, TStringList& succeeded, const std::string& lastItem);
  // For an item that did not end well: the writer's line on what a table
  // it emptied holds now (see TDataWriter::ReplacedTableState), if any.
  void OutputReplacedTableState();

  TConvertSession* FConvertSession = nullptr;
  TConvertOutputer* FConvertOutputer = nullptr;
  TBatchOutputer* FBatchOutputer = nullptr;
  TGridDataConverter FConverter;
  bool FStopped = false;
  bool FAllSucceeded = false;
  int64_t FItemCount = 0;
  int64_t FTotalRecords = 0;
};
