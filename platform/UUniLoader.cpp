#include "UUniLoader.h"

#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniProvider.h"

void TUniLoader::SetColumns(const std::vector<std::string>& names) {
  FColumns = names;
  FValues.assign(names.size(), std::string());
  FSet.assign(names.size(), false);
  FData.clear();
  FPending = 0;
}

void TUniLoader::CheckColumn(int column) const {
  if (column < 0 || column >= ColumnCount())
    throw Exception("Loader column index " + IntToStr(column) + " out of range");
}

void TUniLoader::PutColumnData(int column, std::string_view value) {
  CheckColumn(column);
  FValues[static_cast<size_t>(column)].assign(value.data(), value.size());
  FSet[static_cast<size_t>(column)] = true;
}

void TUniLoader::PutNull(int column) {
  CheckColumn(column);
  FSet[static_cast<size_t>(column)] = false;
}

void TUniLoader::EndRow() {
  for (size_t c = 0; c < FColumns.size(); ++c) {
    if (c) FData.push_back('\t');
    if (!FSet[c]) {
      FData += "\\N";
      continue;
    }
    for (char ch : FValues[c]) {
      switch (ch) {
        case '\\': FData += "\\\\"; break;
        case '\t': FData += "\\t"; break;
        case '\n': FData += "\\n"; break;
        case '\r': FData += "\\r"; break;
        case '\0': FData += "\\0"; break;
        default: FData.push_back(ch);
      }
    }
    FSet[c] = false;
  }
  FData.push_back('\n');
  ++FPending;
}

int64_t TUniLoader::Load() {
  if (FPending == 0) return 0;
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  TUniDriverConnection& driver = FConnection->Driver();
  TUniLoadRequest r;
  r.Table = FTableName;
  for (const std::string& c : FColumns) r.Columns.push_back(driver.QuoteIdentifier(c));
  r.Data = FData;
  r.RowCount = FPending;
  int64_t n = driver.Load(r);
  FData.clear();
  FPending = 0;
  return n;
}
