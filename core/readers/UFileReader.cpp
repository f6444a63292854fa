/*
 * Holds the state shared by data-file readers. SetFileName checks the file and stores its name,
 * its line count and the text of the file-name column, which the column methods then present
 * behind the real columns. Changing the name or the extension option rebuilds that text, so
 * GetValue can hand out a view of a stored string.
 */
#include "UFileReader.h"

#include "ConvertFileUtils.h"
#include "UDebugHelper.h"
#include "UFileLineCountCache.h"
#include "ULog.h"
#include "UPaths.h"
#include "UReadOnlyFile.h"
#include "USysUtils.h"

void TFileReader::SetFileName(const std::string& name) {
  if (!FileExists(name)) throw Exception("Can not find file: " + name);
  if (TReadOnlyFile(name).Size() == 0) throw Exception("The file is empty: " + name);
  // The count is fetched before any field is assigned, so an exception up to here leaves the
  // previous file in place.
  TCountLineResult count;
  if (NeedsLineCount()) count = FileLineCountCache().GetLineCount(name);
  FFileName = name;
  FLineCount = count.Count;
  FLineCountEstimated = count.Estimated;
  UpdateFileNameValue();
}

void TFileReader::SetFileNameAsColumn(bool value) { FFileNameAsColumn = value; }

void TFileReader::SetFileNameWithoutExt(bool value) {
  FFileNameWithoutExt = value;
  UpdateFileNameValue();
}

void TFileReader::UpdateFileNameValue() {
  FFileNameValue = FFileNameWithoutExt ? ::GetFileNameWithoutExt(FFileName) : ExtractFileName(FFileName);
}

void TFileReader::LogFileInfo() {
  if (TDebugHelper::IsItemLogged(FFileName)) return;
  TLogger* log = TLog::GetLogger("Global");
  log->Debug(FFileName);
  log->Debug(FormatFileSize(FFileName));
  if (NeedsLineCount()) log->Debug(IntToStr(FLineCount) + " lines");
  if (LogsFilePreview()) log->Debug(GetFilePreviewText(FFileName, FLineCount));
  TDebugHelper::AddLoggedItem(FFileName);
}

std::string TFileReader::GetFieldName(int i) {
  // This test comes first because the index of the file-name column equals FColumnNames.Count(),
  // one past the last item of the list.
  if (IsFileNameColumn(i)) return "FileName";
  return FColumnNames[i];
}

std::string_view TFileReader::GetValue(int i) {
  if (IsFileNameColumn(i)) return FFileNameValue;
  return GetColumnValue(i);
}

int TFileReader::GetColumnCount() { return FColumnNames.Count() + (FFileNameAsColumn ? 1 : 0); }

std::string TFileReader::GetDescription() { return "From File: " + FFileName; }

std::string TFileReader::GetBadFileName() {
  std::string ext = ExtractFileExt(FFileName);
  // For example, a.txt gives a_bad.csv and a.csv gives a_bad.txt.
  std::string badExt = (ext == ".txt" || ext == ".xls" || ext == ".xlsx") ? ".csv" : ".txt";
  return ExtractFilePath(FFileName) + RemoveFileExt(ExtractFileName(FFileName)) + "_bad" + badExt;
}
