// The column subset: column i of this reader is the inner column whose
// 0-based index is item i of ColumnIndexes, or an empty column for "-1".
#pragma once

#include <vector>

#include "UFilterDataReader.h"
#include "UStringList.h"

class TPartColumnDataReader : public TFilterDataReader {
public:
  // columnIndexes is not owned and must outlive the reader. Its items are
  // read when the reader is made and again at every Open; an item that is not
  // an integer raises the conversion error.
  TPartColumnDataReader(TDataReader& innerReader, const TStringList& columnIndexes);

  const TStringList& ColumnIndexes() const { return *FColumnIndexes; }

  void Open() override;
  // The inner operation on the mapped column; the empty text for -1.
  std::string GetFieldName(int i) override;
  std::string_view GetValue(int i) override;
  std::string_view FilteredValue(int i) override;
  // The number of items of ColumnIndexes.
  int GetColumnCount() override { return FColumnIndexes->Count(); }
  bool IsRecordCountEstimated() override { return FInnerReader->IsRecordCountEstimated(); }

private:
  void BuildColumnMap();
  int MappedColumn(int i) const;

  const TStringList* FColumnIndexes;
  std::vector<int> FColumnMap;
};
