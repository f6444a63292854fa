// Which record of the source a writer's row is.
#include <gtest/gtest.h>

#include "URowNumbers.h"

TEST(RowNumbers, RowsAreNamedByTheirRecordsAcrossGapsItemsAndRestarts) {
  TRowNumbers n;
  n.WriterRestarted();
  n.ItemStarted();
  for (int64_t record : {1, 2, 5, 6, 9}) n.Handed(record);  // 3, 4, 7 and 8 never reached the writer
  const int64_t expected[] = {1, 2, 5, 6, 9};
  for (int64_t row = 0; row < 5; ++row) EXPECT_EQ(n.Record(row), expected[row]) << row;
  // The next item: its records count from 1, the writer's rows go on.
  n.ItemStarted();
  n.Handed(1);
  n.Handed(3);
  EXPECT_EQ(n.Record(5), 1);
  EXPECT_EQ(n.Record(6), 3);
  // The writer counts from 0 again after a flush.
  n.WriterRestarted();
  n.Handed(4);
  EXPECT_EQ(n.Record(0), 4);
  EXPECT_EQ(TRowNumbers().Record(7), 8);  // nothing handed: the row's own place
}
