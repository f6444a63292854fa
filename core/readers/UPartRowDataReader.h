// The row window: skips the records before FirstRow of the inner reader and
// then delivers at most RowCount records.
//
// The window stops by itself after RowCount records, whether or not the
// inner reader knows its total: an inner count that is unknown (-1) or only
// estimated must not let a window run to the end of the source. It also
// positions itself at FirstRow before the first record when nobody called
// GotoIndex (the run engine calls GotoIndex (0) only for a known count).
#pragma once

#include "UFilterDataReader.h"

class TPartRowDataReader : public TFilterDataReader {
public:
  // firstRow is the 1-based number of the first inner record to deliver
  // (values below 1 count as 1); rowCount the most records to deliver.
  TPartRowDataReader(TDataReader& innerReader, int64_t firstRow, int64_t rowCount);

  int64_t FirstRow() const { return FFirstRow; }
  int64_t RowCount() const { return FRowCount; }

  // The inner count - FirstRow + 1, capped at RowCount, 0 when negative; -1
  // (unknown) when the inner count is unknown.
  int64_t GetRecordCount() override;
  bool IsRecordCountEstimated() override { return FInnerReader->IsRecordCountEstimated(); }
  // The inner index - FirstRow + 1.
  int64_t GetRecordIndex() override;

  void Open() override;
  // Inner GotoIndex (FirstRow + i - 1).
  void GotoIndex(int64_t i) override;
  // False once RowCount records have been delivered.
  bool HasNext() override;
  void Next() override;

private:
  void EnsurePositioned();

  int64_t FFirstRow;
  int64_t FRowCount;
  int64_t FDelivered = 0;  // window records consumed, including those skipped by GotoIndex
  bool FPositioned = false;
};
