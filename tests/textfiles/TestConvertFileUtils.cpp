/*
 * Exercises the file helpers against real files: set type names, name and size formatting, reading
 * heads, tails and previews, encoding detection, writing, and display through an application hook.
 * Tests that touch the disk work in their own TTempDir and often rewrite one file several times,
 * so each expectation depends on the write just before it. Expected texts are spelled out byte for
 * byte, because the helpers differ in whether they keep line breaks and trailing blanks or
 * normalise them to CR LF.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ConvertFileUtils.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UPaths.h"
#include "USysUtils.h"

TEST(ConvertFileUtils, SetTypes) {
  EXPECT_TRUE(IsSetType("TxtSet"));
  EXPECT_FALSE(IsSetType("Txt"));
  // The suffix match is case-sensitive.
  EXPECT_FALSE(IsSetType("txtset"));
  EXPECT_EQ(RemoveSetSuffix("TableSet"), "Table");
  EXPECT_EQ(RemoveSetSuffix("Txt"), "Txt");
  EXPECT_EQ(GetSetItemKindName("TxtSet"), "files");
  EXPECT_EQ(GetSetItemKindName("TableSet"), "tables");
  EXPECT_EQ(GetSetItemKindName("MongoCollectionSet"), "collections");
  EXPECT_TRUE(IsFilesSetType("TxtSet"));
  EXPECT_FALSE(IsFilesSetType("TableSet"));
}

TEST(ConvertFileUtils, FileNamesWithoutExtension) {
  struct {
    std::string In, Out;
  } cases[] = {{"sales.csv.2024.csv", "sales.csv.2024"},  // only the trailing extension goes
               {"a.txt.b.txt", "a.txt.b"},
               {"data", "data"},
               {"archive.tar.gz", "archive.tar"},
               {"/in/some.dir/data", "/in/some.dir/data"}};
  for (const auto& c : cases) EXPECT_EQ(RemoveFileExt(c.In), c.Out) << c.In;
  EXPECT_EQ(GetFileNameWithoutExt("/data/in.csv.csv"), "in.csv");
}

TEST(ConvertFileUtils, FileSizesAsText) {
  EXPECT_EQ(FormatByteSize(1023), "1023 Bytes");
  EXPECT_EQ(FormatByteSize(1536), "1.500 KB");
  EXPECT_EQ(FormatByteSize(1048576 * 5 / 2), "2.500 MB");
  // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The GB text also
  // carries three leading blanks, which the smaller units lack.
  EXPECT_EQ(FormatByteSize(int64_t(3) << 30), "   3.000 GB");
  TTempDir dir;
  std::string f = dir.File("sparse.bin");
  WriteWholeFile(f, "");
  ASSERT_EQ(::truncate(f.c_str(), int64_t(3) << 30), 0);  // sparse: takes no space
  EXPECT_EQ(FormatFileSize(f), "   3.000 GB");
}

TEST(ConvertFileUtils, LastLines) {
  // When lines are dropped, every returned line ends in CR LF, even the last, which had no break.
  // A count of 0 or one beyond the line count returns the text untouched, with its original
  // breaks.
  EXPECT_EQ(GetLastLines("a\r\nb\r\nc", 2), "b\r\nc\r\n");
  EXPECT_EQ(GetLastLines("a\r\nb\r\nc", 5), "a\r\nb\r\nc");
  EXPECT_EQ(GetLastLines("a\nb\rc", 0), "a\nb\rc");
  EXPECT_EQ(GetLastLines("a\nb\rc", 1), "c\r\n");
}

TEST(ConvertFileUtils, HeadTailAndPreview) {
  TTempDir dir;
  std::string f = dir.File("lines.txt");
  std::string text;
  // The trailing blanks and tab show which helpers trim lines and which return raw bytes.
  for (int i = 1; i <= 150; ++i) text += "line" + std::to_string(i) + "  \t\n";
  WriteWholeFile(f, text);

  TStringList first;
  ReadFirstLines(f, 2, first, "");
  EXPECT_EQ(first, (TStringList{"line1", "line2"}));  // trailing blanks and controls removed
  EXPECT_EQ(GetFileHeadText(f, 2), "line1\r\nline2\r\n");
  EXPECT_EQ(ReadFileHead(f, 5), "line1");
  // Counts bytes, not lines: two blanks, the tab and the LF make four.
  EXPECT_EQ(ReadFileTail(f, 4), "  \t\n");
  EXPECT_EQ(ReadFileTail(f, 1 << 20), text);

  // Of the 150 lines asked for, the preview shows the first 80, trimmed, and the last 20 (131 to
  // 150), which keep their trailing blanks.
  std::string preview = GetFilePreviewText(f, 150);
  std::string head;
  for (int i = 1; i <= 80; ++i) head += "line" + std::to_string(i) + "\r\n";
  std::string tail;
  for (int i = 131; i <= 150; ++i) tail += "line" + std::to_string(i) + "  \t\r\n";
  EXPECT_EQ(preview, head + "\r\n\r\n...\r\n\r\n\r\n" + tail);

  WriteWholeFile(f, "a\r\nb\rc");
  EXPECT_EQ(GetFilePreviewText(f, 3), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(LoadFileText(f), "a\r\nb\r\nc\r\n");
  EXPECT_THROW(ReadFileHead(dir.File("missing"), 10), Exception);

  std::string big = dir.File("big.txt");
  // One character over the 100000 the preview shows of this single line; the marker follows and no
  // tail comes after it.
  WriteWholeFile(big, std::string(100001, 'b'));
  EXPECT_EQ(GetFilePreviewText(big, 1), std::string(100000, 'b') + "\r\n\r\n...\r\n\r\n\r\n");
}

TEST(ConvertFileUtils, DetectFileEncoding) {
  TTempDir dir;
  std::string f = dir.File("enc.txt");
  struct {
    std::string Bytes, Encoding;
  } cases[] = {{"abc", "UTF-8"},
               {"\xEF\xBB\xBFx", "UTF-8"},
               {"\xFF\xFEx", "Unicode"},
               {"\xFE\xFFx", "Unicode Big Endian"},
               {std::string("a\0b\0", 4), "Unicode"},
               {std::string("\0a\0b", 4), "Unicode Big Endian"},
               {"ab", "UTF-8"}};
  for (const auto& c : cases) {
    WriteWholeFile(f, c.Bytes);
    EXPECT_EQ(DetectFileEncoding(f), c.Encoding) << c.Bytes;
  }
}

TEST(ConvertFileUtils, WritingFilesAndFolders) {
  TTempDir dir;
  std::string f = dir.File("out.txt");
  WriteTextFile("one\r\n", f);
  AppendTextToFile("two", f);
  EXPECT_EQ(ReadWholeFile(f), "one\r\ntwo");
  WriteTextFile("three", f);
  EXPECT_EQ(ReadWholeFile(f), "three");
  AppendTextToFile("new", dir.File("appended.txt"));
  EXPECT_EQ(ReadWholeFile(dir.File("appended.txt")), "new");
  WriteTextFile("ignored", "");

  // An empty result means success. The check empties an existing file, so "three" is gone
  // afterwards.
  EXPECT_EQ(CheckCreateFile(f), "");
  EXPECT_EQ(ReadWholeFile(f), "");
  // A path below a plain file cannot be created, whoever runs the test.
  std::string message = CheckCreateFile(f + "/below.txt");
  EXPECT_NE(message.find("below.txt"), std::string::npos) << message;
  EXPECT_THROW(WriteTextFile("x", f + "/below.txt"), Exception);

  std::string deep = dir.File("a/b/c");
  ForceFileDirectories(deep);
  EXPECT_TRUE(DirectoryExists(deep));
  ForceFileDirectories(f + "/below");  // fails quietly
}

TEST(ConvertFileUtils, ShowFileInViewerUsesTheInstalledViewer) {
  TTempDir dir;
  std::string f = dir.File("view.txt");
  WriteWholeFile(f, "1\n2\n3\n");
  std::string caption, text;
  // Declared after the strings its lambda captures by reference, so it is destroyed before them.
  TScopedAppHooks hooks;
  hooks->ShowTextViewer = [&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
  };
  ShowFileInViewer(f, 2);
  EXPECT_EQ(caption, "The first 2 lines of " + f);
  EXPECT_EQ(text, "1\r\n2\r\n\r\n\r\n...\r\n");
  // A limit of 0 shows the whole file, with the bare path as caption and no marker.
  ShowFileInViewer(f, 0);
  EXPECT_EQ(caption, f);
  EXPECT_EQ(text, "1\r\n2\r\n3\r\n");
  hooks->ShowTextViewer = nullptr;
  ShowFileInViewer(f, 0);  // no viewer: nothing happens
}
