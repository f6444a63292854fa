/*
 * Takes conversion sessions from their type text and INI section to the records an item reads. A
 * session is built by the factory or loaded from a file, ConfigOne selects one of its items, and
 * Prepare then sets up the reader and the writer. The first tests cover storage: exact keys,
 * number ranges, backups, foreign content and old files. The later ones cover folder imports,
 * where all items share one destination and the writer's work must begin once and end once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SessionFixtures.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UConvertItem.h"
#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UIniFile.h"
#include "UItemMapOptions.h"
#include "UMRUListFileStore.h"
#include "UNItemSourceSetOptions.h"
#include "UPaths.h"
#include "USourceSetOptions.h"
#include "USysUtils.h"
#include "UTxtSourceOptions.h"

namespace {

// Applied to a header line with a comma, this gives one less than the number of columns.
size_t TextCount(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

// The first record of the item's reader.
std::vector<std::string> FirstRecord(TConvertItem& item) {
  // Opens and closes the reader itself, so the item must be prepared and its reader not yet open.
  // The values are put into strings before Close, and a reader without records gives an empty
  // list.
  TDataReader& reader = *item.DataReader();
  reader.Open();
  std::vector<std::string> values;
  if (reader.HasNext()) {
    reader.Next();
    for (int i = 0; i < reader.GetColumnCount(); ++i) values.emplace_back(reader.GetValue(i));
  }
  reader.Close();
  return values;
}
}  // namespace

// The type text is split at "To", and a "Set" at the end of a side means many items there:
// "TxtSetToTable" is TxtSet to Table, many to one. An empty text counts as one to one.
TEST(ConvertTypeOptions, ShapesAndSections) {
  const TConvertTypeOptions one("TxtToTable");
  EXPECT_EQ(one.SourceType, "Txt");
  EXPECT_EQ(one.DestType, "Table");
  EXPECT_TRUE(one.Is1To1());
  const TConvertTypeOptions folder("TxtSetToTable");
  EXPECT_EQ(folder.SourceType, "TxtSet");
  EXPECT_TRUE(folder.IsNTo1());
  EXPECT_TRUE(TConvertTypeOptions("TxtSetToTableSet").IsNToN());
  const TConvertTypeOptions empty("");
  EXPECT_TRUE(empty.Is1To1());

  // Section names match in any case, but the result has one fixed spelling. [load] is found even
  // after [unload], and "[loads]" inside a value is not taken for a section.
  const struct {
    const char* text;
    const char* section;
  } files[] = {{"[Load]\r\n", "Load"},        {"[unload]\r\n[load]\r\n", "Load"}, {"[IMPORT]\r\n", "Import"},
               {"[Export]\r\n", "Export"},   {"[Convert]\r\n", "Convert"},       {"[Other]\r\nx=[loads]\r\n", ""},
               {"", ""}};
  TTempDir dir;
  for (const auto& f : files) {
    WriteWholeFile(dir.File("s.ini"), f.text);
    EXPECT_EQ(DetectSessionSection(dir.File("s.ini")), f.section) << f.text;
  }
  // A missing file gives the same empty result as one without a known section, not an exception.
  EXPECT_EQ(DetectSessionSection(dir.File("missing.ini")), "");

  // Older files describe the destination by two keys: SelectFile together with the file type CSV
  // is read as Txt.
  WriteWholeFile(dir.File("old.ini"), "[Unload]\r\nDestType=SelectFile\r\nFileType=CSV\r\n");
  EXPECT_EQ(TConvertTypeOptions::ReadLegacyDestType(dir.File("old.ini")), "Txt");
  WriteWholeFile(dir.File("nosource.ini"), "[Load]\r\nConvertType=TxtToTable\r\nDestType=Table\r\n");
  // Without SourceType the result is null, even though ConvertType alone would name both sides. A
  // caller has to test for null before using it.
  EXPECT_EQ(TConvertTypeOptions::CreateFromFile(dir.File("nosource.ini")), nullptr);
}

TEST(ConvertSession, SaveLoadEqualsAndModified) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 3, 2);
  auto session = NewOneFileSession(setup, data);
  EXPECT_TRUE(session->IsModified());  // never saved
  const std::string file = dir.File("s.ldr");
  session->SaveToFile(file);
  EXPECT_EQ(session->FileName, file);
  // The whole section is compared, so a renamed, added or moved key fails here. Columns are stored
  // counting from 1, while the Columns list in memory counts from 0, as the folder tests below
  // show.
  EXPECT_EQ(TStringList(TIniFile(file, false).ReadSectionValues("Load")).Text(),
            "ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceStoreType=\r\nColumns=1|2\r\n"
            "SelectedColumnNames=a|b\r\nMapColumns=0\r\nSourceFile=" + data +
                "\r\nSourceUrl=\r\nSourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\n"
                "SourceQuotedBy=\"\r\nSourceHeader=1\r\nSourceMultiLine=0\r\nSourceColumnCount=0\r\n"
                "TableName=sales\r\nDestFields=a|b\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\n"
                "ErrorsToAllow=7\r\nLogFile=/tmp/run.log\r\n");

  std::unique_ptr<TConvertSession> loaded = setup.Factory->NewSessionFromFile(file);
  EXPECT_TRUE(loaded->Equals(*session));
  // Equality is asked from both sides, since each session compares with its own models and a
  // one-sided check could miss a difference.
  EXPECT_TRUE(session->Equals(*loaded));
  EXPECT_FALSE(session->IsModified());
  EXPECT_EQ(loaded->Describe(), "From : " + data + "\r\nTo : Table: sales");
  EXPECT_EQ(loaded->GetCaption(), file);
  // The source refreshed on load.
  EXPECT_EQ(TxtSource(*loaded).ColumnNames.Join(","), "a,b");

  // The changes are spread over the source, destination, row, miscellaneous and type models.
  // IsModified has to look at each of them, or an edit there could be lost without a question.
  const std::vector<std::function<void(TConvertSession&)>> changes = {
      [](TConvertSession& s) { TxtSource(s).SetDelimiter(';'); },
      [](TConvertSession& s) { TxtSource(s).SetHeader(false); },
      [](TConvertSession& s) { TxtSource(s).ClearColumns(); },
      [](TConvertSession& s) { MemoryDest(s).TableName = "other"; },
      [](TConvertSession& s) { s.RowsSelect().SkipRows = 1; },
      [](TConvertSession& s) { s.Misc().ErrorsToAllow = 0; },
      [](TConvertSession& s) { s.TypeOptions().SourceStoreType = "File"; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // Each change gets a newly loaded session, so an earlier change cannot make a later one look
    // detected.
    auto copy = setup.Factory->NewSessionFromFile(file);
    changes[i](*copy);
    EXPECT_TRUE(copy->IsModified()) << "change " << i;
  }
}

// Every number a session stores is checked when the session loads: a value
// outside its range stops the load naming the key, before anything is read
// or allocated with it; a missing or blank key keeps its default.
TEST(ConvertSession, NumbersOutOfRangeStopTheLoadNamingTheKey) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 3, 2);
  const std::string base = dir.File("base.ldr");
  // The base file is valid and stores ErrorsToAllow as 7, which is why the good rows end in 7
  // unless they set that key themselves.
  NewOneFileSession(setup, data)->SaveToFile(base);
  const std::string file = dir.File("s.ldr");
  const std::string rows = " but it must be a whole number from 0 to 2147483647.";
  // The value 4294967297 is 2^32 + 1 and would become a valid 1 if cut to 32 bits, so the range
  // has to be checked before narrowing. Blanks around a number are accepted, but "1e3" is not a
  // whole number here. A blank ErrorsToAllow loads as 50.
  const struct {
    const char* key;
    const char* value;
    std::string expected;  // the error after the file name, or start row|column count|load|skip|errors
  } cases[] = {
      {"SourceColumnCount", "99999999",
       "\"SourceColumnCount\" is \"99999999\", but it must be a whole number from 0 to 65536."},
      {"SourceColumnCount", "-1", "\"SourceColumnCount\" is \"-1\", but it must be a whole number from 0 to 65536."},
      // The older key counts while the new one holds 0.
      {"ColumnCount", "99999999", "\"ColumnCount\" is \"99999999\", but it must be a whole number from 0 to 65536."},
      {"TxtStartRow", "0", "\"TxtStartRow\" is \"0\", but it must be a whole number from 1 to 2147483647."},
      {"TxtStartRow", "-3", "\"TxtStartRow\" is \"-3\", but it must be a whole number from 1 to 2147483647."},
      {"TxtStartRow", "4294967297",
       "\"TxtStartRow\" is \"4294967297\", but it must be a whole number from 1 to 2147483647."},
      {"LoadRows", "-10", "\"LoadRows\" is \"-10\"," + rows},
      {"LoadRows", "ten", "\"LoadRows\" is \"ten\"," + rows},
      {"SkipRows", "-1", "\"SkipRows\" is \"-1\"," + rows},
      {"SkipRows", "1e3", "\"SkipRows\" is \"1e3\"," + rows},
      {"Columns", "1|-1", "\"Columns\" is \"-1\"," + rows},
      {"ErrorsToAllow", "99999999999",
       "\"ErrorsToAllow\" is \"99999999999\", but it must be a whole number from -2147483648 to 2147483647."},
      // Defaults for blank keys; values in range load as they stand.
      {"TxtStartRow", "", "1|0|0|0|7"},
      {"ErrorsToAllow", " ", "1|0|0|0|50"},
      {"ErrorsToAllow", "-1", "1|0|0|0|-1"},  // 0 and below: no limit
      {"SourceColumnCount", " 3 ", "1|3|0|0|7"},
      {"TxtStartRow", "2147483647", "2147483647|0|0|0|7"},
      {"LoadRows", "2147483647", "1|0|2147483647|0|7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Every case starts from the base text again and replaces one key, so the key named in the
    // error can only be the one under test.
    WriteWholeFile(file, ReadWholeFile(base));
    TIniFile(file).WriteString("Load", c.key, c.value);
    std::unique_ptr<TConvertSession> session;
    const std::string error = ErrorOf([&] { session = setup.Factory->NewSessionFromFile(file); });
    // A leading quote marks an expected error, which starts with the quoted key. Any other text is
    // the list of five loaded values.
    if (c.expected.starts_with("\"")) {
      EXPECT_EQ(error, "Session file \"" + file + "\": " + c.expected);
      continue;
    }
    // This must stop the test on a failed load, because session would still be null in the lines
    // below.
    ASSERT_EQ(error, "(no exception)");
    const TTxtSourceOptions& source = TxtSource(*session);
    EXPECT_EQ(std::to_string(source.GetStartRow()) + "|" + std::to_string(source.GetColumnCount()) + "|" +
                  std::to_string(session->RowsSelect().LoadRows) + "|" +
                  std::to_string(session->RowsSelect().SkipRows) + "|" +
                  std::to_string(session->Misc().ErrorsToAllow),
              c.expected);
  }
}

// The first save has nothing to keep and makes no .bak file. A save over an existing file copies
// that file as it stands on disk, including the logon section added behind the session's back, and
// both files must end up with the mode 0600 set here.
TEST(ConvertSession, BackupOnlyWhenOverwritingWithTheFilesPermissions) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 1, 2);
  auto session = NewOneFileSession(setup, data);
  const std::string file = dir.File("s.ldr");
  session->SaveToFile(file);
  EXPECT_FALSE(FileExists(file + ".bak"));
  const std::string first = ReadWholeFile(file);
  // A file holding logon settings is for its owner only; so is its copy.
  WriteWholeFile(file, first + "[TargetDB]\r\nPassword=0A1B\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  MemoryDest(*session).TableName = "second";
  session->SaveToFile(file);
  EXPECT_EQ(ReadWholeFile(file + ".bak"), first + "[TargetDB]\r\nPassword=0A1B\r\n");
  struct stat st;
  ASSERT_EQ(stat((file + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Saving onto an existing file updates the session's own keys in place: TableName changes from
// "old" to "sales". Comments, unknown keys and the logon sections stay, so a file from a newer
// program or with stored logons loses nothing.
TEST(ConvertSession, ForeignSectionsAndUnknownKeysSurvive) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 1, 2);
  const std::string file = dir.File("s.ldr");
  WriteWholeFile(file, "; kept comment\r\n[SourceDB]\r\nServer=127.0.0.1\r\n[Load]\r\nFutureKey=42\r\n"
                       "TableName=old\r\n[TargetDB]\r\nDatabase=shop\r\nPort=3306\r\n");
  auto session = NewOneFileSession(setup, data);
  session->SaveToFile(file);
  const TIniFile ini(file, false);
  EXPECT_EQ(ini.ReadString("SourceDB", "Server"), "127.0.0.1");
  EXPECT_EQ(ini.ReadString("TargetDB", "Database"), "shop");
  EXPECT_EQ(ini.ReadString("TargetDB", "Port"), "3306");
  EXPECT_EQ(ini.ReadString("Load", "FutureKey"), "42");
  EXPECT_EQ(ini.ReadString("Load", "TableName"), "sales");
  EXPECT_NE(ReadWholeFile(file).find("; kept comment"), std::string::npos);
}

// The extensions stand for shapes: .ldr for one file into a table and .ldm for a folder into a
// table. They fill in what an older file does not say.
TEST(ConvertSession, ConvertTypeFromTheExtension) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 1, 2);
  // No "ConvertType": the models are still read from [Load].
  const std::string one = dir.File("old.ldr");
  WriteWholeFile(one, "[Load]\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + data +
                          "\r\nSourceDelimiter=,\r\nTableName=legacy\r\n");
  auto session = setup.Factory->NewSessionFromFile(one);
  EXPECT_EQ(session->TypeOptions().ConvertType, "TxtToTable");
  EXPECT_EQ(MemoryDest(*session).TableName, "legacy");
  EXPECT_EQ(TxtSource(*session).GetSourceFile(), data);

  // No "DestType": the extension decides the whole type.
  const std::string folder = dir.File("old.ldm");
  WriteWholeFile(folder, "[Load]\r\nSourceType=TxtSet\r\nDataFolder=" + dir.Path() + "\r\nTableName=t\r\n");
  auto folderSession = setup.Factory->NewSessionFromFile(folder);
  EXPECT_EQ(folderSession->TypeOptions().ConvertType, "TxtSetToTable");
  EXPECT_EQ(folderSession->TypeOptions().SourceType, "TxtSet");
  EXPECT_TRUE(folderSession->TypeOptions().IsNTo1());

  // Neither a section nor a registered extension.
  WriteWholeFile(dir.File("x.txt"), "[Other]\r\na=1\r\n");
  // With no type to be had, loading ends in an exception when the source options are to be
  // created, so the caller never gets a half-built session.
  EXPECT_EQ(ErrorOf([&] { setup.Factory->NewSessionFromFile(dir.File("x.txt")); }),
            "TTabulixSessionObjectFactory.NewSourceOptions Error: ");
}

TEST(ConvertSession, BlankRecentListAndLogFileCheck) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("sales.csv");
  WriteCsv(data, "a,b", 1, 2);
  // Declared before the session, so it is destroyed after it: the session goes on using this store
  // when it is saved.
  TMRUListFileStore store(dir.File("saved_tasks.txt"), 5);
  std::unique_ptr<TConvertSession> session;
  {
    // The hook only has to be set while the session is created. The guard ends with the block, yet
    // the saves below still reach the store.
    TScopedAppHooks hooks;
    hooks->DefaultMRUStore = &store;
    session = NewOneFileSession(setup, data);
  }
  // An unsaved session with a source file but no table name still counts as blank; naming the
  // table ends that.
  MemoryDest(*session).TableName.clear();
  EXPECT_TRUE(session->IsBlank());
  MemoryDest(*session).TableName = "sales";
  EXPECT_FALSE(session->IsBlank());
  MemoryDest(*session).TableName.clear();
  session->SaveToFile(dir.File("s.ldr"));
  EXPECT_FALSE(session->IsBlank());  // a session with a file is never blank
  // Saving the same file a second time must leave one entry in the recent list, not two.
  session->SaveToFile(dir.File("s.ldr"));
  EXPECT_EQ(store.Items().Text(), dir.File("s.ldr") + "\r\n");

  // A log written to the source file would destroy the data being imported, so ConfigOne refuses
  // before any work begins.
  session->Misc().LogFile = data;
  EXPECT_EQ(ErrorOf([&] { session->ConfigOne(0); }), "Log File can not set to Source Data File.");
}

TEST(ItemMap, FirstAndLastItemFlags) {
  TSessionTestSetup setup;
  // With one file, the same item is both first and last, the case where separate handling of the
  // two ends easily fails. With three, the middle item is neither.
  for (int files : {1, 3}) {
    SCOPED_TRACE(files);
    TTempDir dir;
    ForceDirectories(dir.File("in"));
    for (int i = 1; i <= files; ++i) WriteCsv(dir.File("in/" + std::to_string(i) + ".csv"), "a,b", 1, 2);
    auto session = setup.Factory->NewSessionFromFile(WriteFolderSession(dir, dir.File("in"), ""));
    ASSERT_EQ(session->GetItemCount(), files);
    // Taken once and read after each ConfigOne: the items share one destination object, and its
    // flags are rewritten for each of them.
    const TDestOptions& dest = session->DestSet().CurrentDest();
    for (int i = 0; i < files; ++i) {
      session->ConfigOne(i);
      // A folder stays many to one even when it holds a single file; only HasManyItems depends on
      // the number of files.
      EXPECT_TRUE(dest.IsNTo1);
      EXPECT_EQ(dest.IsFirstItem, i == 0);
      EXPECT_EQ(dest.IsLastItem, i == files - 1);
      EXPECT_EQ(session->GetSourceItemName(), std::to_string(i + 1) + ".csv");
      EXPECT_TRUE(session->ConvertItem().HasManyItems == (files > 1));
    }
    EXPECT_EQ(session->Describe(), "From : " + dir.File("in") + "\r\nTo : Table: t");
  }
  // One to one: one item, selecting it changes nothing.
  auto one = setup.Factory->NewSession(std::make_unique<TConvertTypeOptions>("TxtToTable"));
  EXPECT_EQ(one->GetItemCount(), 1);
  one->ItemMap().SelectItem(0);
  EXPECT_FALSE(one->DestSet().CurrentDest().IsNTo1);
}

// With a header, the second file's columns are found by name in the order of the first file or of
// the stored selection; without one, by position. Data values are named after their place in the
// file: under the header "b,a" column a is the second, so Columns is 1,0 and the record reads
// r1b,r1a. A file without a header gives its first line as the first record.
TEST(ItemMap, FolderColumnsFollowTheNamesOrThePositions) {
  TSessionTestSetup setup;
  const struct {
    const char* name;
    bool header;
    const char* firstHeader;   // the first file's first line
    const char* secondHeader;  // the second file's first line
    const char* keys;          // the stored selection
    const char* secondColumns; // Columns of the second item
    std::string secondRecord;  // its first record joined by ","
    const char* missing;       // the missing column the second item fails with
  } cases[] = {
      {"every column, a wider file", true, "a,b", "a,b,c", "", "0,1,2", "r1a,r1b,r1c", ""},
      {"every column, reordered", true, "a,b", "b,a", "", "1,0", "r1b,r1a", ""},
      {"a subset, reordered", true, "a,b,c", "c,b,a", "Columns=1|3\r\nSelectedColumnNames=a|c\r\n", "2,0",
       "r1c,r1a", ""},
      {"a subset, a column missing", true, "a,b,c", "a,b", "Columns=1|3\r\nSelectedColumnNames=a|c\r\n", "", "",
       "c"},
      {"no header: positions", false, "p,q,r", "x,y,z", "Columns=1|2\r\nSelectedColumnNames=p|q\r\n", "0,1",
       "x,y", ""},
      {"no header: a position missing", false, "p,q,r", "x", "Columns=1|2\r\nSelectedColumnNames=p|q\r\n", "",
       "", "q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    ForceDirectories(dir.File("in"));
    // Commas plus one gives the width of the data rows: "a,b,c" has two commas and three columns.
    const auto columnsOf = [](const char* header) { return static_cast<int>(TextCount(header, ',')) + 1; };
    WriteCsv(dir.File("in/1.csv"), c.firstHeader, 1, columnsOf(c.firstHeader));
    WriteCsv(dir.File("in/2.csv"), c.secondHeader, 1, columnsOf(c.secondHeader));
    auto session = setup.Factory->NewSessionFromFile(WriteFolderSession(dir, dir.File("in"), c.keys, c.header));
    MemoryDest(*session).DestFieldNames = TStringList{"f1", "f2", "f3"};
    TConvertItem& item = session->ConvertItem();
    // The first item is prepared before the second, as in a real run, so that the second file is
    // matched against columns already settled.
    session->ConfigOne(0);
    item.Prepare();
    session->ConfigOne(1);
    // An empty text means that no column is missing. Otherwise Prepare must fail and name the
    // column and the file, so no record is read into the wrong field.
    if (*c.missing) {
      EXPECT_EQ(ErrorOf([&] { item.Prepare(); }),
                "Selected columns not found in " + dir.File("in/2.csv") + ": " + c.missing + ".");
      continue;
    }
    item.Prepare();
    EXPECT_EQ(session->SourceSet().CurrentSource().Columns.Join(","), c.secondColumns);
    EXPECT_EQ(TStringList(FirstRecord(item)).Join(","), c.secondRecord);
  }
}

// A folder import whose first file cannot be read still prepares the
// destination, and begins the writer's work, on the next item.
TEST(ConvertItem, FirstReadableItemPreparesTheWriter) {
  TSessionTestSetup setup;
  TTempDir dir;
  ForceDirectories(dir.File("in"));
  for (int i = 1; i <= 3; ++i) WriteCsv(dir.File("in/" + std::to_string(i) + ".csv"), "a,b", 2, 2);
  auto session = setup.Factory->NewSessionFromFile(WriteFolderSession(dir, dir.File("in"), ""));
  MemoryDest(*session).DestFieldNames = TStringList{"a", "b"};
  TMemoryDestOptions& dest = MemoryDest(*session);
  TConvertItem& item = session->ConvertItem();
  // Deleted after loading, when the session has already listed three items. Item 0 therefore still
  // exists but cannot be configured.
  ASSERT_TRUE(DeleteFile(dir.File("in/1.csv")));

  EXPECT_EQ(ErrorOf([&] { session->ConfigOne(0); }), "Can not find file: " + dir.File("in/1.csv"));

  // This item is not the first of the folder, so preparing the destination must depend on whether
  // it was done in this run and not on the item's position.
  session->ConfigOne(1);
  item.Prepare();
  EXPECT_EQ(dest.PrepareCount, 1);
  TMemoryWriter* writer = dest.Writer;
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(item.DataWriter(), writer);
  // Opening the reader and calling DoAfterDataReaderOpen comes before the writer's work begins;
  // this step hands the item's sample rows to the writer.
  item.DataReader()->Open();
  item.DoAfterDataReaderOpen();
  item.DataReader()->Close();
  ASSERT_TRUE(item.NeedWriterBeforeWork());
  item.WriterBeforeWork();
  // One more item follows, so the writer must not be finished yet.
  EXPECT_FALSE(item.NeedWriterAfterWork());

  // The last item gets the same writer without a second start, and only now is the closing step
  // due. Over the whole folder each of the two steps thus runs once.
  session->ConfigOne(2);
  item.Prepare();
  EXPECT_EQ(dest.PrepareCount, 1);  // not prepared again
  EXPECT_EQ(item.DataWriter(), writer);
  EXPECT_FALSE(item.NeedWriterBeforeWork());
  ASSERT_TRUE(item.NeedWriterAfterWork());
  item.WriterAfterWork();
  EXPECT_EQ(writer->BeforeWorkCount, 1);
  EXPECT_EQ(writer->AfterWorkCount, 1);
  EXPECT_EQ(writer->SampleSize, 2u);  // the sample of each item reaches the writer

  // The next run prepares its own destination.
  WriteCsv(dir.File("in/1.csv"), "a,b", 1, 2);
  // Going back to item 0 begins a new run, so the count rises to 2 and the writer's starting step
  // is due again. Keeping the old state would load into a destination that was never prepared for
  // this run.
  session->ConfigOne(0);
  item.Prepare();
  EXPECT_EQ(dest.PrepareCount, 2);
  EXPECT_TRUE(item.NeedWriterBeforeWork());
}

// Only "Part", in any case, applies the window; "All" and an empty type ignore both numbers.
// Skipping 99 of 100 rows and loading 10 leaves one record, r100a. Skipping 100 or more is an
// error, while loading 0 rows gives an empty result without one.
TEST(ConvertItem, RowWindow) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("big.csv");
  WriteCsv(data, "a,b", 100, 2);
  const struct {
    const char* type;
    int64_t skip, load;
    int64_t count;        // records the reader reports; -2: the item fails
    const char* first;    // the first value read
  } cases[] = {
      {"Part", 0, 10, 10, "r1a"},   {"PART", 99, 10, 1, "r100a"}, {"part", 100, 10, -2, ""},
      {"Part", 150, 10, -2, ""},    {"Part", 95, 0, 0, ""},       {"All", 100, 10, 100, "r1a"},
      {"", 100, 10, 100, "r1a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " skip " + std::to_string(c.skip));
    auto session = NewOneFileSession(setup, data);
    session->RowsSelect().LoadRowsType = c.type;
    session->RowsSelect().SkipRows = c.skip;
    session->RowsSelect().LoadRows = c.load;
    session->ConfigOne(0);
    TConvertItem& item = session->ConvertItem();
    if (c.count == -2) {
      // ConfigOne accepts the numbers, and the failure comes from Prepare, where they are compared
      // with the file's row total.
      EXPECT_EQ(ErrorOf([&] { item.Prepare(); }),
                "Error: Skip rows (" + std::to_string(c.skip) + ") >= Total rows (100)");
      continue;
    }
    item.Prepare();
    // The count is already limited to the window before the reader is opened, so a caller can use
    // it as the total of the rows to come.
    EXPECT_EQ(item.DataReader()->GetRecordCount(), c.count);
    const std::vector<std::string> record = FirstRecord(item);
    EXPECT_EQ(record.empty() ? "" : record[0], c.first);
  }
}

// Reading more columns than the destination has fields is refused, since the surplus would have
// nowhere to go: 5 against 4. Spare destination fields are allowed, as with 5 against 6.
TEST(ConvertItem, ColumnCountCheck) {
  TSessionTestSetup setup;
  TTempDir dir;
  const std::string data = dir.File("five.csv");
  WriteCsv(data, "a,b,c,d,e", 2, 5);
  const struct {
    int destFields;
    std::string error;
  } cases[] = {
      {4, "ReadColumnCount: 5 > WriteColumnCount: 4, SourceOptions.SelectedColumnCount: 5, "
          "SourceOptions.OriginColumnCount: 5. "},
      {5, "(no exception)"},
      {6, "(no exception)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destFields);
    auto session = NewOneFileSession(setup, data);
    // An empty selection means every column, so all five are read and not just those the fixture
    // chose.
    TxtSource(*session).ClearColumns();  // every column
    TStringList fields;
    for (int i = 0; i < c.destFields; ++i) fields.Add("f" + std::to_string(i));
    MemoryDest(*session).DestFieldNames = fields;
    session->ConfigOne(0);
    TConvertItem& item = session->ConvertItem();
    item.Prepare();
    item.DataReader()->Open();
    // The check belongs to this step and not to Prepare, so it needs an open reader. The reader is
    // closed afterwards in the failing case too.
    EXPECT_EQ(ErrorOf([&] { item.DoAfterDataReaderOpen(); }), c.error);
    item.DataReader()->Close();
    // The name for rejected rows comes from the source file and lies beside it: five.csv gives
    // five_bad.txt, whether or not the column check passed.
    EXPECT_EQ(item.BadFileCreator().BadFileName(), dir.File("five_bad.txt"));
  }
}
