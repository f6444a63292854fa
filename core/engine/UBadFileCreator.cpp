#include "UBadFileCreator.h"

#include <set>

#include "ConvertFileUtils.h"
#include "UDataReader.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
std::set<std::string>& FilesOfThisRun() {
  static std::set<std::string> files;
  return files;
}

std::unique_ptr<TTxtWriter> NewWriter() {
  auto w = std::make_unique<TTxtWriter>();
  w->SetEncoding("UTF-8 + BOM");
  w->SetDelimiter(",");
  w->SetQuoteChar('"');
  return w;
}
}  // namespace

TBadFileCreator::TBadFileCreator() : FWriter(NewWriter()) {}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::BeginRun() { FilesOfThisRun().clear(); }

void TBadFileCreator::PrepareFromReader(TDataReader* reader) {
  FReader = reader;
  FBadFileName = reader->GetBadFileName();
  FColumnCount = reader->GetColumnCount();
  TStringList names;
  for (int i = 0; i < FColumnCount; ++i) names.Add(reader->GetFieldName(i));
  FWriter->SetWriteHeader(reader->GetHasHeader());
  FWriter->SetFieldNames(names);
  FWriter->SetSourceFieldNames(names);
}

void TBadFileCreator::EnsureOpen() {
  if (FOpened) {
    // After an appended batch text the file is continued, never replaced.
    if (!FWriter->IsOpen()) FWriter->OpenForAppend();
    return;
  }
  try {
    FHasBadRows = false;
    FBadFileName = GetAppDataDir() + ExtractFileName(FBadFileName);
    FWriter->SetFileName(FBadFileName);
    if (FilesOfThisRun().count(FBadFileName) && FileExists(FBadFileName)) {
      FWriter->OpenForAppend();
    } else {
      FWriter->BeforeWork();
      FilesOfThisRun().insert(FBadFileName);
      FCreatedFile = true;
    }
    FOpened = true;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("Create bad file error: ") + e.what());
  }
}

void TBadFileCreator::WriteBadRow(bool allValues) {
  try {
    EnsureOpen();
    if (allValues) {
      FWriter->WriteValues(FReader->GetRecordValueCount(), [this](int i) { return FReader->GetRecordValue(i); });
    } else {
      FWriter->NewRow();
      for (int i = 0; i < FColumnCount; ++i) FWriter->SetValue(i, FReader->GetValue(i));
      FWriter->Write();
    }
    FHasBadRows = true;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::AppendText(const std::string& text) {
  // A failed batch that named no rejected row leaves the file as it is.
  if (text.empty()) return;
  try {
    EnsureOpen();
    if (!FOpened) return;
    FWriter->AfterWork();
    AppendTextToFile(text, FBadFileName);
    FHasBadRows = true;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::Finish() {
  if (FOpened) {
    FOpened = false;
    try {
      FWriter->AfterWork();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("Close bad file error: ") + e.what());
    }
  }
  if (!FHasBadRows && FCreatedFile) {
    DeleteFile(FBadFileName);
    FilesOfThisRun().erase(FBadFileName);
  }
  FCreatedFile = false;
}
