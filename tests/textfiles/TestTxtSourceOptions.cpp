/*
 * Checks how the settings of a text source are stored in a session file and how a source built
 * from them delivers its columns. The parse options are saved to and loaded from ini sections,
 * including the older keys they fall back to. The source options are then driven through the path
 * of a load: set or load the file and the selected columns, call Refresh for names and samples or
 * PrepareConvert to match the selection to the file, then read through CreateDataReader. Failing
 * items are checked by their exact message. The last test replaces the download hook, so a URL
 * source is loaded without a network.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UAppHooks.h"
#include "UIniFile.h"
#include "UPartColumnDataReader.h"
#include "USysUtils.h"
#include "UTxtReader.h"
#include "UTxtSourceOptions.h"

namespace {
// Goes through TIniFile and returns just the lines of one section, so comparisons do not depend on
// the section heading.
std::string Section(const std::string& file, const std::string& section = "Load") {
  TStringList lines(TIniFile(file, false).ReadSectionValues(section));
  return lines.Text();
}

// A CSV file of the given header line and n rows "r<i>a,r<i>b,...".
std::string WriteCsv(const TTempDir& dir, const std::string& name, const std::string& header, int rows,
                     int columns) {
  // An empty header writes no header line at all, so the first data row is then the first line of
  // the file.
  std::string text = header.empty() ? "" : header + "\r\n";
  for (int r = 1; r <= rows; ++r) {
    // The cast is needed because 'a' + c is an int, which cannot be added to a string. Row 2 of
    // two columns becomes "r2a,r2b"; the letter tells the position in the file and not the name in
    // the header, which the column tests rely on.
    for (int c = 0; c < columns; ++c) text += (c ? "," : "") + ("r" + std::to_string(r) + char('a' + c));
    text += "\r\n";
  }
  const std::string file = dir.File(name);
  WriteWholeFile(file, text);
  return file;
}

// The file is not checked here: a missing or empty one raises later, at Refresh. The quote is left
// unset, so tests that need one set it themselves.
std::unique_ptr<TTxtSourceOptions> CsvSource(const std::string& file, bool header) {
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(file);
  source->SetDelimiter(',');
  source->SetHeader(header);
  return source;
}
}  // namespace

TEST(TxtParseOptions, SaveWritesTheKeysInOrder) {
  TTempDir dir;
  const std::string file = dir.File("s.ldr");
  TTxtParseOptions options;
  options.EncodingName = "UTF-8";
  options.StartRow = 3;
  options.Delimiter = '\t';
  options.Quote = '"';
  options.Header = true;
  options.MultiLine = true;
  options.ColumnCount = 7;
  // Seven keys are written, and the bytes are compared, so their order and the CR LF ends are part
  // of the format. A tab is stored as the word TAB, and no key holds the file name.
  options.SaveToFile(file, "Load");
  EXPECT_EQ(ReadWholeFile(file),
            "[Load]\r\nSourceEncodingName=UTF-8\r\nTxtStartRow=3\r\nSourceDelimiter=TAB\r\nSourceQuotedBy=\"\r\n"
            "SourceHeader=1\r\nSourceMultiLine=1\r\nSourceColumnCount=7\r\n");
}

TEST(TxtParseOptions, DelimitersAndQuotesSurviveARoundTrip) {
  const struct {
    char c;
    const char* stored;
  } cases[] = {{',', ","}, {'|', "|"}, {'#', "#"}, {';', ";"}, {'\t', "TAB"},
               {' ', "WHITESPACE"}, {'\0', ""}, {'"', "\""}, {'\'', "'"}};
  // Nine delimiters with seven quotes give 63 pairs, each with a session file of its own, so no
  // value can be left over from the pair before.
  for (const auto& delimiter : cases) {
    for (const auto& quote : cases) {
      if (quote.c == '\t' || quote.c == ' ') continue;  // quotes are stored as the character itself
      SCOPED_TRACE(std::string("delimiter ") + delimiter.stored + " quote " + quote.stored);
      TTempDir dir;
      const std::string file = dir.File("s.ldr");
      TTxtParseOptions saved;
      saved.Delimiter = delimiter.c;
      saved.Quote = quote.c;
      saved.SaveToFile(file, "Load");
      const TIniFile ini(file, false);
      EXPECT_EQ(ini.ReadString("Load", "SourceDelimiter"), delimiter.stored);
      EXPECT_EQ(ini.ReadString("Load", "SourceQuotedBy"), quote.stored);
      TTxtParseOptions loaded;
      // A value that none of the cases uses. It shows that loading sets both fields even when the
      // stored text is empty: '\0' is saved as "" and must replace the 'x'.
      loaded.Delimiter = 'x';
      loaded.Quote = 'x';
      loaded.LoadFromFile(file, "Load");
      EXPECT_EQ(loaded.Delimiter, delimiter.c);
      EXPECT_EQ(loaded.Quote, quote.c);
      EXPECT_TRUE(loaded.Equals(saved));
    }
  }
}

// An older key counts when the new one is missing or holds its default, as "Auto Detect" or a
// false header do. Any other value in the new key wins, so "SourceDelimiter=|" hides
// "Delimiter=;".
TEST(TxtParseOptions, LegacyKeysAreReadWhenTheNewKeyIsMissingOrDefault) {
  const struct {
    const char* name;
    const char* section;
    std::function<void(const TTxtParseOptions&)> check;
  } cases[] = {
      {"an older session", "DataFile=/in/old.csv\r\nDelimiter=;\r\nQuotedBy=\"\r\nHeader=1\r\nMultiLine=True\r\n"
                           "ColumnCount=4\r\nEncodingName=Unicode\r\n",
       [](const TTxtParseOptions& o) {
         EXPECT_EQ(o.FileName, "/in/old.csv");
         EXPECT_EQ(o.Delimiter, ';');
         EXPECT_EQ(o.Quote, '"');
         EXPECT_TRUE(o.Header);
         EXPECT_TRUE(o.MultiLine);
         EXPECT_EQ(o.ColumnCount, 4);
         EXPECT_EQ(o.EncodingName, "Unicode");
         // The section has no key for the start row, so it keeps its default, the first line.
         EXPECT_EQ(o.StartRow, 1);
       }},
      {"auto detect falls back", "SourceEncodingName=Auto Detect\r\nEncodingName=UTF-8\r\n",
       [](const TTxtParseOptions& o) { EXPECT_EQ(o.EncodingName, "UTF-8"); }},
      {"false header falls back", "SourceHeader=0\r\nHeader=1\r\n",
       [](const TTxtParseOptions& o) { EXPECT_TRUE(o.Header); }},
      {"tolerant boolean", "SourceHeader=True\r\n", [](const TTxtParseOptions& o) { EXPECT_TRUE(o.Header); }},
      {"new keys win", "SourceDelimiter=|\r\nDelimiter=;\r\nSourceColumnCount=2\r\nColumnCount=9\r\n",
       [](const TTxtParseOptions& o) {
         EXPECT_EQ(o.Delimiter, '|');
         EXPECT_EQ(o.ColumnCount, 2);
       }},
      {"nothing stored", "", [](const TTxtParseOptions& o) {
         EXPECT_EQ(o.EncodingName, "Auto Detect");
         EXPECT_EQ(o.Delimiter, '\0');
         EXPECT_EQ(o.Quote, '\0');
         EXPECT_FALSE(o.Header);
         EXPECT_EQ(o.StartRow, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string file = dir.File("s.ldr");
    // Each case becomes the body of the one section, so an empty text tests a section that exists
    // but holds no keys.
    WriteWholeFile(file, std::string("[Load]\r\n") + c.section);
    TTxtParseOptions loaded;
    loaded.LoadFromFile(file, "Load");
    c.check(loaded);
  }
}

// A stale older key must not bring back a value the user changed.
TEST(TxtParseOptions, SavingRemovesTheLegacyKeys) {
  TTempDir dir;
  const std::string file = dir.File("s.ldr");
  WriteWholeFile(file,
                 "[Load]\r\nHeader=1\r\nMultiLine=1\r\nColumnCount=5\r\nEncodingName=UTF-8\r\nDelimiter=;\r\n"
                 "QuotedBy='\r\nDataFile=/in/a.csv\r\nOtherKey=kept\r\n");
  TTxtParseOptions options;
  options.LoadFromFile(file, "Load");
  // Proves that the older key was read; without this the changes below would test nothing.
  ASSERT_TRUE(options.Header);
  // The options go back to their defaults, the very values for which loading looks at the older
  // keys. If "Header=1" stayed beside "SourceHeader=0", the next load would give a true header
  // again.
  options.Header = false;
  options.MultiLine = false;
  options.ColumnCount = 0;
  options.EncodingName = "Auto Detect";
  options.Delimiter = 0;
  options.Quote = 0;
  options.SaveToFile(file, "Load");

  TTxtParseOptions again;
  again.LoadFromFile(file, "Load");
  EXPECT_TRUE(again.Equals(options));
  const TIniFile ini(file, false);
  for (const char* key : {"Header", "MultiLine", "ColumnCount", "EncodingName", "Delimiter", "QuotedBy"})
    EXPECT_FALSE(ini.ValueExists("Load", key)) << key;
  // Saving removes the older keys of the options it writes and nothing else. A foreign key stays,
  // and so does DataFile, which these options read but do not write.
  EXPECT_EQ(ini.ReadString("Load", "OtherKey"), "kept");
  EXPECT_EQ(ini.ReadString("Load", "DataFile"), "/in/a.csv");
}

TEST(TxtSourceOptions, OneFileSessionRoundTripAndEquality) {
  TTempDir dir;
  const std::string data = WriteCsv(dir, "sales.csv", "a,b,c", 3, 3);
  const std::string file = dir.File("s.ldr");
  auto saved = CsvSource(data, true);
  saved->SetQuote('"');
  // Positions count from 0 in the code and from 1 in the session file: columns 0 and 2 are stored
  // as "1|3" and come back as "0,2".
  saved->AddSelectedColumn(0, "a");
  saved->AddSelectedColumn(2, "c");
  saved->SaveToFile(file, "Load");
  EXPECT_EQ(Section(file),
            "Columns=1|3\r\nSelectedColumnNames=a|c\r\nMapColumns=0\r\nSourceFile=" + data +
                "\r\nSourceUrl=\r\nSourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\n"
                "SourceQuotedBy=\"\r\nSourceHeader=1\r\nSourceMultiLine=0\r\nSourceColumnCount=0\r\n");

  auto loaded = NewModel<TTxtSourceOptions>();
  loaded->LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded->Equals(*saved));
  // ItemName and the default table name drop the extension, while GetItemName() keeps it and
  // GetSourceName() gives the full path.
  EXPECT_EQ(loaded->ItemName, "sales");
  EXPECT_EQ(loaded->DefaultTableName, "sales");
  EXPECT_EQ(loaded->GetItemName(), "sales.csv");
  EXPECT_EQ(loaded->GetSourceName(), data);
  EXPECT_EQ(loaded->Columns.Join(","), "0,2");

  // Two sessions that differ only in the chosen file differ.
  const std::string other = WriteCsv(dir, "other.csv", "a,b,c", 1, 3);
  loaded->SetSourceFile(other);
  EXPECT_FALSE(loaded->Equals(*saved));
}

// In a folder session the data file is set for the item at hand. It becomes the source file and
// source name, but the file choice stays empty.
TEST(TxtSourceOptions, FolderSessionsStoreNoFileChoice) {
  TTempDir dir;
  const std::string data = WriteCsv(dir, "one.csv", "a,b", 1, 2);
  const std::string file = dir.File("s.ldm");
  auto source = CsvSource("", true);
  source->SetType = "SetTypeNTo1";
  source->SetDataFile(data);
  EXPECT_EQ(source->GetSourceName(), data);
  EXPECT_EQ(source->GetSourceFile(), data);
  EXPECT_EQ(source->FileChoice.SourceFile, "");
  source->SaveToFile(file, "Load");
  // "SourceFile" is written once, by the file source keys; the file choice
  // would have written it a second time after "SourceUrl".
  const std::string text = Section(file);
  // The first and the last place of the key must be the same, which a second "SourceFile=" line
  // would break.
  EXPECT_EQ(text.find("SourceFile="), text.rfind("SourceFile="));
}

// Ten is the limit: 10 rows give 10 samples, and so do 50. A file with just a header gives no
// samples but still its column names.
TEST(TxtSourceOptions, SampleRowsAreAtMostTen) {
  const struct {
    int rows;
    size_t samples;
  } cases[] = {{0, 0}, {5, 5}, {10, 10}, {50, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    TTempDir dir;
    auto source = CsvSource(WriteCsv(dir, "in.csv", "a,b", c.rows, 2), true);
    source->Refresh();
    EXPECT_EQ(source->ColumnNames.Join(","), "a,b");
    // Must stop the test on a mismatch, because back() below needs a row that exists.
    ASSERT_EQ(source->SampleRows.size(), c.samples);
    if (c.samples) {
      // The last sample is checked so that the rows are known to be the first ones in file order:
      // of 50 rows it is "r10a", "r10b".
      EXPECT_EQ(source->SampleRows.back(),
                (TSampleRow{"r" + std::to_string(c.samples) + "a", "r" + std::to_string(c.samples) + "b"}));
    }
  }
}

// With a header the selected columns are found by name, without one by position. In "c,a,b" the
// names a and c stand at positions 1 and 0, so the first record gives r1b and r1a. Without a
// header, positions 0 and 2 of the first line give "c" and "b".
TEST(TxtSourceOptions, PrepareConvertDeliversTheSelectedColumns) {
  TTempDir dir;
  const std::string abc = WriteCsv(dir, "abc.csv", "a,b,c", 2, 3);
  const std::string cab = WriteCsv(dir, "cab.csv", "c,a,b", 2, 3);
  const std::string ab = WriteCsv(dir, "ab.csv", "a,b", 2, 2);
  const struct {
    const char* name;
    std::string file;
    bool header;
    std::vector<std::string> firstRecord;  // empty: the item fails
    std::string error;
  } cases[] = {
      {"names in order", abc, true, {"r1a", "r1c"}, ""},
      {"names found elsewhere", cab, true, {"r1b", "r1a"}, ""},
      {"a name the file lacks", ab, true, {}, "Selected columns not found in " + ab + ": c."},
      {"positions without header", cab, false, {"c", "b"}, ""},
      {"a position the file lacks", ab, false, {}, "Selected columns not found in " + ab + ": c."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = CsvSource(c.file, c.header);
    // As a session with "Columns=1|3" and "SelectedColumnNames=a|c" gives it.
    source->AddSelectedColumn(0, "a");
    source->AddSelectedColumn(2, "c");
    // A column that cannot be found fails in PrepareConvert, before a reader is created. Its
    // message lists the stored name, even when the column was looked for by position.
    if (c.firstRecord.empty()) {
      try {
        source->PrepareConvert();
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      continue;
    }
    source->PrepareConvert();
    TDataReader* reader = source->CreateDataReader();
    // A selection of some columns is read through another reader than the one on the file, and
    // that reader shows just the two selected columns.
    EXPECT_NE(reader, source->OriginReader());
    reader->Open();
    ASSERT_TRUE(reader->HasNext());
    reader->Next();
    EXPECT_EQ(reader->GetColumnCount(), 2);
    EXPECT_EQ(std::string(reader->GetValue(0)), c.firstRecord[0]);
    EXPECT_EQ(std::string(reader->GetValue(1)), c.firstRecord[1]);
    reader->Close();
    // The table takes the stored names in the order of the selection, even where the file has no
    // header to give them.
    EXPECT_EQ(source->TableStruct().FieldNames.Join(","), "a,c");
  }
}

// Header names that repeat (letter case ignored): a selected column is the
// one at its stored position while that column bears its name; a name looked
// up because it moved, and found more than once, fails the item naming it.
TEST(TxtSourceOptions, RepeatedHeaderNamesNeverPickAnotherColumn) {
  TTempDir dir;
  const std::string file = dir.File("dup.csv");
  WriteWholeFile(file, "id,Name,name,amount,amount\r\n1,N1,n1,10,20\r\n");
  const std::string ambiguous = "The header of " + file + " holds the column name \"";
  const std::string ambiguousEnd =
      "\" more than once (letter case ignored): the selected column cannot be found by its name.";
  const struct {
    std::vector<std::pair<int, std::string>> selected;  // position, stored name
    std::vector<std::string> firstRecord;               // empty: the item fails
    std::string error;
  } cases[] = {
      {{{0, "id"}, {2, "name"}, {4, "amount"}}, {"1", "n1", "20"}, ""},
      {{{0, "id"}, {1, "Name"}, {3, "amount"}}, {"1", "N1", "10"}, ""},
      {{{4, "amount"}, {0, "id"}}, {"20", "1"}, ""},
      // Stored against a file "id,name,amount": the names moved.
      {{{0, "id"}, {1, "name"}}, {}, ambiguous + "name" + ambiguousEnd},
      {{{0, "id"}, {2, "amount"}}, {}, ambiguous + "amount" + ambiguousEnd},
      {{{0, "id"}, {2, "NAME"}}, {}, ambiguous + "NAME" + ambiguousEnd},
  };
  // The name at the stored position must match with its letter case, while the search by name
  // ignores case. So position 2 with "name" gives n1, but position 1 with "name" finds "Name"
  // there, searches, meets two columns and fails. "amount" at position 4 gives 20 although
  // position 3 bears the same name.
  for (const auto& c : cases) {
    auto source = CsvSource(file, true);
    std::string trace;
    for (const auto& [position, name] : c.selected) {
      source->AddSelectedColumn(position, name);
      trace += std::to_string(position) + ":" + name + " ";
    }
    SCOPED_TRACE(trace);
    if (c.firstRecord.empty()) {
      // The message names the column as the session stored it, so "NAME" appears in capitals
      // although the header has no such spelling.
      EXPECT_EQ(ErrorOf([&] { source->PrepareConvert(); }), c.error);
      continue;
    }
    source->PrepareConvert();
    TDataReader* reader = source->CreateDataReader();
    reader->Open();
    ASSERT_TRUE(reader->HasNext());
    reader->Next();
    std::vector<std::string> values;
    for (int i = 0; i < reader->GetColumnCount(); ++i) values.emplace_back(reader->GetValue(i));
    reader->Close();
    EXPECT_EQ(values, c.firstRecord);
  }
}

TEST(TxtSourceOptions, AllColumnsSelectedUsesTheOriginReader) {
  TTempDir dir;
  auto source = CsvSource(WriteCsv(dir, "in.csv", "a,b", 2, 2), true);
  // Nothing was selected, so PrepareConvert takes the columns of the file and fills in positions 0
  // and 1.
  source->PrepareConvert();
  EXPECT_EQ(source->Columns.Join(","), "0,1");
  // With the full selection in file order there is nothing to narrow, and the reader on the file
  // is handed out itself.
  EXPECT_EQ(source->CreateDataReader(), source->OriginReader());
  EXPECT_EQ(source->Describe(), "DataConvertModel class TTxtSourceOptions\r\nSource:" + dir.File("in.csv"));
}

// Setting the file raises nothing; Refresh brings the reader's own message through unchanged, with
// the full path in it.
TEST(TxtSourceOptions, MissingOrEmptyFilesRaiseTheReaderErrors) {
  TTempDir dir;
  WriteWholeFile(dir.File("empty.csv"), "");
  const struct {
    std::string file;
    std::string error;
  } cases[] = {{dir.File("none.csv"), "Can not find file: " + dir.File("none.csv")},
               {dir.File("empty.csv"), "The file is empty: " + dir.File("empty.csv")}};
  for (const auto& c : cases) {
    auto source = CsvSource(c.file, true);
    try {
      source->Refresh();
      ADD_FAILURE() << "no error for " << c.file;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

TEST(FileSourceOptions, UrlSourcesDownloadOnACommandLineLoad) {
  TTempDir dir;
  const std::string data = dir.File("fetched.csv");
  WriteWholeFile(data, "a,b\r\nold,old\r\n");
  const std::string file = dir.File("s.ldr");
  // The section has both a local file and a URL: the URL says where the data comes from and
  // SourceFile where the download is written.
  WriteWholeFile(file, "[Load]\r\nSourceFile=" + data + "\r\nSourceUrl=http://127.0.0.1:1/x.csv\r\n");
  std::vector<std::string> calls;
  TScopedAppHooks hooks;
  // Stands in for the download: it notes both arguments and overwrites the target, as a real
  // download would do with the old file.
  hooks->DownloadSource = [&](const std::string& url, const std::string& target) {
    calls.push_back(url + " -> " + target);
    WriteWholeFile(target, "a,b\r\nnew,new\r\n");
  };
  auto source = NewModel<TTxtSourceOptions>();
  source->LoadFromFile(file, "Load");  // no interface: downloads although the file exists
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "http://127.0.0.1:1/x.csv -> " + data);
  // For a downloaded source the name shown is the URL and not the local copy.
  EXPECT_EQ(source->GetSourceName(), "http://127.0.0.1:1/x.csv");

  // A failed download must fail the load, although a copy from the first load still lies at the
  // target. The cause is kept behind the prefix "Download exception: ".
  hooks->DownloadSource = [](const std::string&, const std::string&) {
    throw Exception("connection refused");
  };
  try {
    source->LoadFromFile(file, "Load");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Download exception: connection refused");
  }
}
