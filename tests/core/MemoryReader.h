// A reader over rows held in memory, for tests of the reader contract and of
// the readers that wrap another reader.
#pragma once

#include <string>
#include <vector>

#include "UDataReader.h"

class TMemoryReader : public TDataReader {
public:
  TMemoryReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows)
      : FNames(std::move(names)), FRows(std::move(rows)) {}

  // What the reader reports as its count (the real count unless set).
  int64_t ReportedCount = -2;
  bool Estimated = false;
  int OpenCount = 0;
  int64_t LastGotoIndex = -1;

  void Open() override {
    ++OpenCount;
    FPos = 0;
    FRecordIndex = 0;
  }
  void Close() override {}
  void GotoIndex(int64_t i) override {
    LastGotoIndex = i;
    FPos = i;
    FRecordIndex = i;
  }
  bool HasNext() override { return FPos < static_cast<int64_t>(FRows.size()); }
  void Next() override {
    FCurrent = FRows.at(FPos++);
    ++FRecordIndex;
  }
  std::string GetFieldName(int i) override { return FNames.at(i); }
  std::string_view GetValue(int i) override { return FCurrent.at(i); }
  int64_t GetRecordCount() override {
    return ReportedCount == -2 ? static_cast<int64_t>(FRows.size()) : ReportedCount;
  }
  int GetColumnCount() override { return static_cast<int>(FNames.size()); }
  bool IsRecordCountEstimated() override { return Estimated; }
  std::string GetDescription() override { return "From Memory: " + std::to_string(FRows.size()) + " rows"; }
  std::string GetBadFileName() override { return "memory_bad.csv"; }

private:
  std::vector<std::string> FNames;
  std::vector<std::vector<std::string>> FRows;
  std::vector<std::string> FCurrent;
  int64_t FPos = 0;
};

// Rows "r1c0", "r1c1", ... numbered from 1.
inline std::vector<std::vector<std::string>> NumberedRows(int rows, int columns) {
  std::vector<std::vector<std::string>> out(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) out[r].push_back("r" + std::to_string(r + 1) + "c" + std::to_string(c));
  return out;
}
