#include <gtest/gtest.h>

#include <string>

#include "UTextEncoding.h"

TEST(TextEncoding, StrictUtf8) {
  struct {
    std::string Bytes;
    bool Valid;
  } cases[] = {
      {"", true},
      {"plain ascii text longer than sixteen bytes", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true},
      {std::string("a\0b", 3), true},
      {"\xE9", false},                      // Windows-1252 e-acute
      {"abcdefghijklmnopq\x80", false},      // lone continuation after a long ASCII run
      {"\xC0\xAF", false},                   // overlong
      {"\xE0\x80\xAF", false},               // overlong
      {"\xF0\x80\x80\xAF", false},           // overlong
      {"\xED\xA0\x80", false},               // encoded surrogate
      {"\xF4\x90\x80\x80", false},           // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE2\x82", false},                   // cut at the end
      {"\xE2\x82x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.Bytes.data(), c.Bytes.size()), c.Valid) << c.Bytes;
}

TEST(TextEncoding, IncompleteTail) {
  struct {
    std::string Bytes;
    size_t Tail;
  } cases[] = {{"abc", 0},         {"ab\xC3", 1},          {"a\xE2\x82", 2},    {"\xF0\x9F\x98", 3},
               {"\xF0\x9F\x98\x80", 0}, {"a\xC3\xA9", 0}, {"\x80\x80\x80\x80", 0}};
  for (const auto& c : cases) EXPECT_EQ(Utf8IncompleteTail(c.Bytes.data(), c.Bytes.size()), c.Tail) << c.Bytes;
}

TEST(TextEncoding, AnsiAndUtf16ToUtf8) {
  std::string out;
  std::string ansi = "a\x80\x81\x9F\xA0\xFF";
  AppendAnsiAsUtf8(out, ansi.data(), ansi.size());
  EXPECT_EQ(out, "a\xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF");

  out = "x";
  std::string le("A\0\xE9\0\x3D\xD8\x00\xDE", 8);  // A, e-acute, U+1F600
  AppendUtf16AsUtf8(out, le.data(), le.size(), false);
  EXPECT_EQ(out, "xA\xC3\xA9\xF0\x9F\x98\x80");

  out.clear();
  std::string be("\xD8\x3D\0A\xDE\x00", 6);  // high surrogate without its pair, then a lone low one
  AppendUtf16AsUtf8(out, be.data(), be.size(), true);
  EXPECT_EQ(out, "\xEF\xBF\xBD" "A\xEF\xBF\xBD");

  out.clear();
  AppendUtf16AsUtf8(out, "A\0B", 3, false);  // an odd trailing byte
  EXPECT_EQ(out, "A\xEF\xBF\xBD");
}
