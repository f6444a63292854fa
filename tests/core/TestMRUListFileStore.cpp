/*
 * Tests a list of recent entries kept in a text file, one entry per line with the newest first. A
 * store reads its file when it is created and writes it back on each Add or Delete, so the tests
 * compare the list in memory as well as the bytes on disk. An entry that is refused or a write
 * that fails raises and leaves the list as it was.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UMRUListFileStore.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
std::vector<std::string> Entries(const TMRUListFileStore& store) { return store.Items().Items(); }
}  // namespace

// A missing file is no error, just an empty list.
TEST(MRUListFileStore, MissingFileGivesEmptyListAndFirstAddCreatesIt) {
  TTempDir dir;
  const std::string file = dir.File("saved_tasks.txt");
  TMRUListFileStore store(file, 5);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_FALSE(FileExists(file));  // not created by loading
  store.Add("/home/u/a.tsk");
  EXPECT_EQ(ReadWholeFile(file), "/home/u/a.tsk\r\n");  // CR LF, no byte-order mark, no header
}

TEST(MRUListFileStore, AddPutsNewestFirstAndDropsOneOldest) {
  TTempDir dir;
  const std::string file = dir.File("list.txt");
  TMRUListFileStore store(file, 5);
  for (const char* item : {"1", "2", "3", "4", "5"}) store.Add(item);
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  // The list is full at five entries, so the sixth pushes out "1".
  store.Add("6");
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"6", "5", "4", "3", "2"}));
  EXPECT_EQ(ReadWholeFile(file), "6\r\n5\r\n4\r\n3\r\n2\r\n");
  EXPECT_EQ(store.GetItem(0), "6");
  EXPECT_EQ(store.GetItem(4), "2");
}

TEST(MRUListFileStore, NoDuplicateTestButContainsIgnoresCase) {
  TTempDir dir;
  TMRUListFileStore store(dir.File("list.txt"), 5);
  store.Add("/Data/A.csv");
  store.Add("/Data/A.csv");  // callers ask Contains first; Add itself keeps both
  EXPECT_EQ(store.Count(), 2);
  EXPECT_TRUE(store.Contains("/data/a.CSV"));
  // Only letter case is ignored; the closing blank makes this another entry.
  EXPECT_FALSE(store.Contains("/data/a.csv "));
  EXPECT_FALSE(store.Contains(""));
}

TEST(MRUListFileStore, LoadsAnyLineEndAndKeepsAnOverlongFile) {
  TTempDir dir;
  const std::string file = dir.File("list.txt");
  // CR LF, a lone LF and a lone CR each end an entry, and the last one needs no line end.
  WriteWholeFile(file, "a\r\nb\nc\rd\ne\nf\ng");  // seven entries, more than MaxCount
  TMRUListFileStore store(file, 5);
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  // One entry comes in and one goes out, so the list stays at seven rather than shrinking to the
  // limit of five. Saving also turns the mixed line ends into CR LF.
  store.Add("new");  // drops only the last one
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"new", "a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(ReadWholeFile(file), "new\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
  // Entries are kept exactly as given: blanks and "|" included.
  store.Add(" 20240305|/x/y.ini|root@db:3306 ");
  // A second store on the same file shows what was really saved, not what the first one holds in
  // memory.
  TMRUListFileStore again(file, 5);
  EXPECT_EQ(again.GetItem(0), " 20240305|/x/y.ini|root@db:3306 ");
}

TEST(MRUListFileStore, DeleteSavesAndBadIndexesRaise) {
  TTempDir dir;
  const std::string file = dir.File("list.txt");
  TMRUListFileStore store(file, 10);
  for (const char* item : {"a", "b", "c"}) store.Add(item);
  // The newest entry is at index 0, so the list is c, b, a and index 1 removes "b".
  store.Delete(1);
  EXPECT_EQ(ReadWholeFile(file), "c\r\na\r\n");
  // Two entries are left, so index 2 is just past the end.
  EXPECT_THROW(store.Delete(2), Exception);
  EXPECT_THROW(store.Delete(-1), Exception);
  EXPECT_THROW(store.GetItem(2), Exception);
  EXPECT_EQ(ReadWholeFile(file), "c\r\na\r\n");
}

TEST(MRUListFileStore, EntryWithLineBreakIsRefused) {
  TTempDir dir;
  const std::string file = dir.File("list.txt");
  TMRUListFileStore store(file, 5);
  store.Add("a");
  // It would come back as two entries.
  EXPECT_THROW(store.Add("b\r\nc"), Exception);
  EXPECT_THROW(store.Add("b\nc"), Exception);
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ReadWholeFile(file), "a\r\n");
}

TEST(MRUListFileStore, WriteFailuresRaise) {
  TTempDir dir;
  const std::string folder = dir.File("gone");
  ForceDirectories(folder);
  TMRUListFileStore store(folder + "/list.txt", 5);
  store.Add("a");
  // The file must go first, as rmdir removes only empty folders. With the folder gone, the next
  // save has nowhere to write.
  DeleteFile(folder + "/list.txt");
  ::rmdir(folder.c_str());
  EXPECT_THROW(store.Add("b"), Exception);
  // Index 0 is valid here, so the error comes from the write and not from the index.
  EXPECT_THROW(store.Delete(0), Exception);
  EXPECT_EQ(Entries(store), (std::vector<std::string>{"a"}));  // the list follows the file
}
