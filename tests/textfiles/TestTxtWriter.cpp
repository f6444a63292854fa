/*
 * Checks, byte for byte, what TTxtWriter puts on disk and what TBadFileCreator saves of a reader's
 * rejected rows. The tests of the writer's output go through WriteRows, which takes one writer
 * from its settings through BeforeWork, the rows and AfterWork, then reads the file back. The
 * rejected-row tests open a reader and call PrepareFromReader, StartCreate, WriteBadRow or
 * AppendText, and Finish, in that order. They share a run object and a redirected data folder from
 * the fixture: the run ties separate creators together, so that successive items get successive
 * file names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "../core/MemoryReader.h"
#include "TestSupport.h"
#include "UBadFileCreator.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UTxtReader.h"
#include "UTxtWriter.h"

namespace {
// The first row fixes the number of columns, named c0, c1 and so on. An empty list of rows
// therefore throws at rows.at(0), and a later row must not be longer than the first, because
// SetValue raises for an index without a field.
std::string WriteRows(const std::string& file, const std::string& encoding,
                      const std::vector<std::vector<std::string>>& rows, bool header = false,
                      char quote = '"') {
  TTxtWriter w;
  w.SetFileName(file);
  w.SetEncoding(encoding);
  w.SetDelimiter(",");
  w.SetQuoteChar(quote);
  w.SetWriteHeader(header);
  TStringList names;
  for (size_t i = 0; i < rows.at(0).size(); ++i) names.Add("c" + std::to_string(i));
  w.SetFieldNames(names);
  w.BeforeWork();
  for (const auto& row : rows) {
    w.NewRow();
    for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
    w.Write();
  }
  w.AfterWork();
  // Read only after AfterWork has finished the file. The expanded name is needed because a
  // placeholder such as #yyyy# makes the real name differ from the one passed in.
  return ReadWholeFile(w.ExpandedFileName());
}
}  // namespace

TEST(TxtWriter, EncodingsByteExact) {
  TTempDir dir;
  // "A", e acute (2 bytes), a 4-byte character (a surrogate pair in UTF-16).
  const std::string text = "A\xC3\xA9\xF0\x9F\x98\x80";
  // The two UTF-16 strings need an explicit length, since their zero bytes would end a plain C
  // string. 18 is 2 bytes of byte order mark plus 8 code units of 2 bytes: quote, A, e acute, two
  // surrogates, quote, CR and LF.
  const struct { const char* encoding; std::string bytes; } cases[] = {
      {"ANSI", "\"A\xC3\xA9\xF0\x9F\x98\x80\"\r\n"},
      {"UTF-8", "\"A\xC3\xA9\xF0\x9F\x98\x80\"\r\n"},
      {"UTF-8 + BOM", "\xEF\xBB\xBF\"A\xC3\xA9\xF0\x9F\x98\x80\"\r\n"},
      {"Unicode", std::string("\xFF\xFE\"\0A\0\xE9\0\x3D\xD8\x00\xDE\"\0\r\0\n\0", 18)},
      {"Unicode Big Endian", std::string("\xFE\xFF\0\"\0A\0\xE9\xD8\x3D\xDE\x00\0\"\0\r\0\n", 18)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WriteRows(dir.File("out.txt"), c.encoding, {{text}}), c.bytes) << c.encoding;
}

TEST(TxtWriter, QuotingAndLineBreaks) {
  TTempDir dir;
  // With the double quote as quote character, a double quote inside a value is doubled, so say
  // "hi" ends in three quotes: two for its own and one that closes the field. Line breaks inside
  // values stay as they are; CR LF is added only at the end of the row. Empty values still get
  // their quotes.
  const struct { char quote; std::vector<std::string> row; const char* line; } cases[] = {
      {'"', {"a", "b,c", "say \"hi\""}, "\"a\",\"b,c\",\"say \"\"hi\"\"\"\r\n"},
      {'"', {"x\r\ny", "p\nq", "r\rs"}, "\"x\r\ny\",\"p\nq\",\"r\rs\"\r\n"},
      {'\'', {"say \"hi\"", "it's"}, "'say \"hi\"','it's'\r\n"},
      {'"', {"", ""}, "\"\",\"\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteRows(dir.File("q.csv"), "UTF-8", {c.row}, false, c.quote), c.line);
  // The header names are quoted as they stand.
  EXPECT_EQ(WriteRows(dir.File("h.csv"), "UTF-8", {{"1", "2"}}, true), "\"c0\",\"c1\"\r\n\"1\",\"2\"\r\n");
}

TEST(TxtWriter, BackupAndDatePlaceholders) {
  TTempDir dir;
  const std::string out = dir.File("out.csv");
  WriteRows(out, "UTF-8", {{"first"}});
  WriteRows(out, "UTF-8", {{"second"}});
  EXPECT_EQ(ReadWholeFile(out + ".bak"), "\"first\"\r\n");
  WriteRows(out, "UTF-8", {{"third"}});
  // Only one generation is kept: the third run replaces the backup holding "first" with the output
  // of the second.
  EXPECT_EQ(ReadWholeFile(out + ".bak"), "\"second\"\r\n");
  EXPECT_EQ(ReadWholeFile(out), "\"third\"\r\n");

  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Nothing here makes sub/dir, so the writer has to create both folders. The expected name adds
  // 1900 because tm_year counts from that year: 124 stands for 2024.
  WriteRows(dir.File("sub/dir/out_#yyyy#.csv"), "UTF-8", {{"y"}});
  EXPECT_TRUE(FileExists(dir.File("sub/dir/out_" + std::to_string(tm.tm_year + 1900) + ".csv")));
}

TEST(TxtWriter, MisuseRaises) {
  TTempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("m.csv"));
  w.SetEncoding("UTF-8");
  w.SetFieldNames(TStringList{"a"});
  w.NewRow();
  EXPECT_THROW(w.Write(), Exception);  // no file yet
  w.BeforeWork();
  w.NewRow();
  // Field indexes start at 0, so with the single field "a" index 1 is already out of range.
  EXPECT_THROW(w.SetValue(1, "x"), Exception);
  w.AfterWork();
  // A file in a folder that cannot be made fails at the start, not silently.
  TTxtWriter bad;
  // A regular file takes the name that the folder would need. This fails for a root user too, whom
  // missing permissions would not stop.
  WriteWholeFile(dir.File("plain"), "");
  bad.SetFileName(dir.File("plain/out.csv"));
  EXPECT_THROW(bad.BeforeWork(), Exception);
}

// Gives each test its own data folder and a run that is already open. FRun is optional so that it
// can be made after the environment variable is set, and replaced within a test to begin a new
// run. It is declared after FDir and so ends before FDir is destroyed.
class BadFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
    FRun.emplace();
  }
  std::string BadFile(const std::string& name = "memory_bad.csv") { return GetAppDataDir() + name; }
  // One item whose rows are all rejected.
  static std::string RejectAll(TMemoryReader& reader, std::vector<std::string>* errors = nullptr) {
    TBadFileCreator bad;
    if (errors) bad.SetOnSaveError([errors](const std::string& text) { errors->push_back(text); });
    bad.PrepareFromReader(&reader);
    bad.StartCreate();
    while (reader.HasNext()) {
      reader.Next();
      // WriteBadRow takes no row: it saves the one the reader stands on, so it has to follow Next.
      bad.WriteBadRow();
    }
    bad.Finish();
    return bad.BadFileName();
  }
  TTempDir FDir;
  std::optional<TBadFileCreator::TRun> FRun;
};

TEST_F(BadFileTest, RejectedRowsFileWholeFile) {
  TMemoryReader reader({"id", "text"}, {{"1", "a,\"b\""}, {"2", "ok"}, {"3", "x\r\ny"}});
  reader.SetHasHeader(true);
  reader.Open();
  TBadFileCreator bad;
  bad.PrepareFromReader(&reader);
  bad.StartCreate();
  EXPECT_FALSE(FileExists(BadFile()));  // nothing until the first rejected row
  reader.Next();
  bad.WriteBadRow();
  reader.Next();
  // Row 2 is passed over without WriteBadRow, as an accepted row would be, and must be missing
  // from the file.
  reader.Next();
  bad.WriteBadRow();
  bad.Finish();
  EXPECT_EQ(ReadWholeFile(BadFile()),
            "\xEF\xBB\xBF\"id\",\"text\"\r\n\"1\",\"a,\"\"b\"\"\"\r\n\"3\",\"x\r\ny\"\r\n");
}

// The file exists to be corrected and loaded again: read with the
// session's settings (multi-line records) it gives back every rejected
// record and the header exactly.
TEST_F(BadFileTest, RejectedRowsReadBackExactly) {
  const std::vector<std::string> names = {"id", "say \"hi\"", "a,b"};
  // Each row holds values that a careless reader or writer would change: the three kinds of line
  // break, a value that is nothing but a break, outer spaces, a blank line inside a record and an
  // empty last field. The value of two quotes is written as six, four for the doubled pair and two
  // around it.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "x\r\ny", "p\nq"},        {"2", "r\rs", "\"quoted\", and more"},
      {"3", "\r\n", "ends with\n"},    {"4", " lead and trail ", "\"\""},
      {"5", "Ünal\r\n\r\nline 3", ""},
  };
  TMemoryReader source(names, rows);
  source.SetHasHeader(true);
  source.Open();
  const std::string file = RejectAll(source);

  TTxtReader reader;
  reader.SetFileName(file);
  // The reader has to find the encoding by itself; the non-ASCII letter in the last row shows
  // whether it took the file as UTF-8.
  reader.SetEncoding("Auto Detect");
  reader.SetMultiLine(true);
  reader.SetDelimiter(',');
  reader.SetQuote('"');
  reader.SetHasHeader(true);
  reader.Open();
  std::vector<std::string> readNames;
  for (int i = 0; i < reader.GetColumnCount(); ++i) readNames.push_back(reader.GetFieldName(i));
  EXPECT_EQ(readNames, names);
  std::vector<std::vector<std::string>> readRows;
  while (reader.HasNext()) {
    reader.Next();
    std::vector<std::string> row;
    for (int i = 0; i < reader.GetColumnCount(); ++i) row.emplace_back(reader.GetValue(i));
    readRows.push_back(row);
  }
  EXPECT_EQ(readRows, rows);
}

TEST_F(BadFileTest, NoRejectionKeepsEarlierFileOnlyAsBackup) {
  WriteWholeFile(BadFile(), "from an earlier run");
  WriteWholeFile(BadFile() + ".bak", "older");
  // Without rows WriteBadRow is never called, so the earlier file must be moved aside by the other
  // calls. The move also replaces the older backup.
  TMemoryReader reader({"id"}, {});
  reader.Open();
  RejectAll(reader);
  EXPECT_FALSE(FileExists(BadFile()));
  EXPECT_EQ(ReadWholeFile(BadFile() + ".bak"), "from an earlier run");
}

TEST_F(BadFileTest, EveryItemOfARunKeepsItsRowsInAFileOfItsOwn) {
  const std::string b2 = BadFile("memory_bad_2.csv"), b3 = BadFile("memory_bad_3.csv"), b4 = BadFile("memory_bad_4.csv");
  // The run has been alive since SetUp, so these files are moved aside by later work, not by its
  // constructor. The ninth name is never reached by the four items and must be cleared all the
  // same.
  WriteWholeFile(BadFile(), "old run");
  WriteWholeFile(b3, "old run 3");
  WriteWholeFile(BadFile("memory_bad_9.csv"), "old run 9");
  TMemoryReader first({"id"}, {{"1"}}), second({"id"}, {{"2"}}), clean({"id"}, {}), fourth({"id"}, {{"4"}});
  for (TMemoryReader* r : {&first, &second, &clean, &fourth}) r->Open();
  EXPECT_EQ(RejectAll(first), BadFile());
  {
    // A run made inside another joins it: the numbering goes on to the second name here, and the
    // end of this inner run does not restart it for the items that follow.
    TBadFileCreator::TRun session;  // a workspace's session is part of the run
    EXPECT_EQ(RejectAll(second), b2);
  }
  RejectAll(clean);  // takes the third name, without a file
  EXPECT_EQ(RejectAll(fourth), b4);
  EXPECT_EQ(ReadWholeFile(BadFile()), "\xEF\xBB\xBF\"1\"\r\n");
  EXPECT_EQ(ReadWholeFile(b2), "\xEF\xBB\xBF\"2\"\r\n");
  EXPECT_FALSE(FileExists(b3));
  EXPECT_EQ(ReadWholeFile(b4), "\xEF\xBB\xBF\"4\"\r\n");
  // Every earlier run's file of these names is only a backup now.
  EXPECT_EQ(ReadWholeFile(BadFile() + ".bak"), "old run");
  EXPECT_EQ(ReadWholeFile(b3 + ".bak"), "old run 3");
  EXPECT_FALSE(FileExists(BadFile("memory_bad_9.csv")));
  EXPECT_EQ(ReadWholeFile(BadFile("memory_bad_9.csv.bak")), "old run 9");

  // A new run of fewer items starts again from the first name; the last
  // run's files are the backups.
  FRun.reset();
  FRun.emplace();
  TMemoryReader again({"id"}, {{"5"}});
  again.Open();
  EXPECT_EQ(RejectAll(again), BadFile());
  EXPECT_EQ(ReadWholeFile(BadFile()), "\xEF\xBB\xBF\"5\"\r\n");
  EXPECT_EQ(ReadWholeFile(BadFile() + ".bak"), "\xEF\xBB\xBF\"1\"\r\n");
  EXPECT_FALSE(FileExists(b2));
  EXPECT_FALSE(FileExists(b4));
  EXPECT_EQ(ReadWholeFile(b4 + ".bak"), "\xEF\xBB\xBF\"4\"\r\n");
}

TEST_F(BadFileTest, RowThatDoesNotFitIsReportedAndLeavesNoPartOfIt) {
  ForceDirectories(GetAppDataDir());
  TSmallDisk disk(GetAppDataDir(), 4096);
  const std::string big(3000, 'x');
  // The first row takes 3011 bytes with the byte order mark, which leaves 1085 of 4096. The second
  // needs 3008 and fails; the third needs 13 and fits once the partial row is gone.
  TMemoryReader reader({"id", "text"}, {{"1", big}, {"2", big}, {"3", "small"}});
  reader.Open();
  std::vector<std::string> errors;
  RejectAll(reader, &errors);
  // The second row only partly fitted: it is taken out again, and the third
  // follows the first.
  EXPECT_EQ(ReadWholeFile(BadFile()), "\xEF\xBB\xBF\"1\",\"" + big + "\"\r\n\"3\",\"small\"\r\n");
  // ASSERT ends the test on a wrong count, before errors[0] could read past the end of an empty
  // vector.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("The rejected row at Row 2 could not be saved in the rejected-rows file \"" +
                                    BadFile() + "\": "))
      << errors[0];
  EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
}

TEST_F(BadFileTest, FullDiskLosesNoEarlierFileAndReportsEveryRow) {
  ForceDirectories(GetAppDataDir());
  TSmallDisk disk(GetAppDataDir(), 4096);
  WriteWholeFile(BadFile(), std::string(4096, 'o'));  // the disk is full
  TMemoryReader reader({"id"}, {{"1"}, {"2"}});
  reader.Open();
  std::vector<std::string> errors;
  RejectAll(reader, &errors);
  // The old content survives because it is renamed, not copied. No empty file may stay behind when
  // not one row could be saved.
  EXPECT_FALSE(FileExists(BadFile()));
  EXPECT_EQ(ReadWholeFile(BadFile() + ".bak"), std::string(4096, 'o'));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].starts_with("The rejected row at Row 1 could not be saved")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("The rejected row at Row 2 could not be saved")) << errors[1];
}

TEST_F(BadFileTest, RowAfterBatchTextIsKept) {
  TMemoryReader reader({"id", "v"}, {{"9", "z"}});
  reader.Open();
  reader.Next();
  TBadFileCreator bad;
  bad.PrepareFromReader(&reader);
  bad.StartCreate();
  // The text is already formatted, with its own quotes and line ends. Its closing CR LF is what
  // puts the next row on a line of its own, and the byte order mark comes once, before the text.
  bad.AppendText("\"7\",\"x\"\r\n\"8\",\"y\"\r\n");
  bad.WriteBadRow();
  bad.Finish();
  EXPECT_EQ(ReadWholeFile(BadFile()), "\xEF\xBB\xBF\"7\",\"x\"\r\n\"8\",\"y\"\r\n\"9\",\"z\"\r\n");
}

TEST_F(BadFileTest, EmptyBatchTextMarksNoRows) {
  TMemoryReader reader({"id", "v"}, {{"9", "z"}});
  reader.Open();
  reader.Next();
  TBadFileCreator bad;
  bad.PrepareFromReader(&reader);
  bad.StartCreate();
  bad.AppendText("");
  // StartCreate and an empty text together must not count as a rejected row.
  EXPECT_FALSE(bad.HasBadRows());
  bad.Finish();
}

TEST(TxtWriter, TakesNamesAndTypesFromTheSourceStructure) {
  TTableStruct source;
  source.TableName = "orders";
  source.SetFieldNames(TStringList{"id", "placed"});
  // Only one of the two fields gets a type; the expected size of 1 shows that no entry is made up
  // for "placed".
  source.FieldTypes["id"] = TFieldType::ftInteger;
  TTxtWriter w;
  w.InitBySourceTableStruct(source);
  EXPECT_EQ(w.TableName(), "orders");
  EXPECT_EQ(w.GetFieldNames().Join(","), "id,placed");
  EXPECT_EQ(w.FieldTypes().size(), 1u);
  // Output names already set are kept; the source names are always taken.
  TTxtWriter named;
  named.SetFieldNames(TStringList{"a", "b"});
  named.InitBySourceTableStruct(source);
  EXPECT_EQ(named.GetFieldNames().Join(","), "a,b");
  EXPECT_EQ(named.SourceFieldNames().Join(","), "id,placed");
}
