#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "UStringList.h"
#include "UTextUtils.h"

namespace {
std::vector<std::string> Split(const std::string& text, char sep) {
  TStringList list{"stale"};
  SplitText(text, sep, list);
  return list.Items();
}
}  // namespace

TEST(TextUtils, SplitText) {
  using V = std::vector<std::string>;
  const struct { const char* text; char sep; V expected; } cases[] = {
      {"  a|b  ", '|', V{"a", "b"}},          // the whole text is trimmed first
      {"a | b", '|', V{"a ", " b"}},          // pieces are not
      {"", ',', V{""}},
      {"\t\r\n", ',', V{""}},                 // control characters trim too
      {"a,,b", ',', V{"a", "", "b"}},
      {"a,", ',', V{"a", ""}},
      {",a", ',', V{"", "a"}},
      {"abc", ',', V{"abc"}},
      {" a , ", ',', V{"a ", ""}},            // trailing blank trimmed before splitting
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.sep), c.expected) << "[" << c.text << "]";
}

TEST(TextUtils, DequoteText) {
  const struct { const char* text; char quote; const char* expected; } cases[] = {
      {"'ab'", '\'', "ab"},
      {"'a''b'", '\'', "a'b"},
      {"ab'", '\'', "ab"},
      {"'ab", '\'', "ab"},
      {"'ab' cd", '\'', "ab"},
      {"ab", '\'', "ab"},
      {"", '\'', ""},
      {"'", '\'', ""},
      {"''", '\'', ""},
      {"\"\"\"\"", '"', "\""},      // four double quotes: one doubled quote inside
      {"\"\"", '"', ""},
      {"'''a'", '\'', "a"},         // 'a after undoubling, then the stray leading quote goes
      {"'a''", '\'', "a"},          // no closing quote: a' undoubled, then the stray trailing quote goes
      {"a'b", '\'', "a'b"},         // inner quote of an unquoted text stays
      {"\"x\"", '\'', "\"x\""},     // other quote characters are plain text
      {"''''''", '\'', ""},         // undoubled to two quotes, which mean empty
  };
  for (const auto& c : cases)
    EXPECT_EQ(DequoteText(c.text, c.quote), c.expected) << "[" << c.text << "] with " << c.quote;
}

TEST(TextUtils, SearchHelpers) {
  EXPECT_EQ(CountOccurrences("aa", "aaaaa"), 2);  // non-overlapping
  EXPECT_EQ(CountOccurrences("ab", "xabyabz"), 2);
  EXPECT_EQ(CountOccurrences("", "abc"), 0);
  EXPECT_EQ(CountOccurrences("A", "aaa"), 0);  // letter case counts

  EXPECT_TRUE(ContainsText("Hello", "ell"));
  EXPECT_FALSE(ContainsText("Hello", "ELL"));
  EXPECT_FALSE(ContainsText("Hello", ""));
  EXPECT_FALSE(ContainsText("", ""));

  const struct { const char* text; const char* marker; const char* after; const char* before; } cases[] = {
      {"abc", "x", "", ""},
      {"a=b=c", "=", "b=c", "a"},  // first occurrence only
      {"abc", "", "", ""},
      {"key:=value", ":=", "value", "key"},
      {"=x", "=", "x", ""},
      {"Abc", "a", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextAfter(c.text, c.marker), c.after) << c.text << " / " << c.marker;
    EXPECT_EQ(TextBefore(c.text, c.marker), c.before) << c.text << " / " << c.marker;
  }

  EXPECT_EQ(TextBetween("f(x)", "(", ")"), "x");
  EXPECT_EQ(TextBetween("f(x", "(", ")"), "");
  EXPECT_EQ(TextBetween(")f(x)", "(", ")"), "x");  // end marker searched behind the start marker
  EXPECT_EQ(TextBetween("f(a)(b)", "(", ")"), "a");
  EXPECT_EQ(TextBetween("fx)", "(", ")"), "");
}

TEST(TextUtils, CuttingAndPadding) {
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(PadLeft("", 2, ' '), "  ");
  EXPECT_EQ(PadLeft("ab", -1, '0'), "ab");

  EXPECT_EQ(ReplaceLineBreaks("a\r\nb\rc\nd"), "a  b c d");

  const struct { const char* text; int64_t count; const char* right; const char* dropped; } cases[] = {
      {"abcdef", 2, "ef", "abcd"}, {"abc", 3, "abc", ""}, {"abc", 5, "abc", ""},
      {"abc", 0, "", "abc"},       {"abc", -1, "", "abc"}, {"", 1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RightText(c.text, c.count), c.right) << c.text << " " << c.count;
    EXPECT_EQ(DropRight(c.text, c.count), c.dropped) << c.text << " " << c.count;
  }

  EXPECT_EQ(RemoveTrailingChar("/data/in/", '/'), "/data/in");
  EXPECT_EQ(RemoveTrailingChar("/data/in//", '/'), "/data/in/");  // at most one goes
  EXPECT_EQ(RemoveTrailingChar("/data/in", '/'), "/data/in");
  EXPECT_EQ(RemoveTrailingChar("", '/'), "");
}

TEST(TextUtils, ShortenMiddle) {
  const std::string twenty = "abcdefghijklmnopqrst";
  EXPECT_EQ(ShortenMiddle(twenty, 20, 5, 5), twenty);
  const std::string shortened = ShortenMiddle(twenty, 19, 5, 5);
  EXPECT_EQ(shortened, "abcde   ......   pqrst");
  EXPECT_EQ(shortened.size(), 22u);
  // Head and tail never split a UTF-8 character: "é" is two bytes.
  EXPECT_EQ(ShortenMiddle("ab\xC3\xA9" "cdefgh\xC3\xA9", 5, 3, 1), "ab   ......   ");
  EXPECT_EQ(ShortenMiddle("ab\xC3\xA9" "cdefgh\xC3\xA9", 5, 4, 2), "ab\xC3\xA9   ......   \xC3\xA9");
}

TEST(TextUtils, HexText) {
  EXPECT_EQ(ByteToHex(0x00), "00");
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xF1), "F1");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  EXPECT_EQ(TextToHex(std::string_view("\x01\xAB\x7F\x00z", 5)), "01AB7F007A");
  EXPECT_EQ(TextToHex(std::string_view()), "");
  const std::vector<uint8_t> bytes{0xDE, 0xAD, 0xBE, 0xEF};
  EXPECT_EQ(TextToHex(bytes), "DEADBEEF");
}

TEST(TextUtils, MaskUrlPassword) {
  const struct {
    const char* Url;
    const char* Shown;
  } cases[] = {
      {"http://user:secret@host/data.csv", "http://user:***@host/data.csv"},
      {"https://user:s3cr%40t@host:8443/a/b?x=1", "https://user:***@host:8443/a/b?x=1"},
      {"http://user:p@ss@host/x", "http://user:***@host/x"},
      {"http://user:@host/x", "http://user:***@host/x"},
      {"user:secret@host/x.csv", "user:***@host/x.csv"},
      {"http://user@host/x", "http://user@host/x"},
      {"http://host:8080/x?mail=a:b@c", "http://host:8080/x?mail=a:b@c"},
      {"http://host/a:b@c", "http://host/a:b@c"},
      // Unescaped "#", "?" and "/" in the password, with and without a path.
      {"http://u:se#cret@host:81/x.csv", "http://u:***@host:81/x.csv"},
      {"http://u:se?cret@host", "http://u:***@host"},
      {"http://u:se/cr@et@host/x", "http://u:***@host/x"},
      {"http://u:4242/secret@host", "http://u:***@host"},
      {"HTTP://u:secret@host#x", "HTTP://u:***@host#x"},
      {"http://u:secret@host:8080", "http://u:***@host:8080"},
      {"http://[::1]:8080/x?mail=a@b", "http://[::1]:8080/x?mail=a@b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskUrlPassword(c.Url), c.Shown) << c.Url;
  EXPECT_TRUE(SplitUrl("http://u:se#cret@host/x").UserInfoUnescaped);
  EXPECT_FALSE(SplitUrl("http://u:4242/secret@host/x").UserInfoUnescaped);  // a URL, though not the one meant
  EXPECT_FALSE(SplitUrl("http://u:s%23cret@host/x").UserInfoUnescaped);
}
