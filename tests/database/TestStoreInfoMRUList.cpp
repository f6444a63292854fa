/*
 * Exercises the list of recently used settings: how an entry becomes a line of text and back, and
 * how the list evicts, reorders and looks up entries. Before each fixture test XDG_DATA_HOME is
 * pointed at a temporary folder, so the list file and the settings files land there. The tests
 * fill the list through Add, then compare the object with what is on disk, often through a second
 * list built from the same file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UStoreInfoMRUList.h"
#include "UStringList.h"

namespace {

class RecentList : public ::testing::Test {
protected:
  void SetUp() override { ::setenv("XDG_DATA_HOME", FHome.Path().c_str(), 1); }
  // An entry with a settings file of its own in the per-user folder.
  static TStoreInfoDesc Entry(int n, const std::string& name) {
    // n names the file and also sets the seconds, which n % 50 keeps within 10 to 59 and so at two
    // digits: 21 gives Mysql_21.ini and 09:30:31.
    const std::string file = GetAppDataDir() + "Mysql_" + std::to_string(n) + ".ini";
    // The file has to exist from the start, as the tests tell by its presence whether the list
    // deleted it.
    WriteWholeFile(file, "[Mysql]\r\n");
    return TStoreInfoDesc("2024-05-01 09:30:" + std::to_string(10 + n % 50), file, name);
  }
  static TStringList ListLines() {
    TStringList lines;
    lines.SetText(ReadWholeFile(TStoreInfoMRUList::ListFileName("mysql")));
    return lines;
  }
  TTempDir FHome;
};

}  // namespace

TEST(StoreInfoDesc, LineRoundTrip) {
  struct Case {
    const char* line;
    const char *savedAt, *file, *name;
  } cases[] = {
      {"2024-05-01 09:30:00|/f/Mysql_1.ini|u@h:3306:d", "2024-05-01 09:30:00", "/f/Mysql_1.ini", "u@h:3306:d"},
      {"  a|b \r\n", "a", "b", ""},
      {"a|b|c|d", "a", "b", "c"},
      {"only", "only", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    // Starting from filled fields shows that SetAsText overwrites all three: the line "only" must
    // leave FileName and Name empty, not "y" and "z".
    TStoreInfoDesc d("x", "y", "z");
    d.SetAsText(c.line);
    EXPECT_EQ(d.SavedAt, c.savedAt) << c.line;
    EXPECT_EQ(d.FileName, c.file) << c.line;
    EXPECT_EQ(d.Name, c.name) << c.line;
  }
  EXPECT_EQ(TStoreInfoDesc("t", "f", "n").GetAsText(), "t|f|n");
}

TEST_F(RecentList, TwentyFirstEntryEvictsTheOldestAndItsFile) {
  std::vector<TStoreInfoDesc> entries;
  {
    // The inner scope ends this list before the next one is made, so the 20 entries checked below
    // can only come from the file.
    TStoreInfoMRUList list("mysql", 20);
    for (int i = 1; i <= 20; ++i) {
      entries.push_back(Entry(i, "u" + std::to_string(i) + "@h:3306:d"));
      list.Add(entries.back());
    }
    EXPECT_EQ(list.Count(), 20);
    for (const auto& e : entries) EXPECT_TRUE(FileExists(e.FileName));
  }
  TStoreInfoMRUList list("mysql", 20);  // reloaded from the file
  ASSERT_EQ(list.Count(), 20);
  entries.push_back(Entry(21, "u21@h:3306:d"));
  list.Add(entries.back());
  EXPECT_EQ(list.Count(), 20);
  EXPECT_FALSE(FileExists(entries[0].FileName)) << "the oldest entry's settings file goes";
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_TRUE(FileExists(entries[i].FileName)) << i;
  const TStringList lines = ListLines();
  ASSERT_EQ(lines.Count(), 20);
  EXPECT_EQ(lines[0], entries[20].GetAsText());
  EXPECT_EQ(lines[19], entries[1].GetAsText());
  EXPECT_EQ(ReadWholeFile(list.FileName()).substr(0, lines[0].size() + 2), lines[0] + "\r\n");
  EXPECT_EQ(list.FileName(), GetAppDataDir() + "recent_mysql_list.txt");
}

TEST_F(RecentList, SameNameMovesToTheTopAndDropsItsOldFile) {
  TStoreInfoMRUList list("mysql", 20);
  const TStoreInfoDesc a1 = Entry(1, "a@h:3306:d"), b = Entry(2, "b@h:3306:d"), a2 = Entry(3, "a@h:3306:d");
  list.Add(a1);
  list.Add(b);
  list.Add(a2);
  ASSERT_EQ(list.Count(), 2);
  TStoreInfoDesc top;
  list.GetItem(0, top);
  EXPECT_EQ(top.FileName, a2.FileName);
  EXPECT_FALSE(FileExists(a1.FileName));
  EXPECT_TRUE(FileExists(b.FileName));
  EXPECT_EQ(list.FindFile("a@h:3306:d"), a2.FileName);
}

TEST_F(RecentList, NamesWithEqualsSignsAndLetterCase) {
  TStoreInfoMRUList list("mysql", 20);
  // A lookup that split lines at the first equals sign would take "u" for the first name, so these
  // three names must stay apart.
  const TStoreInfoDesc eq = Entry(1, "u=x@h:3306:d"), lower = Entry(2, "u@h:3306:d"), upper = Entry(3, "U@h:3306:d");
  list.Add(eq);
  list.Add(lower);
  list.Add(upper);
  EXPECT_EQ(list.Count(), 3) << "letter case makes two entries";
  EXPECT_EQ(list.FindFile("u=x@h:3306:d"), eq.FileName);
  EXPECT_EQ(list.FindFile("u@h:3306:d"), lower.FileName);
  EXPECT_EQ(list.FindFile("U@h:3306:d"), upper.FileName);
  EXPECT_EQ(list.FindFile("nobody"), "");
  // The first list is still alive here, so its entries must have reached the file during Add, not
  // at destruction.
  TStoreInfoMRUList reloaded("mysql", 20);
  EXPECT_EQ(reloaded.FindFile("u=x@h:3306:d"), eq.FileName);
  EXPECT_EQ(reloaded.FindFile("U@h:3306:d"), upper.FileName);
}

TEST_F(RecentList, HandEditedListNeverDeletesFilesOutsideTheFolder) {
  TTempDir elsewhere;
  const std::string outside = elsewhere.File("precious.ini");
  WriteWholeFile(outside, "keep me");
  WriteWholeFile(TStoreInfoMRUList::ListFileName("mysql"),
                 "2024-01-01 00:00:00|" + outside + "|a@h:3306:d\r\nno separators here\r\n");
  // Loading does not trim to the limit: both lines are kept although the limit is 1, and only the
  // Add below brings the count down.
  TStoreInfoMRUList list("mysql", 1);
  ASSERT_EQ(list.Count(), 2);
  TStoreInfoDesc broken;
  list.GetItem(1, broken);
  EXPECT_EQ(broken.SavedAt, "no separators here");
  EXPECT_EQ(broken.FileName, "");
  list.Add(Entry(1, "a@h:3306:d"));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(FileExists(outside));
}
