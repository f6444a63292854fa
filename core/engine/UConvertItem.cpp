/*
 * Makes the reader and writer of the current item and decides, for a folder import, when the
 * shared writer is prepared, begun and ended. Prepare creates the reader first, then the writer,
 * and only then lays the row window over the reader, so the later setup steps find both in place.
 * Two flags carry state from item to item: FDestPrepared lets later items reuse the destination,
 * and FWriterWorkBegun pairs WriterBeforeWork with WriterAfterWork. ResetRunState clears both and
 * belongs before the first item of a run; otherwise an N-to-1 import would go on with the writer
 * of the run before.
 */
#include "UConvertItem.h"

#include <cstdio>

#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertTypeOptions.h"
#include "UDataReader.h"
#include "UDataWriter.h"
#include "UDestOptions.h"
#include "ULog.h"
#include "UPartRowDataReader.h"
#include "USourceOptions.h"
#include "USysUtils.h"

namespace {
void Step(const std::string& text) { TLog::GetLogger()->Debug(text); }
}  // namespace

TConvertItem::TConvertItem() {
  FPerhapsCommittedFileCreator.SetNameInPlaceOfBad("_perhaps_committed");
  FPerhapsCommittedFileCreator.SetExtraColumn("transaction");
}

TConvertItem::~TConvertItem() = default;

bool TConvertItem::NeedConvertData() const { return DestOptions->NeedConvertData(); }

int64_t TConvertItem::GetErrorsToAllow() const { return Misc->ErrorsToAllow; }

void TConvertItem::ResetRunState() {
  FDestPrepared = false;
  FWriterWorkBegun = false;
}

void TConvertItem::Prepare() {
  Step("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline")->Debug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();

  Step("SourceOptions.DataReader");
  // The window of the previous item wraps a reader that may be gone.
  FDataReader = nullptr;
  FRowWindow.reset();
  FDataReader = SourceOptions->CreateDataReader();

  PrepareWriter();

  Step("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();

  if (FDataWriter->NeedSourceTableStruct()) {
    Step("FDataWriter.InitBySourceTableStruct");
    FDataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
  }
  if ((HasManyItems || TypeOptions->DestType == "Table") && FDataWriter->NeedSourceSample()) {
    Step("FDataWriter.ReadSourceSample");
    FDataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }
  LogDescriptions();
}

void TConvertItem::PrepareWriter() {
  // An item with a writer of its own, or the first item of a folder import
  // that gets this far, prepares the destination.
  if (!DestOptions->IsNTo1 || !FDestPrepared) {
    Step("DestOptions.PrepareConvert");
    // Both flags drop before the calls that can throw, so after a failure here the next item of a
    // folder import prepares the destination again.
    FDestPrepared = false;
    FWriterWorkBegun = false;
    DestOptions->PrepareConvert();
    Step("DestOptions.DataWriter");
    FDataWriter = DestOptions->DataWriter();
    if (!FDataWriter) throw Exception("The destination options made no writer.");
    FDestPrepared = true;
    return;
  }
  if (DestOptions->NeedRefreshAfterNTo1First()) {
    Step("SourceOptions.SelectAllColumns");
    SourceOptions->SelectAllColumns();
    Step("DestOptions.RefreshAfterNTo1First");
    DestOptions->RefreshAfterNTo1First(SourceOptions->SelectedColumnNames);
    Step("DestOptions.DataWriter");
    // The writer is fetched anew after the refresh, but FWriterWorkBegun keeps its value, so work
    // already begun is not begun twice.
    FDataWriter = DestOptions->DataWriter();
    if (!FDataWriter) throw Exception("The destination options made no writer.");
  }
  // Otherwise the writer of the earlier item serves this one too.
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  if (!RowsSelect || !RowsSelect->IsPartRows()) return;
  const int64_t n = FDataReader->GetRecordCount();
  // A count of 0 or below passes unchecked. With SkipRows 10, a source of 10 rows raises the error
  // and one of 11 leaves a single row.
  if (n > 0 && n <= RowsSelect->SkipRows)
    throw Exception("Error: Skip rows (" + std::to_string(RowsSelect->SkipRows) + ") >= Total rows (" +
                    std::to_string(n) + ")");
  // The window takes the first row counted from 1: SkipRows 10 starts it at row 11. It is built
  // over the source reader before FDataReader is turned to the window itself.
  FRowWindow = std::make_unique<TPartRowDataReader>(*FDataReader, RowsSelect->SkipRows + 1, RowsSelect->LoadRows);
  FDataReader = FRowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
  FBadFileCreator.PrepareFromReader(FDataReader);
  FPerhapsCommittedFileCreator.PrepareFromReader(FDataReader);
  CheckColumnCounts();
}

void TConvertItem::CheckColumnCounts() {
  const int readCount = FDataReader->GetColumnCount();
  const int writeCount = FDataWriter->GetFieldCount();
  // Surplus writer fields are accepted. Surplus reader columns are not, because the converter
  // passes each value under its reader column index and needs a field there.
  if (writeCount >= readCount) return;
  char text[256];
  std::snprintf(text, sizeof text,
                "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                "SourceOptions.OriginColumnCount: %d. ",
                readCount, writeCount, SourceOptions->SelectedColumnCount(), SourceOptions->OriginColumnCount());
  throw Exception(text);
}

void TConvertItem::LogDescriptions() {
  TLogger* log = TLog::GetLogger();
  log->Debug(SourceOptions->Describe());
  log->Debug(DestOptions->Describe());
  log->Debug(FDataReader->Describe());
  log->Debug(FDataWriter->Describe());
}

void TConvertItem::WriterBeforeWork() {
  FDataWriter->BeforeWork();
  // Set only once BeforeWork has returned, so if it throws, the next item of a folder import tries
  // again.
  FWriterWorkBegun = true;
}

bool TConvertItem::NeedWriterAfterWork() const {
  // In a folder of three files the first two get false and the third true. If the third fails too
  // early to ask, the session executor ends the work.
  return FDataWriter && FWriterWorkBegun && (!DestOptions->IsNTo1 || DestOptions->IsLastItem);
}

void TConvertItem::WriterAfterWork() {
  // Cleared before the call, so an AfterWork that throws is not run a second time by the session
  // executor.
  FWriterWorkBegun = false;
  FDataWriter->AfterWork();
}
