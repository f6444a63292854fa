/*
 * Runs the folder scanner over small real directory trees and checks which paths it takes, in what
 * order, which file it names as the first with data, and what it notes about entries it left out
 * or could not read. The tables describe a tree in a short notation that MakeTree turns into
 * files, folders, FIFOs and links. A scanner gets folder, filter and depth before Scan, and its
 * public result fields are then compared with the temporary path stripped or replaced. Files and
 * Count grow with repeated scans until Clear, so the table tests use a new scanner per row.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "TestUnprivileged.h"
#include "UFolderScanner.h"
#include "UPaths.h"

namespace {
// Builds a tree under root from entries: "name" a file holding one line,
// "name=" an empty file, "name/" a folder, "name|" a FIFO, "name->target" a
// symbolic link.
void MakeTree(const std::string& root, const std::vector<std::string>& entries) {
  // Entries are made in the order given, so a folder has to be listed before the files in it. An
  // entry must not be empty, since back() needs a character.
  for (const std::string& entry : entries) {
    // Looked for first, because the last character of a link entry belongs to its target. The
    // target is stored as written and resolves from the link's own folder: "sub/up->.." leads back
    // to root.
    const size_t arrow = entry.find("->");
    if (arrow != std::string::npos) {
      // A failed ASSERT leaves only this function, not the test that called it, and requires the
      // function to return void.
      ASSERT_EQ(::symlink(entry.substr(arrow + 2).c_str(), (root + "/" + entry.substr(0, arrow)).c_str()), 0);
    } else if (entry.back() == '/') {
      ASSERT_TRUE(ForceDirectories(root + "/" + entry));
    } else if (entry.back() == '|') {
      ASSERT_EQ(::mkfifo((root + "/" + entry.substr(0, entry.size() - 1)).c_str(), 0644), 0);
    } else if (entry.back() == '=') {
      WriteWholeFile(root + "/" + entry.substr(0, entry.size() - 1), "");
    } else {
      WriteWholeFile(root + "/" + entry, "a,b\r\n");
    }
  }
}

// The files found, relative to root, joined by " ".
std::string Relative(const std::string& root, const TStringList& files) {
  std::string text;
  // Cuts root and one slash, so each path has to start with exactly that. A doubled slash would
  // remain visible as a leading "/".
  for (const std::string& f : files) text += (text.empty() ? "" : " ") + f.substr(root.size() + 1);
  return text;
}
}  // namespace

TEST(FolderScanner, ScanTable) {
  const std::vector<std::string> mixed = {"a.txt", "b.TXT", "c.csv", "d.txt="};
  const struct {
    const char* name;
    std::vector<std::string> entries;
    // The two parts of a mask differ: a fixed or wildcard extension is matched with its letter
    // case, so "*.txt" leaves out b.TXT, while the part before it ignores case, so "a*.txt" takes
    // A1.txt. "*.*" also takes names without a dot.
    const char* filter;
    // With recursion a folder's own files come before those of its subfolders. Folders follow the
    // same order as files: "sub" precedes "Sub2", as SUB is a prefix of SUB2. A folder reached by
    // several links is scanned once, under the name that comes first.
    bool recursive;
    // Names compare as upper case, and equal ones then by bytes: B.csv and b.csv both give B.CSV,
    // and "B" (0x42) is below "b" (0x62). "_" (0x5F) is above the capital letters, so _x.csv is
    // last. Digits are plain text, so 10.csv precedes 9.csv.
    const char* files;  // found, in order
    // The first file that is not empty, or "" if there is none; empty files still count as found.
    const char* first;  // FirstFile
  } cases[] = {
      {"exact extension", mixed, "*.txt", false, "a.txt d.txt", "a.txt"},
      {"upper-case mask takes upper-case extensions only", mixed, "*.TXT", false, "b.TXT", "b.TXT"},
      {"every file", mixed, "*.*", false, "a.txt b.TXT c.csv d.txt", "a.txt"},
      {"empty first file", {"0.csv=", "1.csv", "2.csv"}, "*.csv", false, "0.csv 1.csv 2.csv", "1.csv"},
      {"only empty files", {"0.csv=", "1.csv="}, "*.csv", false, "0.csv 1.csv", ""},
      {"DS_Store skipped", {".DS_Store", "x.csv", "y.csv"}, "*.*", false, "x.csv y.csv", "x.csv"},
      {"names without a dot", {"data", "Makefile", "z.csv"}, "*.*", false, "data Makefile z.csv", "data"},
      {"mask ignores letter case", {"A1.txt", "a2.txt", "b.txt"}, "a*.txt", false, "A1.txt a2.txt", "A1.txt"},
      {"mask without extension", {"data", "data.csv", "Data2.txt", "x.csv"}, "data*", false,
       "data data.csv Data2.txt", "data"},
      {"wildcard extension keeps letter case", {"a.txt", "b.TXT", "c.tmt"}, "*.t?t", false, "a.txt c.tmt",
       "a.txt"},
      {"sorted as upper case, then bytes", {"b.csv", "B.csv", "a.csv", "_x.csv", "10.csv", "9.csv"}, "*.csv",
       false, "10.csv 9.csv a.csv B.csv b.csv _x.csv", "10.csv"},
      {"not recursive", {"b.txt", "A.txt", "sub/", "sub/y.txt"}, "*.txt", false, "A.txt b.txt", "A.txt"},
      {"depth first, files first",
       {"b.txt", "A.txt", "sub/", "sub/y.txt", "sub/deeper/", "sub/deeper/z.txt", "Sub2/", "Sub2/w.txt",
        "sub/x.csv"},
       "*.txt", true, "A.txt b.txt sub/y.txt sub/deeper/z.txt Sub2/w.txt", "A.txt"},
      // A broken link is taken, so that its item fails instead of vanishing.
      {"links: file followed, broken taken", {"m.txt->gone.txt", "a.txt", "l.txt->a.txt"}, "*.txt", false,
       "a.txt l.txt m.txt", "a.txt"},
      {"link loop scanned once", {"a.txt", "sub/", "sub/y.txt", "sub/up->.."}, "*.txt", true, "a.txt sub/y.txt",
       "a.txt"},
      {"two links to one folder", {"d/", "d/y.txt", "e->d", "f->d"}, "*.txt", true, "d/y.txt", "d/y.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    MakeTree(dir.Path(), c.entries);
    TFolderScanner scanner;
    scanner.SetFolder(dir.Path());
    scanner.SetFilter(c.filter);
    scanner.SetRecursive(c.recursive);
    scanner.Scan();
    EXPECT_EQ(Relative(dir.Path(), scanner.Files), c.files);
    EXPECT_EQ(scanner.Count, scanner.Files.Count());
    // Tests for an empty expectation first, because dir.File adds the folder's path and would not
    // give an empty string.
    EXPECT_EQ(scanner.FirstFile, *c.first ? dir.File(c.first) : "");
  }
}

TEST(FolderScanner, MissingFolderEmptyFolderAndClear) {
  TTempDir dir;
  MakeTree(dir.Path(), {"a.txt"});
  TFolderScanner scanner;
  scanner.SetFilter("*.*");
  scanner.SetFolder(dir.File("missing"));
  // A missing folder ends in an empty result and not in an exception.
  scanner.Scan();
  EXPECT_EQ(scanner.Count, 0);
  EXPECT_EQ(scanner.FirstFile, "");

  // No folder scans nothing (not the root folder).
  scanner.SetFolder("");
  scanner.Scan();
  EXPECT_EQ(scanner.Count, 0);

  // A trailing "/" or none gives the same paths; a scan adds to the lists
  // until they are cleared.
  scanner.SetFolder(dir.Path() + "/");
  scanner.Scan();
  scanner.SetFolder(dir.Path());
  scanner.Scan();
  // Duplicates are kept. The rule that a folder is scanned once holds within one Scan only, so the
  // second call visits the folder again and lists a.txt a second time.
  EXPECT_EQ(scanner.Files.Join(" "), dir.File("a.txt") + " " + dir.File("a.txt"));
  EXPECT_EQ(scanner.Count, 2);
  scanner.Clear();
  EXPECT_EQ(scanner.Count, 0);
  EXPECT_EQ(scanner.FirstFile, "");
  EXPECT_TRUE(scanner.Files.Empty());
}

TEST(FolderScanner, UnreadableFileIsTakenButNotTheFirstFile) {
  TTestUnprivileged asNobody;  // every file is readable for root
  TTempDir dir;
  MakeTree(dir.Path(), {"1.csv", "2.csv"});
  // The file keeps its content, so it is the missing permission and not an empty file that rules
  // it out as FirstFile.
  ASSERT_EQ(::chmod(dir.File("1.csv").c_str(), 0), 0);
  TFolderScanner scanner;
  scanner.SetFolder(dir.Path());
  scanner.SetFilter("*.csv");
  scanner.Scan();
  EXPECT_EQ(scanner.Files.Join(" "), dir.File("1.csv") + " " + dir.File("2.csv"));  // taken, so its item fails
  EXPECT_EQ(scanner.FirstFile, dir.File("2.csv"));
  EXPECT_EQ(scanner.Notes.Join(" | "), "Cannot read \"" + dir.File("1.csv") + "\": Permission denied; its item fails.");
}

// Nothing is passed over in silence: each matching entry that is left out,
// and each one that is taken but cannot be read, has a line saying why.
TEST(FolderScanner, NotesSayWhyEntriesAreLeftOutOrCannotBeRead) {
  const struct {
    const char* name;
    std::vector<std::string> entries;
    bool recursive;
    const char* files;
    const char* notes;  // joined by " | ", "<dir>" standing for the folder
  } cases[] = {
      {"other kinds of entry",
       {"a.csv", "b.csv|", "c.csv/", "d.csv->gone", "e.txt|", "f/", ".DS_Store", "loop.csv->loop.csv"}, false,
       "a.csv d.csv loop.csv",
       "Skipped \"<dir>/b.csv\": not a file but a FIFO."
       " | Skipped \"<dir>/c.csv\": a folder, and subfolders are not searched."
       " | Cannot read \"<dir>/d.csv\": a broken link (No such file or directory); its item fails."
       " | Cannot read \"<dir>/loop.csv\": a broken link (Too many levels of symbolic links); its item fails."},
      {"folders when searched", {"a.csv", "c.csv/", "c.csv/x.csv", "c.csv/up->.."}, true, "a.csv c.csv/x.csv",
       "Skipped folder \"<dir>/c.csv/up\": it was scanned already (a link leads back to it)."},
      {"nothing to say", {"a.csv", "b.txt|", "sub/"}, false, "a.csv", ""},
  };
  // The filter is "*.csv" in each row, so entries such as "e.txt|" or "f/" do not match and leave
  // no note. Notes come in the order of the names: b, c, d, loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    MakeTree(dir.Path(), c.entries);
    TFolderScanner scanner;
    scanner.SetFolder(dir.Path());
    scanner.SetFilter("*.csv");
    // This flag decides what a folder named c.csv means: without recursion it is a matching entry
    // left out with a note, with recursion it is searched and gets none. Its link "up" leads to
    // the top folder, which the scan has already visited.
    scanner.SetRecursive(c.recursive);
    scanner.Scan();
    EXPECT_EQ(Relative(dir.Path(), scanner.Files), c.files);
    EXPECT_EQ(scanner.Count, scanner.Files.Count());
    EXPECT_EQ(scanner.FirstFile, dir.File("a.csv"));
    std::string notes = scanner.Notes.Join(" | ");
    // Searches from the start each time and ends when no path is left. The replacement "<dir>"
    // does not contain the path, so the loop cannot go on forever.
    for (size_t at; (at = notes.find(dir.Path())) != std::string::npos;) notes.replace(at, dir.Path().size(), "<dir>");
    EXPECT_EQ(notes, c.notes);
    scanner.Clear();
    EXPECT_TRUE(scanner.Notes.Empty());
  }
}
