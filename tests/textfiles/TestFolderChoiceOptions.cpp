/*
 * Exercises how a folder of text files becomes a list of items to convert: settings stored in an
 * INI section, names derived from paths, the scan, the source file chosen per item and the moving
 * of converted files. Most tests build a real temporary tree, fill the fields of a
 * TFolderChoiceOptions, and compare names, file contents and captured log lines. Refresh has to
 * follow any change of folder, filter or depth, because the item list is a snapshot of the last
 * scan. The session tests reach the same object through a session file and call ConfigOne before
 * Prepare for an item.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../core/SessionFixtures.h"
#include "TestSupport.h"
#include "TestUnprivileged.h"
#include "UConvertItem.h"
#include "UConvertSession.h"
#include "UDestSetOptions.h"
#include "UFolderChoiceOptions.h"
#include "UIniFile.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "UNItemSourceSetOptions.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTextFileModels.h"
#include "UTxtSourceOptions.h"

namespace {
// Joins the "key=value" lines in file order, each ended by CR LF, so a comparison with this text
// checks the order of the keys as well as their values.
std::string Section(const std::string& file, const std::string& section = "Load") {
  return TStringList(TIniFile(file, false).ReadSectionValues(section)).Text();
}

// Captures the lines of "Global" while it lives.
class TGlobalLines {
public:
  // The logger is handed the address of the member. The destructor has to take it off again, and
  // its body runs before FAppender is destroyed, so the logger is not left with a dangling
  // pointer.
  TGlobalLines() { TLog::GetLogger("Global")->AddAppender(&FAppender); }
  ~TGlobalLines() { TLog::GetLogger("Global")->RemoveAppender(&FAppender); }
  // Matches a substring anywhere in the captured text. The level is checked only if the caller
  // includes its prefix, such as "[warn]" and a tab.
  bool Has(const std::string& text) const { return FAppender.GetText().find(text) != std::string::npos; }
  std::string Text() const { return FAppender.GetText(); }

private:
  TMemoryLogAppender FAppender;
};

// A folder made with mkdtemp under a given parent, removed with its files.
class TDirUnder {
public:
  // mkdtemp writes the final name over the six X characters in the string's own buffer, so tmpl
  // must be a writable copy. If it fails, FPath stays empty, and callers have to test for that
  // before using Path().
  explicit TDirUnder(const std::string& parent) {
    std::string tmpl = parent + "/tabulon-test-XXXXXX";
    if (::mkdtemp(tmpl.data())) FPath = tmpl;
  }
  ~TDirUnder() {
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  // A failed stat gives 0. If both calls of a comparison fail, the devices look equal and the
  // ASSERT_NE in the callers stops the test.
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// Sets the three fields the scan depends on and only then calls Refresh. MoveFiles and
// MoveToFolder keep their defaults; callers set them afterwards, with no new scan needed.
std::unique_ptr<TFolderChoiceOptions> ScannedChoice(const std::string& folder, const std::string& filter,
                                                    bool recursive) {
  auto choice = NewModel<TFolderChoiceOptions>();
  choice->DataFolder = folder;
  choice->Filter = filter;
  choice->Recursive = recursive;
  choice->Refresh();
  return choice;
}
}  // namespace

TEST(FolderChoiceOptions, SaveWritesTheKeysInOrderAndLoadsThemBack) {
  TTempDir dir;
  const std::string file = dir.File("s.ldm");
  TFolderChoiceOptions choice;
  choice.DataFolder = dir.File("in");
  choice.Filter = "*.csv";
  choice.Recursive = true;
  choice.FileNameAsColumn = true;
  choice.FileNameWithoutExt = true;
  choice.MoveFiles = true;
  choice.MoveToFolder = dir.File("done");
  choice.SaveToFile(file, "Load");
  // The order of the keys is fixed by SaveToFile and not by the assignments above: Recursive is
  // written before Filter although it was set after it. FileNameWithoutExt is true here and still
  // leaves no line.
  EXPECT_EQ(Section(file), "DataFolder=" + dir.File("in") + "\r\nRecursive=1\r\nFilter=*.csv\r\nMoveFiles=1\r\n" +
                               "MoveToFolder=" + dir.File("done") + "\r\nFileNameAsColumn=1\r\n");

  TFolderChoiceOptions back;
  // Loads into a fresh object, so each value that matches must have come from the file.
  back.LoadFromFile(file, "Load");
  EXPECT_TRUE(back.Equals(choice));
  EXPECT_EQ(back.MoveToFolder, dir.File("done"));
  EXPECT_TRUE(back.Recursive && back.MoveFiles && back.FileNameAsColumn);
  EXPECT_FALSE(back.FileNameWithoutExt);  // not stored

  // The flags in "back" are still true from the first load. Loading the saved false values into it
  // shows that LoadFromFile also switches flags off, and does not just switch on those it finds
  // set.
  choice.Recursive = choice.MoveFiles = choice.FileNameAsColumn = false;
  choice.SaveToFile(file, "Load");
  back.LoadFromFile(file, "Load");
  EXPECT_FALSE(back.Recursive || back.MoveFiles || back.FileNameAsColumn);
  EXPECT_TRUE(back.Equals(choice));
}

// A non-empty Filter wins over Ext. Otherwise Ext=csv becomes "*.csv", and a missing or empty Ext
// becomes "*.*". Only lower-case "all" has the special meaning "*.*"; "ALL" is taken as an
// ordinary extension and gives "*.ALL". An empty Filter counts as absent, so with Ext=tsv the
// result is "*.tsv".
TEST(FolderChoiceOptions, FilterFromTheLegacyExtKey) {
  const struct {
    const char* keys;
    const char* filter;
  } cases[] = {
      {"Ext=csv\r\n", "*.csv"},       {"Ext=all\r\n", "*.*"},     {"", "*.*"},
      {"Ext=\r\n", "*.*"},            {"Ext=ALL\r\n", "*.ALL"},   {"Filter=*.txt\r\nExt=csv\r\n", "*.txt"},
      {"Filter=\r\nExt=tsv\r\n", "*.tsv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TTempDir dir;
    const std::string file = dir.File("old.ldm");
    // The keys of the case follow DataFolder directly and so land in the same [Load] section.
    WriteWholeFile(file, "[Load]\r\nDataFolder=" + dir.Path() + "\r\n" + c.keys);
    TFolderChoiceOptions choice;
    choice.LoadFromFile(file, "Load");
    EXPECT_EQ(choice.Filter, c.filter);
    // Saving keeps the old key as it was and adds "Filter".
    choice.SaveToFile(file, "Load");
    EXPECT_EQ(TIniFile(file, false).ReadString("Load", "Filter"), c.filter);
  }
}

TEST(FolderChoiceOptions, EqualityCoversEveryStoredKey) {
  // Each row changes one field, so a failure names the field that Equals ignores. A newly stored
  // key needs a row here. The first two rows also show that texts are compared literally: "/in/"
  // differs from "/in", and "*.CSV" from "*.csv", even where they would name the same folder or
  // similar files.
  const std::vector<std::pair<const char*, std::function<void(TFolderChoiceOptions&)>>> changes = {
      {"DataFolder", [](TFolderChoiceOptions& c) { c.DataFolder = "/in/"; }},
      {"Filter", [](TFolderChoiceOptions& c) { c.Filter = "*.CSV"; }},
      {"Recursive", [](TFolderChoiceOptions& c) { c.Recursive = true; }},
      {"MoveFiles", [](TFolderChoiceOptions& c) { c.MoveFiles = true; }},
      {"MoveToFolder", [](TFolderChoiceOptions& c) { c.MoveToFolder = "/done"; }},
      {"FileNameAsColumn", [](TFolderChoiceOptions& c) { c.FileNameAsColumn = true; }},
  };
  const auto base = [](TFolderChoiceOptions& c) {
    c.DataFolder = "/in";
    c.Filter = "*.csv";
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TFolderChoiceOptions a, b;
    base(a);
    base(b);
    // The pair has to be equal before the change; otherwise the inequality below would prove
    // nothing about the changed field.
    EXPECT_TRUE(a.Equals(b));
    change(b);
    EXPECT_FALSE(a.Equals(b));
  }
  TFolderChoiceOptions a, b;
  b.FileNameWithoutExt = true;  // not stored, not compared
  EXPECT_TRUE(a.Equals(b));
}

// A path inside the data folder loses that prefix and the slashes after it: "/in//a.b.csv" becomes
// "a.b.csv", while its full path is kept as given. Any other path is treated as relative even with
// a leading slash, so "/sub/y.txt" gives the full path "/in/sub/y.txt". The display name drops the
// leading slash and the last extension only, hence "a.b". A dot in a folder name is no extension,
// so "v1.2/data" stays whole. With no data folder the full path is the path itself.
TEST(FolderChoiceOptions, RelativeFullAndDisplayNames) {
  const struct {
    const char* dataFolder;
    const char* path;
    const char* relative;
    const char* full;
    const char* display;
  } cases[] = {
      {"/in", "sub/y.txt", "sub/y.txt", "/in/sub/y.txt", "sub/y"},
      {"/in/", "sub/y.txt", "sub/y.txt", "/in/sub/y.txt", "sub/y"},
      {"/in", "/in/sub/y.txt", "sub/y.txt", "/in/sub/y.txt", "sub/y"},
      {"/in/", "/in//a.b.csv", "a.b.csv", "/in//a.b.csv", "a.b"},
      {"/in", "/sub/y.txt", "/sub/y.txt", "/in/sub/y.txt", "sub/y"},
      // A sibling folder whose name starts like the data folder is not inside it.
      {"/in", "/input/x.csv", "/input/x.csv", "/in/input/x.csv", "input/x"},
      {"/in", "v1.2/data", "v1.2/data", "/in/v1.2/data", "v1.2/data"},
      {"", "sub/y.txt", "sub/y.txt", "sub/y.txt", "sub/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dataFolder) + " | " + c.path);
    TFolderChoiceOptions choice;
    choice.DataFolder = c.dataFolder;
    EXPECT_EQ(choice.GetRelativeName(c.path), c.relative);
    EXPECT_EQ(choice.GetFullPath(c.path), c.full);
    EXPECT_EQ(choice.GetItemDisplayName(c.path), c.display);
  }
}

TEST(FolderChoiceOptions, RefreshListsItemsAndConfiguresTheSource) {
  TTempDir dir;
  ForceDirectories(dir.File("in/sub"));
  // b.txt is written before a.txt, so the order expected below cannot come from the order of
  // creation.
  WriteWholeFile(dir.File("in/b.txt"), "x\r\n");
  WriteWholeFile(dir.File("in/a.txt"), "");
  WriteWholeFile(dir.File("in/sub/y.txt"), "y\r\n");
  WriteWholeFile(dir.File("in/c.csv"), "z\r\n");
  auto choice = ScannedChoice(dir.File("in"), "*.txt", true);
  EXPECT_EQ(choice->GetItemNames().Join(" "), "a.txt b.txt sub/y.txt");
  EXPECT_EQ(choice->GetFileCount(), 3);
  // a.txt sorts first but is empty, so the first file is b.txt, the first one with data.
  EXPECT_EQ(choice->GetFirstFile(), dir.File("in/b.txt"));
  EXPECT_EQ(choice->GetDataFolder(), dir.File("in"));
  // An item can be looked up by its relative name or by its full path. The result is its position
  // in the sorted list, or -1 for a name with other letter case or a file outside the filter.
  EXPECT_EQ(choice->IndexOfItem("sub/y.txt"), 2);
  EXPECT_EQ(choice->IndexOfItem(dir.File("in/b.txt")), 1);
  EXPECT_EQ(choice->IndexOfItem("SUB/Y.TXT"), -1);  // another file on this system
  EXPECT_EQ(choice->IndexOfItem("c.csv"), -1);

  auto source = NewModel<TTxtSourceOptions>();
  choice->FileNameAsColumn = true;
  choice->FileNameWithoutExt = true;
  // Item 2 is "sub/y.txt", counted from 0. The call sets the source's full path and hands over
  // both file name flags, which were changed after the scan and take effect without another one.
  choice->ConfigSourceOptions(*source, 2);
  EXPECT_EQ(source->SourceFile, dir.File("in/sub/y.txt"));
  EXPECT_TRUE(source->FileNameAsColumn);
  EXPECT_TRUE(source->FileNameWithoutExt);

  // A file added later is seen after the next refresh only.
  WriteWholeFile(dir.File("in/0.txt"), "w\r\n");
  EXPECT_EQ(choice->GetFileCount(), 3);
  choice->Refresh();
  // Four names, not seven: Refresh replaces the earlier list, although TFolderScanner by itself
  // adds to its lists until it is cleared.
  EXPECT_EQ(choice->GetItemNames().Join(" "), "0.txt a.txt b.txt sub/y.txt");
  EXPECT_EQ(choice->GetFirstFile(), dir.File("in/0.txt"));

  // No folder set: no files, not those of the root folder.
  choice->DataFolder.clear();
  // Clearing the field alone leaves the old items in place; the list becomes empty through this
  // scan.
  choice->Refresh();
  EXPECT_EQ(choice->GetFileCount(), 0);
  EXPECT_TRUE(choice->GetItemNames().Empty());
}

TEST(FolderChoiceOptions, MovesConvertedFilesWithoutOverwriting) {
  TTempDir dir;
  ForceDirectories(dir.File("in/sub"));
  ForceDirectories(dir.File("done"));
  // Each file holds its own original path, so the content found in "done" tells which of the two
  // files named a.csv was moved there.
  for (const char* name : {"in/a.csv", "in/b.csv", "in/c.csv", "in/sub/a.csv"})
    WriteWholeFile(dir.File(name), std::string("from ") + name);
  WriteWholeFile(dir.File("done/b.csv"), "already there");
  auto choice = ScannedChoice(dir.File("in"), "*.csv", true);
  choice->MoveToFolder = dir.File("done");
  // c.csv had rejected rows: it is not among the converted files.
  const TStringList converted{dir.File("in/a.csv"), dir.File("in/b.csv"), dir.File("in/sub/a.csv")};

  {
    // This capture lives in its own block, so it is detached before the next one is attached. With
    // MoveFiles off, the call must not log anything either.
    TGlobalLines lines;
    choice->MoveProcessedFiles(converted);  // MoveFiles is off
    EXPECT_EQ(lines.Text(), "");
    EXPECT_TRUE(FileExists(dir.File("in/a.csv")));
  }

  choice->MoveFiles = true;
  TGlobalLines lines;
  // The target is the folder plus the bare file name, without the subfolder. Files are handled in
  // list order: in/a.csv takes done/a.csv first, and in/sub/a.csv then meets an existing file of
  // that name.
  choice->MoveProcessedFiles(converted);
  EXPECT_EQ(ReadWholeFile(dir.File("done/a.csv")), "from in/a.csv");
  EXPECT_FALSE(FileExists(dir.File("in/a.csv")));
  EXPECT_TRUE(lines.Has("[debug]\tMove file " + dir.File("in/a.csv") + " to " + dir.File("done/a.csv")));
  // A clash leaves both files as they were, with a line that says why.
  EXPECT_EQ(ReadWholeFile(dir.File("in/b.csv")), "from in/b.csv");
  EXPECT_EQ(ReadWholeFile(dir.File("done/b.csv")), "already there");
  EXPECT_TRUE(lines.Has("[warn]\tCannot move file " + dir.File("in/b.csv") + " to " + dir.File("done/b.csv") +
                        ": a file of that name is already there. The file stays where it is."));
  // The capital M matters: the warning for this file contains "move file" in lower case, so this
  // looks for the line of a completed move only.
  EXPECT_FALSE(lines.Has("Move file " + dir.File("in/b.csv")));
  // Two converted files of one name from different subfolders: the second
  // stays.
  EXPECT_EQ(ReadWholeFile(dir.File("in/sub/a.csv")), "from in/sub/a.csv");
  EXPECT_FALSE(lines.Has("Move file " + dir.File("in/sub/a.csv")));
  EXPECT_TRUE(FileExists(dir.File("in/c.csv")));

  // A missing target folder: nothing moves, and the line says why.
  choice->MoveToFolder = dir.File("gone");
  // The target folder is not created on demand; the error text of the system ends up in the
  // warning.
  choice->MoveProcessedFiles(TStringList{dir.File("in/c.csv")});
  EXPECT_TRUE(FileExists(dir.File("in/c.csv")));
  EXPECT_TRUE(lines.Has("[warn]\tCannot move file " + dir.File("in/c.csv") + " to " + dir.File("gone/c.csv") +
                        ": No such file or directory. The file stays where it is."));
  choice->MoveToFolder.clear();
  // With an empty target the warning names no destination path, unlike the other failures.
  choice->MoveProcessedFiles(TStringList{dir.File("in/c.csv")});
  EXPECT_TRUE(FileExists(dir.File("in/c.csv")));
  EXPECT_TRUE(lines.Has("[warn]\tCannot move file " + dir.File("in/c.csv") + ": no folder to move it to is set."));
}

// A plain rename cannot cross file systems, so the move has to copy the file and then remove the
// original. The content, the permission bits and the rule against overwriting must survive that
// path too.
TEST(FolderChoiceOptions, MovesAcrossFileSystems) {
  TTempDir dir;
  TDirUnder other("/dev/shm");
  ASSERT_FALSE(other.Path().empty()) << "no folder under /dev/shm, the second file system";
  ASSERT_NE(DeviceOf(other.Path()), DeviceOf(dir.Path())) << "/dev/shm and the temporary folder share one file system";
  // 3 << 20 is 3145728 bytes, filled with a pattern that repeats every 26 letters. A lost block
  // whose size is a power of two is no multiple of 26, so it would shift the letters after it and
  // show up in the comparison.
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  WriteWholeFile(dir.File("a.csv"), big);
  WriteWholeFile(dir.File("b.csv"), "mine");
  // The mode is set explicitly, so the umask has no part in the value compared after the move.
  ASSERT_EQ(::chmod(dir.File("a.csv").c_str(), 0640), 0);
  WriteWholeFile(other.Path() + "/b.csv", "theirs");
  auto choice = ScannedChoice(dir.Path(), "*.csv", false);
  choice->MoveFiles = true;
  choice->MoveToFolder = other.Path();

  TGlobalLines lines;
  choice->MoveProcessedFiles(TStringList{dir.File("a.csv"), dir.File("b.csv")});
  EXPECT_FALSE(FileExists(dir.File("a.csv")));
  EXPECT_EQ(ReadWholeFile(other.Path() + "/a.csv"), big);
  struct stat st {};
  ASSERT_EQ(::stat((other.Path() + "/a.csv").c_str(), &st), 0);
  // The mask 07777 removes the file type bits from st_mode and leaves the permission bits together
  // with setuid, setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(lines.Has("Move file " + dir.File("a.csv") + " to " + other.Path() + "/a.csv"));
  EXPECT_EQ(ReadWholeFile(dir.File("b.csv")), "mine");
  EXPECT_EQ(ReadWholeFile(other.Path() + "/b.csv"), "theirs");
  EXPECT_TRUE(lines.Has("Cannot move file " + dir.File("b.csv")));
}

// A folder session: the registered folder choice finds the files in order,
// the first non-empty file gives the columns, an empty file fails alone,
// every other item reads its own file, and the files converted are moved
// after the last item.
TEST(FolderSession, PreparesEachFileInOrder) {
  TSessionTestSetup setup;
  // Comes before the session is loaded, because the session is built from the type names in the
  // file, such as TxtSet.
  RegisterTextFileModels();
  TTempDir dir;
  ForceDirectories(dir.File("in"));
  ForceDirectories(dir.File("done"));
  WriteWholeFile(dir.File("in/a.csv"), "");
  // The capital B makes the order visible: by plain bytes B.csv would come before a.csv, but the
  // expected order ignores letter case.
  WriteWholeFile(dir.File("in/B.csv"), "x,y\r\nB1,1\r\nB2,2\r\n");
  WriteWholeFile(dir.File("in/c.csv"), "x,y\r\nc1,3\r\n");
  WriteWholeFile(dir.File("in/notes.txt"), "not data\r\n");
  WriteWholeFile(dir.File("in/.DS_Store"), "x,y\r\n");
  const std::string file = dir.File("folder.ldm");
  WriteWholeFile(file, "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                           dir.File("in") + "\r\nFilter=*.csv\r\nMoveFiles=1\r\nMoveToFolder=" + dir.File("done") +
                           "\r\nSourceDelimiter=,\r\nSourceHeader=1\r\nTableName=t\r\n");

  auto session = setup.Factory->NewSessionFromFile(file);
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSet());
  // The pointer form of the cast gives null for another type, which the assertion can report; the
  // reference form above would throw.
  ASSERT_NE(dynamic_cast<TFolderChoiceOptions*>(&sourceSet.Choice()), nullptr);
  ASSERT_EQ(session->GetItemCount(), 3);
  EXPECT_EQ(sourceSet.GetItemNames().Join(" "), "a.csv B.csv c.csv");
  // This reference is taken once and used for every item. ConfigOne points the same source object
  // at the next file, which is why GetSourceName in the loop returns a different path each round.
  TSourceOptions& source = sourceSet.CurrentSource();
  EXPECT_EQ(source.ColumnNames.Join(","), "x,y");  // from B.csv, the first with data
  dynamic_cast<TMemoryDestOptions&>(session->DestSet().CurrentDest()).DestFieldNames = TStringList{"x", "y"};

  // Each item as the run engine takes it: a failing item is noted and the
  // next one goes on; only the items read whole count as converted.
  TConvertItem& item = session->ConvertItem();
  std::vector<std::string> read, failures;
  TStringList converted;
  for (int i = 0; i < session->GetItemCount(); ++i) {
    SCOPED_TRACE(i);
    // Only ConfigOne and Prepare are covered. An error while rows are read is not caught here and
    // would fail the test.
    try {
      session->ConfigOne(i);
      EXPECT_EQ(session->GetSourceItemName(), std::vector<std::string>({"a.csv", "B.csv", "c.csv"})[i]);
      item.Prepare();
    } catch (const Exception& e) {
      failures.push_back(e.Message());
      // Skips the Add at the end of the loop, so a failed file is not in the list handed to
      // AfterConvertAll and stays in its folder.
      continue;
    }
    // Fetched anew for each item, after Prepare has succeeded.
    TDataReader& reader = *item.DataReader();
    reader.Open();
    while (reader.HasNext()) {
      reader.Next();
      read.emplace_back(reader.GetValue(0));
    }
    reader.Close();
    converted.Add(source.GetSourceName());
  }
  EXPECT_EQ(TStringList(failures).Join(" | "), "The file is empty: " + dir.File("in/a.csv"));
  // Only the first column is collected. "x" is absent, so the header line was skipped in both
  // files and not just in the first.
  EXPECT_EQ(TStringList(read).Join(" "), "B1 B2 c1");
  EXPECT_EQ(converted.Join(" "), dir.File("in/B.csv") + " " + dir.File("in/c.csv"));

  // Takes the full paths of the converted files and leads to their move, since the session file
  // has MoveFiles=1.
  sourceSet.AfterConvertAll(converted);
  EXPECT_TRUE(FileExists(dir.File("done/B.csv")));
  EXPECT_TRUE(FileExists(dir.File("done/c.csv")));
  EXPECT_TRUE(FileExists(dir.File("in/a.csv")));
  EXPECT_TRUE(FileExists(dir.File("in/notes.txt")));
}

// A copy whose original cannot be removed is taken back: the file is never
// left in both folders.
TEST(FolderChoiceOptions, CrossFileSystemMoveKeepsOneCopy) {
  // Declared ahead of the folders, so it is destroyed after them and they are made and removed
  // while it is in force.
  TTestUnprivileged asNobody;  // root may remove files from a read-only folder
  TTempDir dir;
  TDirUnder other("/dev/shm");
  ASSERT_FALSE(other.Path().empty()) << "no folder under /dev/shm, the second file system";
  ASSERT_NE(DeviceOf(other.Path()), DeviceOf(dir.Path())) << "/dev/shm and the temporary folder share one file system";
  ForceDirectories(dir.File("in"));
  WriteWholeFile(dir.File("in/a.csv"), "data");
  auto choice = ScannedChoice(dir.File("in"), "*.csv", false);
  choice->MoveFiles = true;
  choice->MoveToFolder = other.Path();
  // Removing a file needs write permission on its folder, not on the file. With 0555 the copy can
  // still be read and written, but deleting the original fails. The mode is set back after the
  // move so that the temporary folder can be cleaned up.
  ASSERT_EQ(::chmod(dir.File("in").c_str(), 0555), 0);
  TGlobalLines lines;
  choice->MoveProcessedFiles(TStringList{dir.File("in/a.csv")});
  ::chmod(dir.File("in").c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(dir.File("in/a.csv")), "data");
  EXPECT_FALSE(FileExists(other.Path() + "/a.csv"));
  EXPECT_TRUE(lines.Has("Cannot move file " + dir.File("in/a.csv") + " to " + other.Path() +
                        "/a.csv: Permission denied. The file stays where it is."));
}

// A matching entry that should be a file but cannot be read is an item of
// its own that fails; an entry that is no file is left out with a warning.
// Each is reported once, although loading a session scans the folder twice.
TEST(FolderSession, EntriesThatCannotBeReadFailAndOthersAreReported) {
  TTestUnprivileged asNobody;  // root reads every file
  TSessionTestSetup setup;
  RegisterTextFileModels();
  TTempDir dir;
  const std::string in = dir.File("in");
  // A folder whose name matches the filter.
  ForceDirectories(in + "/d.csv");
  WriteWholeFile(in + "/a.csv", "x,y\r\na1,1\r\n");
  WriteWholeFile(in + "/b.csv", "x,y\r\nb1,1\r\n");
  ASSERT_EQ(::chmod((in + "/b.csv").c_str(), 0), 0);
  ASSERT_EQ(::symlink("gone.csv", (in + "/c.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo((in + "/e.csv").c_str(), 0644), 0);
  // Attached before the session is created, because the scan warnings are written while it loads.
  TGlobalLines lines;
  auto session = setup.Factory->NewSessionFromFile(WriteFolderSession(dir, in, "Filter=*.csv\r\n"));
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSet());
  EXPECT_EQ(sourceSet.GetItemNames().Join(" "), "a.csv b.csv c.csv");
  dynamic_cast<TMemoryDestOptions&>(session->DestSet().CurrentDest()).DestFieldNames = TStringList{"x", "y"};
  std::vector<std::string> failures;
  for (int i = 0; i < session->GetItemCount(); ++i) {
    try {
      session->ConfigOne(i);
      session->ConvertItem().Prepare();
    } catch (const Exception& e) {
      failures.push_back(e.Message());
    }
  }
  ASSERT_EQ(failures.size(), 2u);
  // For b.csv only the path in the message is checked; the broken link below has to give the exact
  // text.
  EXPECT_NE(failures[0].find(in + "/b.csv"), std::string::npos) << failures[0];
  EXPECT_EQ(failures[1], "Can not find file: " + in + "/c.csv");
  for (const std::string& line :
       {"Cannot read \"" + in + "/b.csv\": Permission denied; its item fails.",
        "Cannot read \"" + in + "/c.csv\": a broken link (No such file or directory); its item fails.",
        "Skipped \"" + in + "/d.csv\": a folder, and subfolders are not searched.",
        "Skipped \"" + in + "/e.csv\": not a file but a FIFO."}) {
    const std::string text = lines.Text();
    // The first search includes the level. The second leaves it out, so a repeat at any level is
    // found. It starts at "at" plus the line's length, which is past the start of the first match
    // and so cannot find that one again.
    const size_t at = text.find("[warn]\t" + line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find(line, at + line.size()), std::string::npos) << "reported twice: " << line;
  }
}
