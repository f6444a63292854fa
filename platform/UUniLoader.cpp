/*
 * Encodes rows into one text buffer and hands it to the connection's driver as a load request.
 * SetColumns comes first, since it sizes the row slots that the Put methods fill and that EndRow
 * encodes and resets. Load sends the buffer and empties it, TakeRows gives it away, and LoadFrom
 * bypasses it, leaving collected rows in place.
 */
#include "UUniLoader.h"

#include <memory>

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

void TUniLoader::SetTargets(std::vector<std::string> targets, std::string set) {
  // The count is checked against the columns known now, so SetColumns must run before this.
  if (!targets.empty() && targets.size() != FColumns.size())
    throw Exception("The loader needs one target per column");
  FTargets = std::move(targets);
  FSetClause = std::move(set);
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
    // Null is written as an unescaped \N. A text made of those two characters has its backslash
    // doubled below, so the two stay distinct.
    if (!FSet[c]) {
      FData += "\\N";
      continue;
    }
    // Tabs and newlines separate columns and rows, so inside a value they are escaped: the value
    // a, tab, b followed by a null gives a\tb, a real tab, \N and a real newline.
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
    // Without this reset, a column not set in the next row would repeat this row's value instead
    // of being null.
    FSet[c] = false;
  }
  FData.push_back('\n');
  ++FPending;
}

TUniLoadRequest TUniLoader::Request() const {
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  TUniDriverConnection& driver = FConnection->Driver();
  TUniLoadRequest r;
  r.Table = FTableName;
  if (!FTargets.empty()) {
    r.Columns = FTargets;
    r.Set = FSetClause;
  } else {
    for (const std::string& c : FColumns) r.Columns.push_back(driver.QuoteIdentifier(c));
  }
  return r;
}

int64_t TUniLoader::Load() {
  FLastResult = TUniLoadResult();
  if (FPending == 0) return 0;
  // Declared before Request(), which may connect and raise, so the rows are dropped on every way
  // out from here on.
  struct TClear {
    TUniLoader& L;
    ~TClear() {
      L.FData.clear();
      L.FPending = 0;
    }
  } clear{*this};
  TUniLoadRequest r = Request();
  r.Data = FData;
  r.RowCount = FPending;
  FLastResult = FConnection->Driver().Load(r);
  return FLastResult.Rows;
}

int64_t TUniLoader::LoadFrom(const std::function<size_t(char*, size_t)>& source) {
  FLastResult = TUniLoadResult();
  TUniLoadRequest r = Request();
  r.Source = source;
  FLastResult = FConnection->Driver().Load(r);
  return FLastResult.Rows;
}

void TUniLoader::TakeRows(std::string& data) {
  // Cleared before the swap, so the loader continues with an empty buffer that can reuse the
  // caller's old allocation.
  data.clear();
  data.swap(FData);
  FPending = 0;
}
