// A parameter's array positions count what their texts hold, keep it for
// reuse, and give back the texts that grew large on request.
#include <gtest/gtest.h>

#include <string>

#include "UUniParam.h"

TEST(UniParam, TextsAreCountedByWhatTheyHoldAndLargeOnesAreGivenBack) {
  TUniParam p("p");
  p.SetValueCount(4);
  EXPECT_EQ(p.HeldTextBytes(), 0);
  const std::string big(100000, 'x'), small(100, 's');
  p.SetString(0, big);
  p.SetString(1, small);
  p.SetBytes(2, "short");  // kept inside the string object
  const int64_t held = p.HeldTextBytes();
  EXPECT_GE(held, 100000 + 100);
  EXPECT_EQ(p.HeldTextBytes(0, 1) + p.HeldTextBytes(1, 3), held);
  // A shorter value, or null, keeps the memory: still held.
  p.SetString(0, "y");
  p.SetNull(1);
  EXPECT_EQ(p.HeldTextBytes(), held);
  // Texts over 256 bytes give it back and become null; smaller ones stay
  // for reuse, and so do other positions' values.
  p.SetString(0, big);
  p.SetString(1, small);
  const int64_t bigHeld = p.HeldTextBytes(0, 1);
  EXPECT_GE(bigHeld, 100000);
  EXPECT_EQ(p.ReleaseTexts(0, 4, 256), bigHeld);
  EXPECT_TRUE(p.IsNull(0));
  EXPECT_EQ(p.HeldTextBytes(0, 1), 0);
  EXPECT_EQ(p.Text(1), small);
  EXPECT_EQ(p.Text(2), "short");
  EXPECT_EQ(p.HeldTextBytes(), p.HeldTextBytes(1, 1));
  EXPECT_GT(p.ReleaseTexts(0, 4, 0), 0);
  EXPECT_EQ(p.HeldTextBytes(), 0);
  // A copy counts what its own texts hold.
  p.SetString(3, big);
  p.SetString(3, "z");
  const TUniParam copy(p);
  EXPECT_EQ(copy.HeldTextBytes(), 0);
  EXPECT_EQ(copy.Text(3), "z");
  EXPECT_THROW(p.ReleaseTexts(2, 3, 0), std::exception);
}
