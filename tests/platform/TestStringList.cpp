/*
 * Pins down how TStringList looks up name=value lines, splits and joins text, and reports a bad
 * index.
 */
#include <gtest/gtest.h>

#include "UStringList.h"
#include "USysUtils.h"

TEST(StringList, NameValuePairsIgnoreLetterCase) {
  TStringList list;
  list.SetValue("Birth", "yyyy-mm-dd");
  list.SetValue("NAME", "x=y");
  list.Add("plain");
  EXPECT_EQ(list.Values("birth"), "yyyy-mm-dd");
  EXPECT_EQ(list.Values("name"), "x=y");  // only the first "=" separates
  EXPECT_EQ(list.IndexOfName("Name"), 1);
  EXPECT_EQ(list.IndexOfName("plain"), -1);  // a line without "=" has no name
  EXPECT_EQ(list.Names(2), "");
  list.SetValue("birth", "dd/mm/yyyy");  // replaces in place under the new spelling
  EXPECT_EQ(list[0], "birth=dd/mm/yyyy");
  EXPECT_EQ(list.Count(), 3);
  list.SetValue("BIRTH", "");  // the empty value removes the pair
  EXPECT_EQ(list.Count(), 2);
  // Removing the pair moved "plain" from index 2 to 1.
  EXPECT_EQ(list.IndexOf("PLAIN"), 1);
  // The switch governs names as well: the remaining line is spelled "NAME", so "name" no longer
  // finds it.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("PLAIN"), -1);
  EXPECT_EQ(list.Values("name"), "");
}

TEST(StringList, TextSplitsEveryLineEndAndJoinsWithCrLf) {
  TStringList list;
  list.SetText("a\r\nb\rc\n\nd");
  EXPECT_EQ(list.Join("|"), "a|b|c||d");
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\n\r\nd\r\n");
  list.SetDelimitedText("1||3|", '|');
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "");
  // Empty text gives no items, not one empty item, although the trailing delimiter above does add
  // one.
  list.SetDelimitedText("", '|');
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexErrorsRaise) {
  TStringList list{"a"};
  EXPECT_THROW(list[1], Exception);
  EXPECT_THROW(list.Delete(-1), Exception);
  // EXPECT_THROW can't see the message, so this catches by hand; the number in it is the index
  // asked for.
  try {
    (void)list[5];
    ADD_FAILURE() << "no index error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}
