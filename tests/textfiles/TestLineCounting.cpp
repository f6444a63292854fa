/*
 * Checks that TTxtFileLineCounter finds as many lines as TBlockTextReader reads from the same
 * bytes, and that TFileLineCountCache keeps a count while the file looks unchanged. The tests
 * write exact bytes to a file in a TTempDir and count by path. A byte limit as second argument
 * makes the counter scale up a count of the file's start instead of counting it whole.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "UBlockTextReader.h"
#include "UFileLineCountCache.h"
#include "UTxtFileLineCounter.h"

using namespace std::string_literals;

namespace {

// The reference count: reads from offset 0 to the end and takes the reader's own line number.
int64_t LinesRead(const std::string& file) {
  TBlockTextReader reader;
  reader.SetFileName(file);
  reader.Seek(0);
  while (reader.NotEof()) reader.ReadLine();
  return reader.LineNo();
}

}  // namespace

// A break ends a line and starts no new one, so "a\nb\n" and "a\nb" both give 2. CR LF is one
// break, but in "a\r\rb" each CR counts, which gives 3.
TEST(TxtFileLineCounter, CountsLinesAsTheReaderSplitsThem) {
  TTempDir dir;
  std::string f = dir.File("count.txt");
  struct TCase {
    std::string Bytes;
    int64_t Lines;
  } cases[] = {
      {"a\nb\n", 2},
      {"a\nb", 2},
      {"a\n\n", 2},
      {"x", 1},
      {"a\rb\rc", 3},          // CR-only line ends
      {"a\rb\r", 2},
      {"a\r\nb\r\n", 2},
      {"a\r\rb", 3},
      {"\n", 1},
      {"\xEF\xBB\xBF", 1},     // a byte-order mark alone: one empty line
      {"\xFF\xFE" "a\0\r\0\n\0b\0"s, 2},
      {"\xFE\xFF\0a\0\r\0b\0\r"s, 2},
      {"\xFF\xFE" "a\0\r\0\r\0\n\0"s, 2},
  };
  for (const TCase& c : cases) {
    WriteWholeFile(f, c.Bytes);
    TCountLineResult r = TTxtFileLineCounter(f).Count();
    EXPECT_EQ(r.Count, c.Lines) << c.Bytes;
    EXPECT_FALSE(r.Estimated);
    EXPECT_EQ(r.Count, LinesRead(f)) << c.Bytes;
  }
}

TEST(TxtFileLineCounter, LineBreaksAtEveryPlaceInALongLine) {
  TTempDir dir;
  std::string f = dir.File("long.txt");
  for (size_t k = 0; k < 40; ++k) {
    // Moves the first break over offsets 0 to 39. The four lines are the x run, the y run, the z
    // run and the empty line between the final LF and CR: LF CR is two breaks, not one.
    std::string text = std::string(k, 'x') + "\r\n" + std::string(k % 17, 'y') + "\r" + std::string(20, 'z') + "\n\r";
    WriteWholeFile(f, text);
    EXPECT_EQ(TTxtFileLineCounter(f).Count().Count, 4) << k;
    EXPECT_EQ(LinesRead(f), 4) << k;
  }
}

TEST(TxtFileLineCounter, TrailingNulEmptyAndMissingFiles) {
  TTempDir dir;
  std::string f = dir.File("nul.txt");
  // A NUL is text: alone after the last break it is a line of its own.
  WriteWholeFile(f, std::string("a\n\0", 3));
  EXPECT_EQ(TTxtFileLineCounter(f).Count().Count, 2);
  WriteWholeFile(f, std::string("a\r\n\0", 4));
  EXPECT_EQ(TTxtFileLineCounter(f).Count().Count, 2);
  WriteWholeFile(f, std::string("a\0", 2));
  EXPECT_EQ(TTxtFileLineCounter(f).Count().Count, 1);
  WriteWholeFile(f, "");
  EXPECT_EQ(TTxtFileLineCounter(f).Count().Count, 0);
  // A missing file counts as 0 lines, like an empty one, and raises nothing.
  EXPECT_EQ(TTxtFileLineCounter(dir.File("missing.txt")).Count().Count, 0);
}

TEST(TxtFileLineCounter, LargeFilesAreEstimatedFromTheirStart) {
  TTempDir dir;
  std::string f = dir.File("big.txt");
  // 1,000 lines of 100 bytes in the first 100,000 bytes; 300,000 bytes in all.
  std::string line(99, 'v');
  line += '\n';
  std::string text;
  for (int i = 0; i < 1000; ++i) text += line;
  text += std::string(200000, 'w');
  WriteWholeFile(f, text);
  // 1,000 lines in the first 100,000 of 300,000 bytes scale to 3,000.
  TCountLineResult r = TTxtFileLineCounter(f, 100000).Count();
  EXPECT_TRUE(r.Estimated);
  EXPECT_EQ(r.Count, 3000);
  // Halves go to the even thousand: 2.5 thousand lines give 2,000.
  WriteWholeFile(f, text.substr(0, 250000));
  EXPECT_EQ(TTxtFileLineCounter(f, 100000).Count().Count, 2000);
  // Fewer than 500 counted lines still give at least one.
  WriteWholeFile(f, "a\n" + std::string(200000, 'x'));
  // One break in the first half scales to about 2 lines, which rounds to 0 thousand and is lifted
  // to 1.
  EXPECT_EQ(TTxtFileLineCounter(f, 100000).Count().Count, 1);
  // UTF-16 files are always counted whole.
  std::string u16 = "\xFF\xFE";
  for (int i = 0; i < 60000; ++i) u16 += std::string("a\0\n\0", 4);
  WriteWholeFile(f, u16);
  r = TTxtFileLineCounter(f, 100000).Count();
  EXPECT_FALSE(r.Estimated);
  EXPECT_EQ(r.Count, 60000);
}

TEST(FileLineCountCache, CountsAgainOnlyWhenTheFileChanges) {
  TTempDir dir;
  std::string f = dir.File("cached.txt");
  TFileLineCountCache cache;
  WriteWholeFile(f, "1\n2\n3\n");
  struct stat st;
  // Taken before the first count, so that the original times can be put back later.
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(cache.GetLineCount(f).Count, 3);

  // Same size, same time: the stored count stands.
  WriteWholeFile(f, "1\n\n\n\n\n");
  timespec times[2] = {st.st_atim, st.st_mtim};
  // Both texts have 6 bytes, so with the old time restored nothing tells them apart. A result of 5
  // here would mean the file was read again.
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  EXPECT_EQ(cache.GetLineCount(f).Count, 3);

  // A new modification time: counted again.
  times[1].tv_sec -= 10;
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  EXPECT_EQ(cache.GetLineCount(f).Count, 5);
  WriteWholeFile(f, "1\n2\n3\n4\n5\n6\n7\n");
  EXPECT_EQ(cache.GetLineCount(f).Count, 7);
  EXPECT_EQ(&FileLineCountCache(), &FileLineCountCache());
}
