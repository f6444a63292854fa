// What every data-file reader shares: the file checks, the line count (from
// the program-wide cache), the optional extra last column holding the file
// name, the description and the name of the rejected-rows file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "UDataReader.h"
#include "UStringList.h"

class TFileReader : public TDataReader {
public:
  // Raises "Can not find file: " + name or "The file is empty: " + name and
  // then leaves the reader as it was; otherwise keeps the name and takes the
  // line count from the cache.
  virtual void SetFileName(const std::string& name);
  const std::string& GetFileName() const { return FFileName; }

  // One extra last column "FileName" holding the file name without folder,
  // and also without extension when FileNameWithoutExt.
  void SetFileNameAsColumn(bool value);
  void SetFileNameWithoutExt(bool value);
  bool GetFileNameAsColumn() const { return FFileNameAsColumn; }
  bool GetFileNameWithoutExt() const { return FFileNameWithoutExt; }

  int64_t GetLineCount() const { return FLineCount; }
  bool GetLineCountEstimated() const { return FLineCountEstimated; }
  const TStringList& GetColumnNames() const { return FColumnNames; }

  // The first description of the file in a run writes a preview of it.
  virtual bool LogsFilePreview() { return true; }
  virtual bool NeedsLineCount() { return true; }
  // Value i of the current record, not counting the file-name column.
  virtual std::string_view GetColumnValue(int i) = 0;
  // Describes the file once per run on "Global" (debug level).
  void LogFileInfo();

  std::string GetFieldName(int i) override;
  std::string_view GetValue(int i) override;
  int GetColumnCount() override;
  std::string GetDescription() override;
  // The data file's path without extension + "_bad" + ".csv" for the
  // extensions ".txt", ".xls" and ".xlsx" (exactly), ".txt" for any other.
  std::string GetBadFileName() override;

protected:
  bool IsFileNameColumn(int i) const { return FFileNameAsColumn && i == FColumnNames.Count(); }

  bool FFileNameAsColumn = false;
  bool FFileNameWithoutExt = false;
  bool FLineCountEstimated = false;
  int64_t FLineCount = 0;
  std::string FFileName;
  TStringList FColumnNames;

private:
  void UpdateFileNameValue();
  std::string FFileNameValue;
};
