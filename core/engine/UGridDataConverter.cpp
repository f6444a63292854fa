#include "UGridDataConverter.h"

#include <algorithm>

#include "UBadFileCreator.h"
#include "UConvertItem.h"
#include "UDBExportSettings.h"
#include "UDataReader.h"
#include "UDataWriter.h"
#include "ULog.h"
#include "URowsRejected.h"
#include "UWriterFailure.h"
#include "USysUtils.h"

namespace {
void Debug(const std::string& text) { TLog::GetLogger()->Debug(text); }
}  // namespace

void TGridDataConverter::Init() {
  FEndWorkFailed = false;
  FSkipRecord = false;
  FDataReader = nullptr;
  FDataWriter = nullptr;
  FBadFileCreator = nullptr;
  Debug("TGridDataConverter.Init ConvertItem.Prepare");
  FConvertItem->Prepare();
  Debug("TGridDataConverter.Init DataReader");
  FDataReader = FConvertItem->DataReader();
  Debug("TGridDataConverter.Init DataWriter");
  FDataWriter = FConvertItem->DataWriter();
  Debug("TGridDataConverter.Init BadFileCreator");
  FBadFileCreator = &FConvertItem->BadFileCreator();
  // A rejected row that cannot be kept is an error of the item.
  FBadFileCreator->SetOnSaveError([this](const std::string& text) { ReportRecordError(text); });
  if (!FDataReader || !FDataWriter) throw Exception("The item has no reader or no writer.");
  MaxErrors = FConvertItem->GetErrorsToAllow();
  // The run stops once more rows than MaxErrors were rejected.
  FDataWriter->SetErrorAllowance([this]() -> int64_t {
    return MaxErrors > 0 ? std::max<int64_t>(0, MaxErrors + 1 - Status().ErrorRows) : -1;
  });
  // The writer's warnings reach the run's log (and its outputers) in every
  // mode; while it waits for its destination the interface stays alive and
  // can stop the run.
  FDataWriter->SetNoticeOutput([this](const std::string& line, bool error) {
    if (error)
      TLog::GetLogger()->Error(line);
    else
      TLog::GetLogger()->Info(line);
    Status().Message = line;
    Status().FireMessage();
  });
  FDataWriter->SetWaitCheck([this] { return PumpWhileWaiting(); });
  Status().SourceDescription = FDataReader->GetDescription();
  Status().DestDescription = FDataWriter->GetDescription();
  Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
  Debug("TGridDataConverter.Init DataReader.Open");
  FDataReader->Open();
  Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  FConvertItem->DoAfterDataReaderOpen();
  Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  FBadFileCreator->StartCreate();
  FReaderColumnCount = FDataReader->GetColumnCount();
}

bool TGridDataConverter::SkipConvert() {
  return FDataReader->GetRecordCount() == 0 && TDBExportSettings::NotCreateEmptyExportFile();
}

void TGridDataConverter::CalcTotalRows() {
  Status().TotalRows = FDataReader->GetRecordCount();
  Status().TotalIsEstimated = FDataReader->IsRecordCountEstimated();
  Debug("CalcTotalRows: " + std::to_string(Status().TotalRows));
}

bool TGridDataConverter::IsTotalUnknown() {
  return FDataReader->IsRecordCountEstimated() || Status().TotalRows == -1;
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  try {
    if (FConvertItem->NeedWriterBeforeWork()) {
      Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      FConvertItem->WriterBeforeWork();
    }
    Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    if (FDataReader->GetRecordCount() > 0) FDataReader->GotoIndex(0);
    Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    ReportRecordError(e.what());
    throw Exception(e.what());
  }
}

bool TGridDataConverter::HasNext() { return FDataReader->HasNext(); }

void TGridDataConverter::Next() {
  FSkipRecord = false;
  const int64_t before = FDataReader->GetRecordIndex();
  try {
    FDataReader->Next();
  } catch (const std::exception& e) {
    HandleReadError(e.what());
    // A record that could not be read is not written. A reader that stays
    // on the same record would fail forever: end the item instead.
    FSkipRecord = true;
    if (FDataReader->GetRecordIndex() == before) {
      // The record is counted as an error row: it is handled as far as the
      // counts go, so that the rows before it stay counted as converted.
      ++FProcessedCount;
      throw Exception("Read Data Error, at:" + FDataReader->GetPositionText() + ": the reader cannot go on. " +
                      e.what());
    }
  }
}

void TGridDataConverter::ConvertOneRecord() {
  if (FSkipRecord) return;
  // A record that cannot be loaded as it was read is rejected whole, never
  // loaded in part.
  const std::string problem = FDataReader->GetRecordError();
  if (!problem.empty()) {
    ++Status().ErrorRows;
    FBadFileCreator->WriteBadRow(true);
    ReportError("Read Data Error, at: " + FDataReader->GetPositionText(), problem);
    return;
  }
  FDataWriter->NewRow();
  for (int i = 0; i < FReaderColumnCount; ++i) {
    std::string_view value;
    try {
      value = FDataReader->FilteredValue(i);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      HandleReadError(e.what());
      return;
    }
    try {
      FDataWriter->SetValue(i, value);
    } catch (const std::exception& e) {
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      HandleSetValueError(i, value, e.what());
      return;
    }
  }
  try {
    FDataWriter->Write();
  } catch (const EWriterFailure&) {
    throw;  // the item ends; the row was not taken
  } catch (const std::exception& e) {
    if (Status().ErrorRows < 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + FDataReader->GetPositionText() + ": " + e.what());
    else if (Status().ErrorRows == 20)
      Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    HandleWriteError(e);
  }
}

void TGridDataConverter::HandleReadError(const std::string& message) {
  ++Status().ErrorRows;
  ReportError("Read Data Error, at: " + FDataReader->GetPositionText(), message);
}

void TGridDataConverter::HandleSetValueError(int column, std::string_view value, const std::string& message) {
  ++Status().ErrorRows;
  const std::string text = "Set Value Error, at " + FDataReader->GetPositionText() + ", Col: " +
                           std::to_string(column) + " [" + FDataReader->GetFieldName(column) + "]" +
                           ", Value: " + std::string(value);
  FBadFileCreator->WriteBadRow();
  ReportError(text, message);
}

void TGridDataConverter::HandleWriteError(const std::exception& e) {
  // Rows taken earlier that the failure rejected come with it.
  const auto* rejected = dynamic_cast<const ERowsRejected*>(&e);
  if (rejected) {
    Status().ErrorRows += rejected->GetErrorRowCount();
    FBadFileCreator->AppendText(rejected->GetBadRowsText());
  }
  if (FDataWriter->IsBatchWriter()) {
    ReportError(rejected ? rejected->GetErrorText() : std::string(), e.what());
    return;
  }
  ++Status().ErrorRows;
  std::string text = "Write Data Error, at: " + FDataReader->GetPositionText() + "\r\n";
  for (int i = 0; i < FReaderColumnCount; ++i) {
    const std::string v = Trim(FDataReader->GetValue(i));
    text += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(v.size()) + "\r\n";
  }
  if (rejected && rejected->GetErrorRowCount() > 0)
    text += std::to_string(rejected->GetErrorRowCount()) + " rows written before it were undone with their transaction\r\n";
  FBadFileCreator->WriteBadRow();
  ReportError(text, e.what());
}

void TGridDataConverter::AfterLoop() {
  if (FDataWriter->IsBatchWriter()) {
    try {
      FDataWriter->FlushBatch();
    } catch (const std::exception& e) {
      HandleWriteError(e);
    }
  }
  const std::string notice = FDataWriter->TakeNotice();
  if (!notice.empty()) {
    TLog::GetLogger()->Info(notice);
    Status().Message = notice;
    Status().FireMessage();
  }
  DoAfterConvertSome(true);
}

void TGridDataConverter::EndConvert() {
  try {
    // A source without records is still written: for "Replace" the
    // destination ends up empty.
    if (!FStopped && FProcessedCount == 0 && FConvertItem->WriterWorkBegun()) FDataWriter->EndEmptySource();
    if (FConvertItem->NeedWriterAfterWork()) {
      Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      try {
        FConvertItem->WriterAfterWork();
      } catch (const ERowsRejected& e) {
        // A writer whose last commit failed names the rows it undid: they
        // count as rejected.
        if (e.GetErrorRowCount() > 0) {
          Status().ErrorRows += e.GetErrorRowCount();
          FBadFileCreator->AppendText(e.GetBadRowsText());
          DoAfterConvertSome(true);
        }
        throw;
      }
    }
    Debug("TGridDataConverter.EndConvert Done");
    if (FBadFileCreator->HasBadRows())
      ReportRecordError("Please see the Bad File: " + FBadFileCreator->BadFileName() + ".");
    TIterativeConverter::EndConvert();
  } catch (const std::exception& e) {
    FEndWorkFailed = true;
    ReportRecordError(e.what());
  }
}

void TGridDataConverter::Finish() {
  if (FBadFileCreator) {
    FBadFileCreator->Finish();
    FBadFileCreator->SetOnSaveError(nullptr);
  }
  if (FDataWriter) {
    FDataWriter->SetErrorAllowance(nullptr);
    FDataWriter->SetNoticeOutput(nullptr);
    FDataWriter->SetWaitCheck(nullptr);
  }
  if (FDataReader) FDataReader->Close();
}
