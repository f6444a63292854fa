// Which record of the source each row a writer numbers is, so that what the
// writer reports about a row names the record as the user counts it.
//
// A writer numbers the rows handed to its Write from 0, counting again from 0
// after BeforeWork and after each FlushBatch. Records that never reach the
// writer (read or value errors, a row window) shift the two apart; only
// those shifts are kept, so a long source costs nothing per row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class TRowNumbers {
public:
  // The writer counts from 0 again (BeforeWork, FlushBatch).
  void WriterRestarted() {
    FHanded = 0;
    FShifts.clear();
  }
  // A new item of the source: its records count from 1 again, the writer's
  // rows go on.
  void ItemStarted() { FShifts.clear(); }
  // The writer is handed its next row, which is record (1 for the first) of
  // the item.
  void Handed(int64_t record) {
    if (FShifts.empty() || record - FShifts.back().second != FHanded - FShifts.back().first)
      FShifts.emplace_back(FHanded, record);
    ++FHanded;
  }
  // The record of the item that the writer's row is; row + 1 for a row not
  // handed in this item.
  int64_t Record(int64_t row) const {
    auto it = std::upper_bound(FShifts.begin(), FShifts.end(), row,
                               [](int64_t r, const std::pair<int64_t, int64_t>& s) { return r < s.first; });
    if (it == FShifts.begin()) return row + 1;
    --it;
    return it->second + (row - it->first);
  }

private:
  int64_t FHanded = 0;
  // (writer's row, record) where the two stop going in step.
  std::vector<std::pair<int64_t, int64_t>> FShifts;
};
