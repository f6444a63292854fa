#include <gtest/gtest.h>

#include <string>

#include "URecordList.h"
#include "USysUtils.h"

TEST(RecordList, RecordsAreReusedAndChecked) {
  TRecordList l;
  l.SetFieldCount(3);
  EXPECT_EQ(l.RecordCount(), 0);
  try {
    l.SetValue(0, "x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TRecordList RecordIndex out of range");
  }
  l.NewRecord();
  l.SetValue(0, "a");
  l.SetValue(2, "c");
  try {
    l.SetValue(3, "x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TRecordList FieldIndex out of range");
  }
  EXPECT_EQ(l.GetRecordText(0), "a_|_^__|_^_c");
  // A reused record starts empty; a dropped one is gone.
  l.Clear();
  l.NewRecord();
  EXPECT_EQ(l.GetRecordText(0), "_|_^__|_^_");
  l.SetValue(1, "b");
  l.NewRecord();
  l.SetValue(1, "dropped");
  l.DropRecord();
  EXPECT_EQ(l.RecordCount(), 1);
  EXPECT_THROW(l.GetValue(1, 0), Exception);
  EXPECT_EQ(l.GetValue(0, 1), "b");
}

TEST(RecordList, TextsAreCountedByWhatTheyHoldAndLargeOnesAreGivenBackOnceCleared) {
  TRecordList l;
  l.SetFieldCount(2);
  const std::string big(100000, 'x'), small(100, 's');
  l.NewRecord();
  l.SetValue(0, big);
  l.SetValue(1, small);
  const int64_t held = l.HeldTextBytes();
  EXPECT_GE(held, 100000 + 100);
  // Records in use keep their texts.
  EXPECT_EQ(l.ReleaseTexts(0), 0);
  EXPECT_EQ(l.GetValue(0, 0), big);
  // Emptied and reused records keep the memory for the next values.
  l.Clear();
  l.NewRecord();
  l.SetValue(0, "y");
  EXPECT_EQ(l.HeldTextBytes(), held);
  l.Clear();
  EXPECT_GE(l.ReleaseTexts(256), 100000);
  EXPECT_GT(l.HeldTextBytes(), 0);  // the small text stays for reuse
  EXPECT_GT(l.ReleaseTexts(0), 0);
  EXPECT_EQ(l.HeldTextBytes(), 0);
}
