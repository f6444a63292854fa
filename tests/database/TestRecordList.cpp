#include <gtest/gtest.h>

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
