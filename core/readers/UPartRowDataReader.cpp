/*
 * Maps a window of records onto the inner reader by shifting indexes and counting deliveries in
 * FDelivered. Open clears the position, and the first HasNext or Next then moves to the start of
 * the window unless GotoIndex has already positioned it.
 */
#include "UPartRowDataReader.h"

#include <algorithm>

TPartRowDataReader::TPartRowDataReader(TDataReader& innerReader, int64_t firstRow, int64_t rowCount)
    : TFilterDataReader(innerReader), FFirstRow(std::max<int64_t>(firstRow, 1)), FRowCount(rowCount) {}

int64_t TPartRowDataReader::GetRecordCount() {
  const int64_t inner = FInnerReader->GetRecordCount();
  if (inner < 0) return -1;
  // With 10 inner records, FFirstRow 4 and FRowCount 5, the smaller of 7 and 5 gives 5; with
  // FFirstRow 12 the difference is -1 and becomes 0.
  return std::max<int64_t>(std::min(inner - FFirstRow + 1, FRowCount), 0);
}

int64_t TPartRowDataReader::GetRecordIndex() { return FInnerReader->GetRecordIndex() - FFirstRow + 1; }

void TPartRowDataReader::Open() {
  FPositioned = false;
  FDelivered = 0;
  FInnerReader->Open();
}

void TPartRowDataReader::GotoIndex(int64_t i) {
  FInnerReader->GotoIndex(FFirstRow + i - 1);
  // Skipped records count as delivered, so the window still ends at the same inner record.
  FDelivered = i;
  FPositioned = true;
}

void TPartRowDataReader::EnsurePositioned() {
  if (!FPositioned) GotoIndex(0);
}

bool TPartRowDataReader::HasNext() {
  EnsurePositioned();
  return FDelivered < FRowCount && FInnerReader->HasNext();
}

void TPartRowDataReader::Next() {
  EnsurePositioned();
  FInnerReader->Next();
  ++FDelivered;
}
