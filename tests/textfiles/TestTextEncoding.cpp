#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.Bytes.data(), c.Bytes.size()), c.Valid) << c.Bytes;
    // Every invalid text has an error the finder points at; a valid one none.
    std::vector<size_t> errors;
    FindUtf8Errors(c.Bytes.data(), c.Bytes.size(), 0, errors);
    EXPECT_EQ(errors.empty(), c.Valid) << c.Bytes;
  }
}

TEST(TextEncoding, Utf8ErrorsAndSignsOfUtf8) {
  struct {
    std::string Bytes;
    std::vector<size_t> Errors;  // offsets, plus the base 100
    bool MultiByte;
  } cases[] = {
      {"plain", {}, false},
      {"caf\xC3\xA9", {}, true},
      {"caf\xE9 ok", {103}, false},                         // Windows-1252 only
      {"\xE9t\xC3\xA9", {100}, true},                       // one bad byte, one good character
      {"ab\xE2\x82", {102, 103}, false},                    // cut at the end
      {"\xE2\x82x \xC3\xA9", {100, 101}, true},
      {"0123456789abcdef\xFF", {116}, false},
  };
  for (const auto& c : cases) {
    std::vector<size_t> errors;
    EXPECT_EQ(FindUtf8Errors(c.Bytes.data(), c.Bytes.size(), 100, errors), c.MultiByte) << c.Bytes;
    EXPECT_EQ(errors, c.Errors) << c.Bytes;
    bool multiByte = !c.MultiByte;
    if (c.Errors.empty()) {
      ASSERT_TRUE(IsValidUtf8(c.Bytes.data(), c.Bytes.size(), &multiByte));
      EXPECT_EQ(multiByte, c.MultiByte) << c.Bytes;
    }
  }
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
  std::vector<size_t> errors;
  std::string le("A\0\xE9\0\x3D\xD8\x00\xDE", 8);  // A, e-acute, U+1F600
  AppendUtf16AsUtf8(out, le.data(), le.size(), false, errors);
  EXPECT_EQ(out, "xA\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(errors.empty());

  // What cannot be decoded is kept as it was, never replaced, and named.
  out = "x";
  std::string be("\xD8\x3D\0A\xDE\x00", 6);  // high surrogate without its pair, then a lone low one
  AppendUtf16AsUtf8(out, be.data(), be.size(), true, errors);
  EXPECT_EQ(out, "x\xED\xA0\xBD" "A\xED\xB8\x80");
  EXPECT_EQ(errors, (std::vector<size_t>{1, 5}));

  out.clear();
  errors.clear();
  AppendUtf16AsUtf8(out, "A\0B", 3, false, errors);  // an odd trailing byte
  EXPECT_EQ(out, "AB");
  EXPECT_EQ(errors, (std::vector<size_t>{1}));
}
