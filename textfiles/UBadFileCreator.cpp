#include "UBadFileCreator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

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

void AppendBytes(const std::string& fileName, const std::string& text) {
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (!f) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  const bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) throw Exception("Cannot write file \"" + fileName + "\".");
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

void TBadFileCreator::WriteBadRow() {
  try {
    EnsureOpen();
    FWriter->NewRow();
    for (int i = 0; i < FColumnCount; ++i) FWriter->SetValue(i, FReader->GetValue(i));
    FWriter->Write();
    FHasBadRows = true;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::AppendText(const std::string& text) {
  try {
    EnsureOpen();
    if (!FOpened) return;
    FWriter->AfterWork();
    AppendBytes(FBadFileName, text);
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
