#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BomDetection.h"
#include "TestSupport.h"
#include "UBlockTextReader.h"
#include "USysUtils.h"

namespace {

struct TLine {
  std::string Text;
  std::string Break;
  bool operator==(const TLine&) const = default;
};
using TLines = std::vector<TLine>;

std::ostream& operator<<(std::ostream& os, const TLine& l) {
  os << "[";
  for (char c : l.Text + "|" + l.Break) {
    if (c == '\r') os << "<CR>";
    else if (c == '\n') os << "<LF>";
    else os << c;
  }
  return os << "]";
}

TLines ReadAll(const std::string& file, const std::string& encoding, int64_t blockSize, int64_t threshold,
               std::string* effective = nullptr) {
  TBlockTextReader reader(blockSize, threshold);
  reader.SetFileName(file);
  reader.SetEncoding(encoding);
  reader.Seek(0);
  TLines lines;
  while (reader.NotEof()) {
    std::string text(reader.ReadLine());
    lines.push_back({text, std::string(reader.LineBreak())});
    EXPECT_EQ(reader.LineNo(), static_cast<int64_t>(lines.size()));
  }
  if (effective) *effective = reader.EncodingName();
  return lines;
}

// Every block size from tiny to larger than the file, in memory and streamed.
void ExpectLinesAtEveryBlockSize(const std::string& file, const std::string& encoding, const TLines& expected) {
  for (int64_t threshold : {int64_t(0), TBlockTextReader::DefaultMemoryThreshold})
    for (int64_t block = 4; block <= 40; ++block)
      ASSERT_EQ(ReadAll(file, encoding, block, threshold), expected)
          << "block " << block << (threshold ? " in memory" : " streamed");
}

std::string Utf16(const std::u16string& s, bool bigEndian) {
  std::string out;
  for (char16_t c : s) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

}  // namespace

TEST(BlockTextReader, LineBreaksAtEveryBlockBoundary) {
  TTempDir dir;
  std::string f = dir.File("breaks.txt");
  // A lone CR, CR LF and LF; empty lines; a last line without a break.
  WriteWholeFile(f, "one\rtwo\r\nthree\n\nfour\r\r\nfive\r\rsix");
  ExpectLinesAtEveryBlockSize(f, "", {{"one", "\r"}, {"two", "\r\n"}, {"three", "\n"}, {"", "\n"}, {"four", "\r"},
                                      {"", "\r\n"}, {"five", "\r"}, {"", "\r"}, {"six", ""}});
  // A break at the very end makes no empty last line.
  WriteWholeFile(f, "a\r\nb\r\n");
  ExpectLinesAtEveryBlockSize(f, "", {{"a", "\r\n"}, {"b", "\r\n"}});
  WriteWholeFile(f, "a\rb\r");
  ExpectLinesAtEveryBlockSize(f, "", {{"a", "\r"}, {"b", "\r"}});
}

TEST(BlockTextReader, MultiByteCharactersAreNeverCut) {
  TTempDir dir;
  std::string f = dir.File("utf8.txt");
  const std::string smile = "\xF0\x9F\x98\x80", euro = "\xE2\x82\xAC", e = "\xC3\xA9";
  std::string text = smile + euro + e + "\n" + e + e + smile + smile + "x\r\n" + euro + euro + euro;
  WriteWholeFile(f, text);
  ExpectLinesAtEveryBlockSize(f, "UTF-8", {{smile + euro + e, "\n"}, {e + e + smile + smile + "x", "\r\n"},
                                           {euro + euro + euro, ""}});
}

TEST(BlockTextReader, Utf16SurrogatePairsAreNeverCut) {
  TTempDir dir;
  std::u16string text = u"\U0001F600\U0001F601a\r\n\u00E9\U0001F602\r\U0001F603";
  const std::string smile0 = "\xF0\x9F\x98\x80", smile1 = "\xF0\x9F\x98\x81", smile2 = "\xF0\x9F\x98\x82",
                    smile3 = "\xF0\x9F\x98\x83";
  TLines expected = {{smile0 + smile1 + "a", "\r\n"}, {"\xC3\xA9" + smile2, "\r"}, {smile3, ""}};
  for (bool be : {false, true}) {
    std::string f = dir.File(be ? "be.txt" : "le.txt");
    WriteWholeFile(f, (be ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + Utf16(text, be));
    ExpectLinesAtEveryBlockSize(f, "Auto Detect", expected);
  }
}

TEST(BlockTextReader, EncodingsAndByteOrderMarks) {
  TTempDir dir;
  std::string f = dir.File("enc.txt");
  std::string effective;

  WriteWholeFile(f, "\xEF\xBB\xBFid,name\nx");
  EXPECT_EQ(ReadAll(f, "Auto Detect", 4194304, 0, &effective), (TLines{{"id,name", "\n"}, {"x", ""}}));
  EXPECT_EQ(effective, "UTF-8");
  EXPECT_EQ(ReadAll(f, "Ansi", 4194304, 0, &effective), (TLines{{"id,name", "\n"}, {"x", ""}}));
  EXPECT_EQ(effective, "Ansi");

  // Only a leading mark goes: one in the middle of a line is text.
  WriteWholeFile(f, "\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b\n\xEF\xBB\xBF" "c");
  EXPECT_EQ(ReadAll(f, "", 4194304, 0), (TLines{{"a\xEF\xBB\xBF" "b", "\n"}, {"\xEF\xBB\xBF" "c", ""}}));

  WriteWholeFile(f, "\xFF\xFE" + Utf16(u"a\r\nb", false));
  EXPECT_EQ(ReadAll(f, "", 4194304, 0, &effective), (TLines{{"a", "\r\n"}, {"b", ""}}));
  EXPECT_EQ(effective, "Unicode");
  EXPECT_EQ(DetectBomKind(f), UNICODE_LE_BOM);

  // UTF-16 without a mark is taken as UTF-8 when auto-detecting.
  WriteWholeFile(f, Utf16(u"ab", true));
  EXPECT_EQ(ReadAll(f, "Auto Detect", 4194304, 0, &effective), (TLines{{std::string("\0a\0b", 4), ""}}));
  EXPECT_EQ(effective, "UTF-8");
  EXPECT_EQ(ReadAll(f, "Unicode Big Endian", 4194304, 0), (TLines{{"ab", ""}}));
  EXPECT_EQ(GuessUtf16Encoding(f), "Unicode Big Endian");

}

// Each line with whether it holds bytes that the encoding chosen for it
// cannot decode (they stay in the line as they were).
using TFlagged = std::vector<std::pair<std::string, bool>>;

TFlagged ReadFlagged(const std::string& file, const std::string& encoding, int64_t blockSize) {
  TBlockTextReader reader(blockSize, 0);
  reader.SetFileName(file);
  reader.SetEncoding(encoding);
  reader.Seek(0);
  TFlagged lines;
  while (reader.NotEof()) {
    std::string text(reader.ReadLine());
    lines.emplace_back(text, reader.LineHasUndecodableBytes());
  }
  return lines;
}

TEST(BlockTextReader, EncodingsAreUsedAsDeclaredAndNothingIsReplaced) {
  TTempDir dir;
  const std::string f = dir.File("enc.txt");
  const std::string eAcute = "\xC3\xA9";
  const struct {
    const char* name;
    std::string bytes, encoding;
    int64_t block;  // 0: every size from 4 to 40
    TFlagged lines;
  } cases[] = {
      // Windows-1252 without a sign of UTF-8: the ANSI code page.
      {"ANSI text", "caf\xE9 \x80 \x93x\x94\n", "", 0,
       {{"caf" + eAcute + " \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D", false}}},
      {"ASCII head, then ANSI letters", "id,name\n1,Jos\xE9\n2,Ana\n", "", 4194304,
       {{"id,name", false}, {"1,Jos" + eAcute, false}, {"2,Ana", false}}},
      // "Ansi" is always the code page, even where the bytes are valid UTF-8.
      {"declared Ansi", "\xC3\xA9,x\n", "Ansi", 0, {{"\xC3\x83\xC2\xA9,x", false}}},
      // "UTF-8" is strict: a bad byte stays and names its line only.
      {"declared UTF-8", "1,caf\xE9\n2,ok\n", "UTF-8", 0, {{"1,caf\xE9", true}, {"2,ok", false}}},
      {"UTF-8 mark", "\xEF\xBB\xBF" "1,\xE9\n2,ok\n", "", 0, {{"1,\xE9", true}, {"2,ok", false}}},
      // Auto Detect on text that shows UTF-8: one bad byte spoils no other line.
      {"UTF-8 with a bad byte before good lines", "1,\xE9\n2,caf" + eAcute + "\n", "", 4194304,
       {{"1,\xE9", true}, {"2,caf" + eAcute, false}}},
      {"UTF-8 with a bad byte after good lines", "1,caf" + eAcute + "\n2,\xE9t\xE9\n3,x\n", "", 4194304,
       {{"1,caf" + eAcute, false}, {"2,\xE9t\xE9", true}, {"3,x", false}}},
      // UTF-8 seen in an earlier block holds for the blocks after it.
      {"UTF-8 seen in an earlier block", eAcute + "t" + eAcute + "\n12\xE9\n", "", 8,
       {{eAcute + "t" + eAcute, false}, {"12\xE9", true}}},
      {"UTF-8 cut at the end of the file", "a\nb\xE2\x82", "UTF-8", 0, {{"a", false}, {"b\xE2\x82", true}}},
      // UTF-16: an unpaired surrogate and an odd last byte are kept, not replaced.
      {"UTF-16 unpaired surrogate", "\xFF\xFE" + Utf16(u"a\n", false) + std::string("\x00\xD8", 2) + Utf16(u"b\nc", false),
       "", 0, {{"a", false}, {"\xED\xA0\x80" "b", true}, {"c", false}}},
      {"UTF-16 odd last byte", std::string("\xFF\xFE" "a\0\n\0b", 7), "", 0, {{"a", false}, {"b", true}}},
  };
  for (const auto& c : cases) {
    WriteWholeFile(f, c.bytes);
    for (int64_t block = c.block ? c.block : 4; block <= (c.block ? c.block : 40); ++block)
      EXPECT_EQ(ReadFlagged(f, c.encoding, block), c.lines) << c.name << ", block " << block;
  }
}

TEST(BlockTextReader, FileSizesAroundTheBlockSize) {
  TTempDir dir;
  std::string f = dir.File("sizes.txt");
  for (int64_t size : {int64_t(16), int64_t(19)}) {
    std::string text(static_cast<size_t>(size), 'x');
    text[7] = '\n';
    WriteWholeFile(f, text);
    EXPECT_EQ(ReadAll(f, "", 16, 0), (TLines{{"xxxxxxx", "\n"}, {std::string(size - 8, 'x'), ""}})) << size;
  }
  // The program's own block size.
  std::string big(4194304 + 3, 'y');
  big[4194304 - 1] = '\n';
  WriteWholeFile(f, big);
  TLines lines = ReadAll(f, "", TBlockTextReader::DefaultBlockSize, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text.size(), 4194303u);
  EXPECT_EQ(lines[1].Text, "yyy");
}

TEST(BlockTextReader, EmptyFileAndReadingPastTheEnd) {
  TTempDir dir;
  std::string f = dir.File("empty.txt");
  WriteWholeFile(f, "");
  TBlockTextReader reader;
  reader.SetFileName(f);
  reader.SetEncoding("");
  reader.Seek(0);
  EXPECT_FALSE(reader.NotEof());
  EXPECT_EQ(reader.ReadLine(), "");

  WriteWholeFile(f, "only");
  reader.SetFileName(f);
  reader.Seek(0);
  EXPECT_EQ(reader.ReadLine(), "only");
  EXPECT_FALSE(reader.NotEof());
  EXPECT_EQ(reader.ReadLine(), "");
  reader.Reset();
  EXPECT_TRUE(reader.NotEof());
  EXPECT_EQ(reader.ReadLine(), "only");
}

TEST(BlockTextReader, TheCurrentLineSurvivesNotEof) {
  TTempDir dir;
  std::string f = dir.File("view.txt");
  WriteWholeFile(f, "first\nsecond");
  TBlockTextReader reader(6, 0);
  reader.SetFileName(f);
  reader.Seek(0);
  std::string_view line = reader.ReadLine();
  EXPECT_TRUE(reader.NotEof());
  EXPECT_EQ(line, "first");
}

TEST(BlockTextReader, OffsetOfLineAndSeek) {
  TTempDir dir;
  std::string f = dir.File("offsets.txt");
  WriteWholeFile(f, "\xEF\xBB\xBF" "a\r\nbb\rccc\ndddd");
  TBlockTextReader reader(4, 0);
  reader.SetFileName(f);
  reader.SetEncoding("");
  EXPECT_EQ(reader.OffsetOfLine(0), 0);
  EXPECT_EQ(reader.OffsetOfLine(1), 6);
  EXPECT_EQ(reader.OffsetOfLine(2), 9);
  EXPECT_EQ(reader.OffsetOfLine(3), 13);
  EXPECT_EQ(reader.OffsetOfLine(4), 17);
  reader.Seek(reader.OffsetOfLine(2));
  EXPECT_EQ(reader.ReadLine(), "ccc");
  EXPECT_EQ(reader.ReadLine(), "dddd");
  EXPECT_FALSE(reader.NotEof());

  WriteWholeFile(f, "\xFF\xFE" + Utf16(u"a\r\nb\rc", false));
  reader.SetFileName(f);
  reader.SetEncoding("");
  EXPECT_EQ(reader.OffsetOfLine(1), 8);
  EXPECT_EQ(reader.OffsetOfLine(2), 12);
  reader.Seek(12);
  EXPECT_EQ(reader.ReadLine(), "c");
}

TEST(BlockTextReader, BadInput) {
  TTempDir dir;
  EXPECT_THROW(TBlockTextReader().SetFileName(dir.File("missing.txt")), Exception);

  // NUL bytes are text like any other.
  std::string f = dir.File("nul.txt");
  WriteWholeFile(f, std::string("a\0b\n\0", 5));
  EXPECT_EQ(ReadAll(f, "", 4, 0), (TLines{{std::string("a\0b", 3), "\n"}, {std::string(1, '\0'), ""}}));

  // A line longer than the limit is an error, not unbounded memory.
  WriteWholeFile(f, std::string(100, 'z') + "\nshort\n");
  TBlockTextReader limited(8, 0, 32);
  limited.SetFileName(f);
  limited.Seek(0);
  EXPECT_THROW(limited.ReadLine(), Exception);

  // A file removed while it is read is read to its end all the same.
  WriteWholeFile(f, "one\ntwo\nthree\n");
  TBlockTextReader removed(4, 0);
  removed.SetFileName(f);
  removed.Seek(0);
  EXPECT_EQ(removed.ReadLine(), "one");
  ASSERT_EQ(::unlink(f.c_str()), 0);
  EXPECT_EQ(removed.ReadLine(), "two");
  EXPECT_EQ(removed.ReadLine(), "three");
  EXPECT_FALSE(removed.NotEof());

  // A file that becomes shorter while it is read (streamed).
  WriteWholeFile(f, std::string(64, 'q') + "\n" + std::string(64, 'r'));
  TBlockTextReader streamed(16, 0);
  streamed.SetFileName(f);
  streamed.Seek(0);
  ASSERT_EQ(::truncate(f.c_str(), 20), 0);
  EXPECT_THROW(
      {
        while (streamed.NotEof()) streamed.ReadLine();
      },
      Exception);
}
