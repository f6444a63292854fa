/*
 * Turns a list of column numbers kept as text into an integer map and sends each field request
 * through it to the inner reader. With the items 2, -1 and 0, column 0 reads inner column 2,
 * column 1 is empty and column 2 reads inner column 0.
 */
#include "UPartColumnDataReader.h"

#include <limits>

#include "USysUtils.h"

TPartColumnDataReader::TPartColumnDataReader(TDataReader& innerReader, const TStringList& columnIndexes)
    : TFilterDataReader(innerReader), FColumnIndexes(&columnIndexes) {
  BuildColumnMap();
}

void TPartColumnDataReader::BuildColumnMap() {
  FColumnMap.clear();
  FColumnMap.reserve(FColumnIndexes->Count());
  for (const std::string& item : *FColumnIndexes) {
    int64_t v = 0;
    // The range is checked before the cast to int, which would otherwise turn a larger number into
    // a different column.
    if (!TryStrToInt64(item, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw Exception("'" + item + "' is not a valid integer value");
    FColumnMap.push_back(static_cast<int>(v));
  }
}

void TPartColumnDataReader::Open() {
  // Building the map first lets a bad item raise before the inner reader is opened.
  BuildColumnMap();
  FInnerReader->Open();
}

int TPartColumnDataReader::MappedColumn(int i) const {
  if (i < 0 || i >= static_cast<int>(FColumnMap.size()))
    throw Exception("List index out of bounds (" + std::to_string(i) + ")");
  return FColumnMap[i];
}

std::string TPartColumnDataReader::GetFieldName(int i) {
  const int c = MappedColumn(i);
  return c == -1 ? std::string() : FInnerReader->GetFieldName(c);
}

std::string_view TPartColumnDataReader::GetValue(int i) {
  const int c = MappedColumn(i);
  return c == -1 ? std::string_view() : FInnerReader->GetValue(c);
}

std::string_view TPartColumnDataReader::FilteredValue(int i) {
  const int c = MappedColumn(i);
  return c == -1 ? std::string_view() : FInnerReader->FilteredValue(c);
}
