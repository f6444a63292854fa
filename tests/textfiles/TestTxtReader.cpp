/*
 * Runs TTxtReader over small text files written to a temporary folder and compares what it
 * reports: names, counts, values, positions and error texts. A test writes its file first, because
 * SetFileName raises for a missing or empty one, then sets the options, calls Open and steps with
 * HasNext and Next. The helpers carry the settings into the reader and copy its records out, so
 * most cases are tables of file bytes beside the expected records. Many cases run with a block
 * size of a few bytes, so that records and line ends have to cross block borders without changing
 * the result. GetValue covers the columns of the file, while GetRecordValue gives the values of
 * the current record, which can be more than the columns when the record is in error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UDebugHelper.h"
#include "UPaths.h"
#include "UTxtReader.h"
#include "USysUtils.h"

namespace {

using TRecord = std::vector<std::string>;
using TRecords = std::vector<TRecord>;

// The defaults describe a comma-separated file without a header, read from its first line. Tests
// name just the settings that differ, and designated initializers must keep the order of the
// fields here, so a new field changes what callers may write.
struct TSettings {
  bool Header = false;
  bool MultiLine = false;
  char Delimiter = ',';
  char Quote = '"';
  // Zero leaves the number of columns to be found from the file; a larger number is the count a
  // session has stored.
  int64_t ColumnCount = 0;
  // Counts file lines from 1, so 1 skips nothing and 3 skips two lines.
  int64_t StartRow = 1;
  std::string Encoding = "";
  int64_t BlockSize = TBlockTextReader::DefaultBlockSize;
};

// Expects the file to exist with at least one byte, since SetFileName checks that at once.
// BlockSize is not applied here: it is a constructor argument, so a test that needs small blocks
// must pass it when it creates the reader.
void Configure(TTxtReader& reader, const std::string& file, const TSettings& s) {
  reader.SetFileName(file);
  reader.SetEncoding(s.Encoding);
  reader.SetStartRow(s.StartRow);
  reader.SetMultiLine(s.MultiLine);
  reader.SetDelimiter(s.Delimiter);
  reader.SetQuote(s.Quote);
  reader.SetHasHeader(s.Header);
  reader.SetColumnCount(s.ColumnCount);
}

// Every record, each with the values of every column the reader reports.
TRecords ReadRecords(TTxtReader& reader) {
  // Starts wherever the reader stands, so a call after GotoIndex returns just the rest. The values
  // are copied into strings of their own and stay valid while the reader moves on.
  TRecords records;
  while (reader.HasNext()) {
    reader.Next();
    TRecord r;
    for (int i = 0; i < reader.GetColumnCount(); ++i) r.emplace_back(reader.GetValue(i));
    records.push_back(r);
  }
  return records;
}

// The one helper that honours BlockSize, because it creates the reader itself. The records are
// copies, so they outlive the local reader.
TRecords ReadFile(const std::string& file, const TSettings& s) {
  TTxtReader reader(s.BlockSize);
  Configure(reader, file, s);
  reader.Open();
  return ReadRecords(reader);
}

// Asks for GetColumnCount() names, so trailing columns the reader leaves out of that count do not
// appear in the result.
TRecord Names(TTxtReader& reader) {
  TRecord names;
  for (int i = 0; i < reader.GetColumnCount(); ++i) names.push_back(reader.GetFieldName(i));
  return names;
}

}  // namespace

// The record index is the number of records read so far: 0 after Open and 1 after the first Next.
// The count leaves out the header line, so two lines give one record.
TEST(TxtReader, HeaderAndRecordCount) {
  TTempDir dir;
  std::string f = dir.File("people.csv");
  WriteWholeFile(f, "id,name\n1,Ann\n");
  TTxtReader reader;
  Configure(reader, f, {.Header = true});
  reader.Open();
  EXPECT_EQ(Names(reader), (TRecord{"id", "name"}));
  EXPECT_EQ(reader.GetRecordCount(), 1);
  EXPECT_FALSE(reader.IsRecordCountEstimated());
  EXPECT_EQ(reader.GetRecordIndex(), 0);
  ASSERT_TRUE(reader.HasNext());
  reader.Next();
  EXPECT_EQ(reader.GetValue(0), "1");
  EXPECT_EQ(reader.GetValue(1), "Ann");
  EXPECT_EQ(reader.GetRecordIndex(), 1);
  EXPECT_FALSE(reader.HasNext());
  EXPECT_EQ(reader.GetDescription(), "From File: " + f);

  // Without the header flag the first record names the columns and is read
  // again as data; the record index still counts from 1.
  TTxtReader plain;
  Configure(plain, f, {});
  plain.Open();
  EXPECT_EQ(Names(plain), (TRecord{"id", "name"}));
  EXPECT_EQ(plain.GetRecordCount(), 2);
  plain.Next();
  EXPECT_EQ(plain.GetRecordIndex(), 1);
  EXPECT_EQ(plain.GetValue(0), "id");
  plain.Next();
  EXPECT_EQ(plain.GetValue(1), "Ann");
  EXPECT_EQ(plain.GetRecordIndex(), 2);
}

// Three lines ended by a lone CR are one header and two records. If CR were not taken as a line
// end, the whole file would be a single header line.
TEST(TxtReader, CrOnlyFileCountsAndReadsEveryLine) {
  TTempDir dir;
  std::string f = dir.File("mac.csv");
  WriteWholeFile(f, "id,name\r1,Ann\r2,Bob\r");
  TTxtReader reader;
  Configure(reader, f, {.Header = true});
  reader.Open();
  EXPECT_EQ(reader.GetRecordCount(), 2);
  EXPECT_EQ(ReadRecords(reader), (TRecords{{"1", "Ann"}, {"2", "Bob"}}));
}

// The skip has to count lines alike for LF, CR LF and CR ends, after a byte-order mark and with
// blanks before the break. The UTF-16 case mixes the three line ends in one file, and its length
// of 34 is given because the text holds NUL bytes.
TEST(TxtReader, StartRowSkipsWholeLines) {
  TTempDir dir;
  std::string f = dir.File("start.txt");
  struct {
    std::string Name, Bytes;
  } cases[] = {{"LF", "a,1\nb,2\nc,3\nd,4\n"},
               {"CR LF", "a,1\r\nb,2\r\nc,3\r\nd,4"},
               {"CR", "a,1\rb,2\rc,3\rd,4\r"},
               {"byte-order mark", "\xEF\xBB\xBF" "a,1\nb,2\nc,3\nd,4\n"},
               {"trailing blanks", "a,1  \nb,2 \t\nc,3\nd,4\n"},
               {"UTF-16", std::string("\xFF\xFE" "a\0,\0" "1\0\n\0" "b\0,\0" "2\0\r\0\n\0" "c\0,\0" "3\0\r\0" "d\0,\0" "4\0", 34)}};
  for (const auto& c : cases) {
    WriteWholeFile(f, c.Bytes);
    // A block of 5 is smaller than the text, so skipping two lines has to continue over block
    // borders; 4096 holds the whole file at once. Both must give the same records.
    for (int64_t block : {int64_t(5), int64_t(4096)}) {
      TRecords got = ReadFile(f, {.StartRow = 3, .BlockSize = block});
      EXPECT_EQ(got, (TRecords{{"c", "3"}, {"d", "4"}})) << c.Name << ", block " << block;
    }
  }
  // The file still holds the UTF-16 text of the last case. Start row 2 makes "b,2" the header,
  // which leaves the lines c and d as the two records.
  TTxtReader reader;
  Configure(reader, f, {.Header = true, .StartRow = 2});
  reader.Open();
  EXPECT_EQ(Names(reader), (TRecord{"b", "2"}));
  EXPECT_EQ(reader.GetRecordCount(), 2);
  // Starting beyond the end reads nothing and counts nothing.
  WriteWholeFile(f, "a\nb\n");
  TTxtReader beyond;
  Configure(beyond, f, {.StartRow = 9});
  beyond.Open();
  EXPECT_EQ(beyond.GetRecordCount(), 0);
  EXPECT_FALSE(beyond.HasNext());
}

// A record with fewer values than the header reads as if the missing ones were empty: the line "1"
// gives "1", "" and "". Padding stops at the column count, so index 3 of a three-column file
// raises.
TEST(TxtReader, ShortRecordsArePadded) {
  TTempDir dir;
  std::string f = dir.File("short.csv");
  WriteWholeFile(f, "a,b,c\n1\n2,3\n");
  TTxtReader reader;
  Configure(reader, f, {.Header = true});
  reader.Open();
  reader.Next();
  EXPECT_EQ(reader.GetValue(0), "1");
  EXPECT_EQ(reader.GetValue(2), "");
  EXPECT_THROW(reader.GetValue(3), Exception);
  reader.Next();
  EXPECT_EQ(reader.GetValue(1), "3");

  // The column count set before Open pads the header too.
  TTxtReader wide;
  Configure(wide, f, {.Header = true, .ColumnCount = 5});
  wide.Open();
  // GetColumnCount() leaves out the two blank names added by the padding, so three names remain.
  // GetColumnValue still reaches the five columns of the session, indexes 0 to 4.
  EXPECT_EQ(Names(wide), (TRecord{"a", "b", "c"}));
  wide.Next();
  EXPECT_EQ(wide.GetColumnValue(4), "");
  EXPECT_THROW(wide.GetColumnValue(5), Exception);
}

// The header "a,b,," has four names, two of them blank at the end, and reports two columns. The
// data below them is not lost: GetColumnValue(2) still gives "3".
TEST(TxtReader, TrailingBlankNamesGoOnlyFromAHeader) {
  TTempDir dir;
  std::string f = dir.File("blank.csv");
  WriteWholeFile(f, "a,b,,\n1,2,3,4\n");
  TTxtReader header;
  Configure(header, f, {.Header = true});
  header.Open();
  EXPECT_EQ(Names(header), (TRecord{"a", "b"}));
  header.Next();
  EXPECT_EQ(header.GetColumnValue(2), "3");

  // The same shape without a header: the first line is data, so its two empty values count as
  // columns and the file has four.
  WriteWholeFile(f, "1,2,,\n5,6,7,8\n");
  TTxtReader data;
  Configure(data, f, {});
  data.Open();
  EXPECT_EQ(ReadRecords(data), (TRecords{{"1", "2", "", ""}, {"5", "6", "7", "8"}}));
}

// Without a header, a first record that ends with a delimiter does not fix
// the column count alone: the records after it (or the session) decide
// whether its trailing delimiter gives an empty last value.
TEST(TxtReader, TrailingDelimiterOfTheFirstRecord) {
  TTempDir dir;
  const std::string f = dir.File("trail.csv");
  const struct {
    const char* text;
    int64_t columnCount;  // the session's
    TRecords records;
  } cases[] = {
      {"1,a,\n2,b,c\n", 0, {{"1", "a", ""}, {"2", "b", "c"}}},
      {"1,a,\n2,b,\n3,c,\n", 0, {{"1", "a"}, {"2", "b"}, {"3", "c"}}},  // every line ends with one
      {"1,a,\n2,b,\n3,c,d\n", 0, {{"1", "a", ""}, {"2", "b", ""}, {"3", "c", "d"}}},
      {"1,a,\n", 3, {{"1", "a", ""}}},
  };
  for (const auto& c : cases) {
    WriteWholeFile(f, c.text);
    // Both modes must settle the column count in the same way, although in multi-line mode a
    // record with too few values could otherwise take in the next line.
    for (bool multiLine : {false, true}) {
      TTxtReader reader(4);
      Configure(reader, f, {.MultiLine = multiLine, .ColumnCount = c.columnCount});
      reader.Open();
      EXPECT_EQ(ReadRecords(reader), c.records) << c.text;
      // The second pass checks that the chosen count fits the records themselves. With "1,a," in a
      // two-column file the trailing delimiter must not count as a third value, which would be a
      // record error.
      reader.GotoIndex(0);
      while (reader.HasNext()) {
        reader.Next();
        EXPECT_EQ(reader.GetRecordError(), "") << c.text << reader.GetPositionText();
      }
    }
  }
}

// A record goes on over a line break while a quote is open or while it has fewer values than the
// column count. For three columns "1,2" and "3" join into "1" and "2\n3", padded with an empty
// third value. A break straight after a delimiter is dropped instead, so "1," and "2,3" give 1, 2
// and 3.
TEST(TxtReader, MultiLineRecords) {
  TTempDir dir;
  std::string f = dir.File("multi.csv");
  struct TCase {
    std::string Name, Bytes;
    int64_t ColumnCount;
    TRecords Expected;
  } cases[] = {
      {"quoted line break", "1,\"a\r\nb\",2\r\n3,x,4\r\n", 0, {{"1", "a\r\nb", "2"}, {"3", "x", "4"}}},
      // The break inside a value keeps its own bytes.
      {"LF inside CR LF file", "1,\"a\nb\",2\r\n", 0, {{"1", "a\nb", "2"}}},
      {"CR inside", "1,\"a\rb\",2\n", 0, {{"1", "a\rb", "2"}}},
      {"too few values", "h1,h2,h3\n1,2\n3\n", 3, {{"h1", "h2", "h3"}, {"1", "2\n3", ""}}},
      {"break after a delimiter", "h1,h2,h3\n1,\n2,3\n", 3, {{"h1", "h2", "h3"}, {"1", "2", "3"}}},
      // A trailing delimiter owes an empty last value: the record is whole.
      {"trailing delimiter", "h1,h2,h3\n1,2,\n3,4,5\n", 3, {{"h1", "h2", "h3"}, {"1", "2", ""}, {"3", "4", "5"}}},
      {"unterminated quote at the end", "a,b\n1,\"open\nstill", 2, {{"a", "b"}, {"1", "open\nstill"}}},
      {"doubled quotes over lines", "a,b\n\"x\"\"\ny\",z\n", 2, {{"a", "b"}, {"x\"\ny", "z"}}},
  };
  for (const TCase& c : cases) {
    WriteWholeFile(f, c.Bytes);
    // Blocks of 4 and 7 put the borders at different places, inside quoted values and around line
    // ends among them; 4096 is the reference with no border at all.
    for (int64_t block : {int64_t(4), int64_t(7), int64_t(4096)})
      EXPECT_EQ(ReadFile(f, {.MultiLine = true, .ColumnCount = c.ColumnCount, .BlockSize = block}), c.Expected)
          << c.Name << ", block " << block;
  }
  // Without multi-line mode every line is a record.
  WriteWholeFile(f, "1,\"a\nb\",2\n");
  // The quote opened on the first line ends with that line and gives "a". On the second line the
  // quote follows the b, so it does not open a value and stays as text.
  EXPECT_EQ(ReadFile(f, {}), (TRecords{{"1", "a"}, {"b\"", "2"}}));

  TTxtReader reader;
  Configure(reader, f, {.MultiLine = true});
  reader.Open();
  // A line break may lie inside a value here, so the number of lines does not settle the number of
  // records.
  EXPECT_TRUE(reader.IsRecordCountEstimated());
}

// A record past the size limit ends there as a record error; reading goes
// on with the next line.
TEST(TxtReader, OverlongRecordsAreRecordErrors) {
  TTempDir dir;
  std::string f = dir.File("open.csv");
  std::string text = "a,b\n1,\"never closed\n";
  // Thirty lines of 12 bytes make 360 bytes, enough to carry the open quote past the limit of 256
  // and still leave lines to read afterwards.
  for (int i = 0; i < 30; ++i) text += "2,more text\n";
  WriteWholeFile(f, text);
  TTxtReader reader(16, 0, 256);
  Configure(reader, f, {.Header = true, .MultiLine = true});
  reader.Open();
  ASSERT_TRUE(reader.HasNext());
  reader.Next();
  EXPECT_EQ(reader.GetRecordError(), "The record is longer than 256 bytes; a quoted value in it is not closed.");
  EXPECT_EQ(reader.GetPositionText(), " Line 2");
  EXPECT_EQ(reader.GetRecordValue(0), "1");
  // The raw value keeps its opening quote and the lines it took in, so that a rejected row shows
  // what stood in the file.
  EXPECT_TRUE(reader.GetRecordValue(1).starts_with("\"never closed\n2,more text\n")) << reader.GetRecordValue(1);
  int64_t after = 0;
  while (reader.HasNext()) {
    reader.Next();
    EXPECT_EQ(reader.GetRecordError(), "");
    EXPECT_EQ(reader.GetValue(1), "more text");
    ++after;
  }
  // Some of the 30 lines belong to the overlong record and the others must still be read. The test
  // leaves open how many, and asks for at least one on both sides.
  EXPECT_GT(after, 0);
  EXPECT_LT(after, 30);
}

// GotoIndex takes the number of records to leave behind, not counting the header: after
// GotoIndex(2) the next record is the third, with value "2" and index 3. It also moves backwards.
TEST(TxtReader, GotoIndexAndReopening) {
  TTempDir dir;
  std::string f = dir.File("goto.csv");
  WriteWholeFile(f, "n\n0\n1\n2\n3\n");
  TTxtReader reader(4);
  Configure(reader, f, {.Header = true});
  reader.Open();
  reader.GotoIndex(2);
  reader.Next();
  EXPECT_EQ(reader.GetValue(0), "2");
  EXPECT_EQ(reader.GetRecordIndex(), 3);
  reader.GotoIndex(0);
  reader.Next();
  EXPECT_EQ(reader.GetValue(0), "0");
  reader.GotoIndex(99);
  EXPECT_FALSE(reader.HasNext());
  EXPECT_EQ(reader.GetPositionText(), " Line 6");

  reader.Close();
  EXPECT_FALSE(reader.HasNext());
  reader.Close();  // twice is fine
  reader.Open();
  EXPECT_EQ(ReadRecords(reader).size(), 4u);
}

// The file name is added as one more column after those of the file, so its index is 2 here.
TEST(TxtReader, FileNameColumnAndNames) {
  TTempDir dir;
  std::string f = dir.File("in.csv");
  WriteWholeFile(f, "a,b\n1,2\n");
  TTxtReader reader;
  Configure(reader, f, {.Header = true});
  reader.SetFileNameAsColumn(true);
  reader.Open();
  EXPECT_EQ(reader.GetColumnCount(), 3);
  EXPECT_EQ(reader.GetFieldName(2), "FileName");
  reader.Next();
  EXPECT_EQ(reader.GetValue(2), "in.csv");
  // Takes effect on the current record at once, without another Open or Next.
  reader.SetFileNameWithoutExt(true);
  EXPECT_EQ(reader.GetValue(2), "in");

  struct {
    std::string Data, Bad;
  } bad[] = {{"/data/in.txt", "/data/in_bad.csv"},
             {"/data/in.csv", "/data/in_bad.txt"},
             {"/data/in.TXT", "/data/in_bad.txt"},
             {"/data/in.xlsx", "/data/in_bad.csv"},
             {"/data/in.txt.txt", "/data/in.txt_bad.csv"}};
  // The rejected-rows file lies beside the source with "_bad" in its name and may get another
  // extension: .txt and .xlsx lead to .csv, while .csv and upper-case .TXT lead to .txt. Just the
  // last extension is replaced, so "in.txt.txt" becomes "in.txt_bad.csv".
  for (const auto& c : bad) {
    std::string path = dir.Path() + c.Data;
    ForceDirectories(dir.Path() + "/data");
    // One byte is enough, but it is needed: SetFileName raises for an empty file.
    WriteWholeFile(path, "x");
    TTxtReader r;
    r.SetFileName(path);
    EXPECT_EQ(r.GetBadFileName(), dir.Path() + c.Bad);
  }
}

// The checks belong to SetFileName and not to Open, so a wrong file is reported as soon as it is
// chosen.
TEST(TxtReader, FileChecks) {
  TTempDir dir;
  TTxtReader reader;
  std::string missing = dir.File("missing.csv");
  try {
    reader.SetFileName(missing);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not find file: " + missing);
  }
  std::string empty = dir.File("empty.csv");
  WriteWholeFile(empty, "");
  try {
    reader.SetFileName(empty);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The file is empty: " + empty);
  }
  // A refused name is not kept: after both failures the reader still has no file.
  EXPECT_EQ(reader.GetFileName(), "");
}

TEST(TxtReader, DescribesEachFileOnce) {
  TTempDir dir;
  std::string f = dir.File("logged.csv");
  WriteWholeFile(f, "a\n1\n2\n");
  // The log is shared through static calls, so text from earlier tests has to go before the search
  // below.
  TDebugHelper::Clear();
  TTxtReader reader;
  Configure(reader, f, {});
  reader.Open();
  // The second Open of the same file must not describe it again. "a\n1\n2\n" is logged as 3 lines
  // and 6 bytes.
  reader.Open();
  std::string log = TDebugHelper::GetLogText();
  size_t first = log.find("3 lines");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("3 lines", first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("6 Bytes"), std::string::npos) << log;
}

// With a blank as the delimiter, the time in an access log would fall into two values at its zone.
// A bracketed time in the first record makes "[]" a second pair of quotes for the file, while
// "[x]" within a quoted request stays text.
TEST(TxtReader, AccessLogBracketsAreQuotes) {
  TTempDir dir;
  std::string f = dir.File("access.log");
  WriteWholeFile(f,
                 "127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326\n"
                 "10.0.0.2 - - [11/Oct/2000:01:02:03 +0100] \"POST /form [x] HTTP/1.1\" 404 7\n");
  TTxtReader reader;
  Configure(reader, f, {.Delimiter = ' '});
  reader.Open();
  EXPECT_EQ(reader.GetBracketQuotes(), "[]");
  EXPECT_EQ(ReadRecords(reader),
            (TRecords{{"127.0.0.1", "-", "frank", "10/Oct/2000:13:55:36 -0700", "GET /a.gif HTTP/1.0", "200", "2326"},
                      {"10.0.0.2", "-", "-", "11/Oct/2000:01:02:03 +0100", "POST /form [x] HTTP/1.1", "404", "7"}}));

  // Without a quote character the brackets stay text.
  EXPECT_EQ(ReadFile(f, {.Delimiter = ' ', .Quote = '\0'})[0],
            (TRecord{"127.0.0.1", "-", "frank", "[10/Oct/2000:13:55:36", "-0700]", "\"GET", "/a.gif", "HTTP/1.0\"", "200", "2326"}));

  // Brackets around anything else are text; the first record decides.
  WriteWholeFile(f, "a [not a time] b\nc [10/Oct/2000:13:55:36 -0700] d\n");
  TTxtReader other;
  Configure(other, f, {.Delimiter = ' '});
  other.Open();
  EXPECT_EQ(other.GetBracketQuotes(), "");
  // The first record has brackets around plain words, so it splits into five values. The time in
  // the second record then splits as well, and its four values are padded to five.
  EXPECT_EQ(ReadRecords(other), (TRecords{{"a", "[not", "a", "time]", "b"}, {"c", "[10/Oct/2000:13:55:36", "-0700]", "d", ""}}));
}

// Error texts name the file line where the current record begins.
TEST(TxtReader, PositionTextNamesTheRecordsFileLine) {
  TTempDir dir;
  const struct {
    const char* text;
    TSettings settings;
    std::vector<std::string> positions;  // after each Next
  } cases[] = {
      {"h\na\nb\n", {.Header = true}, {" Line 2", " Line 3"}},
      {"junk\nh\na\n", {.Header = true, .StartRow = 2}, {" Line 3"}},
      {"a\nb\n", {}, {" Line 1", " Line 2"}},
      {"h,n\n\"x\ny\",1\nz,2\n", {.Header = true, .MultiLine = true}, {" Line 2", " Line 4"}},
  };
  for (const auto& c : cases) {
    const std::string f = dir.File("pos.csv");
    WriteWholeFile(f, c.text);
    TTxtReader reader(4);
    Configure(reader, f, c.settings);
    reader.Open();
    for (const std::string& expected : c.positions) {
      ASSERT_TRUE(reader.HasNext()) << c.text;
      reader.Next();
      EXPECT_EQ(reader.GetPositionText(), expected) << c.text;
    }
  }
}

// A record is never loaded altered or in part: too many values, a quoted
// value left open at the end of the file, or bytes the encoding cannot
// decode make it a record error, with every value kept as it stands in the
// file for the rejected rows. Control bytes are data.
// The run reads as many records as the count says: a last line that is a
// lone NUL is a record like any other, counted and read.
TEST(TxtReader, ALineOfANulAloneIsARecord) {
  TTempDir dir;
  const std::string f = dir.File("nul.csv");
  // The NUL stands once without a line end and once before CR LF. The lengths are explicit because
  // a plain literal would end at the NUL and give an empty string.
  for (const std::string& end : {std::string("\0", 1), std::string("\0\r\n", 3)}) {
    WriteWholeFile(f, "id,code\r\n1,a\r\n" + end);
    TTxtReader reader;
    Configure(reader, f, {.Header = true});
    reader.Open();
    EXPECT_EQ(reader.GetRecordCount(), 2);
    EXPECT_FALSE(reader.IsRecordCountEstimated());
    EXPECT_EQ(ReadRecords(reader), (TRecords{{"1", "a"}, {std::string(1, '\0'), ""}}));
  }
}

// Reads through GetRecordValueCount and GetRecordValue, which are not bound to the column count: a
// record of three values in a two-column file shows all three.
TEST(TxtReader, RecordsThatCannotBeLoadedWhole) {
  TTempDir dir;
  const std::string undecodable = "The record holds bytes that cannot be read as UTF-8.";
  const struct {
    std::string text;
    bool multiLine;
    std::vector<std::string> errors;  // per record, "" for none
    std::vector<std::string> values;  // every value of the last record
  } cases[] = {
      {"a,b\n1,2\n1,2,\n", false, {"", ""}, {"1", "2"}},
      {"a,b\n1,2,3\n", false, {"The record has 3 values, the file has 2 columns."}, {"1", "2", "3"}},
      {"a,b\nSmith, J,7\n", false, {"The record has 3 values, the file has 2 columns."}, {"Smith", "J", "7"}},
      {std::string("a,b\n1\0x,2\n", 10), false, {""}, {std::string("1\0x", 3), "2"}},
      {std::string("a,b\n1,2\0\n", 9), false, {""}, {"1", std::string("2\0", 2)}},
      // NUL is data at the start of a line too, multi-line or not.
      {std::string("a,b\n\0" "1,2\n", 9), false, {""}, {std::string("\0" "1", 2), "2"}},
      {std::string("a,b\n\0,\0\n", 8), true, {""}, {std::string(1, '\0'), std::string(1, '\0')}},
      {std::string("a,b\n1,\"x\n\0y\"\n", 12), true, {""}, {"1", std::string("x\n\0y", 4)}},
      {"a,b\nx\vy\fz,\x1B[1m\x1Az\n", false, {""}, {"x\vy\fz", "\x1B[1m\x1Az"}},
      {"a,b\n\x1B" "1,\x02\n", false, {""}, {"\x1B" "1", "\x02"}},
      // A quote left open swallows no lines silently.
      {"a,b\n1,\"open\nstill,x\n2,y", true, {"The record has a quoted value that is not closed before the end of the file."},
       {"1", "\"open\nstill,x\n2,y"}},
      {"a,b\n1,\"x\"\"\n", true, {"The record has a quoted value that is not closed before the end of the file."},
       {"1", "\"x\"\""}},
      // A quote inside an unquoted value opens nothing.
      {"a,b\n1,5\" pipe\n2,y\n", true, {"", ""}, {"2", "y"}},
      {"a,b\n1,caf\xC3\xA9\n2,caf\xE9\n", false, {"", undecodable}, {"2", "caf\xE9"}},
      {"a,b\n\xC3\xA9,1\n\"x\n\xE9\",2\n", true, {"", undecodable}, {"x\n\xE9", "2"}},
      // UTF-16 with an unpaired surrogate, kept as the bytes of its code unit.
      {std::string("\xFF\xFE" "a\0" ",\0" "b\0" "\n\0" "2\0" ",\0" "\x00\xD8" "\n\0", 18), false,
       {"The record holds bytes that cannot be read as Unicode."}, {"2", "\xED\xA0\x80"}},
  };
  // Kept as it stands has limits: blanks around a value are gone (" J" gives "J"), and quotes stay
  // just on a value that was never closed. The unpaired surrogate D800 is kept as ED A0 80, its
  // code unit in the three-byte pattern of UTF-8.
  for (const auto& c : cases) {
    const std::string f = dir.File("whole.csv");
    WriteWholeFile(f, c.text);
    TTxtReader reader(4);
    Configure(reader, f, {.Header = true, .MultiLine = c.multiLine});
    reader.Open();
    for (const std::string& expected : c.errors) {
      ASSERT_TRUE(reader.HasNext()) << c.text;
      reader.Next();
      EXPECT_EQ(reader.GetRecordError(), expected) << c.text;
    }
    // A record in error does not stop the reader, but the list of errors must also be complete: no
    // further record may follow.
    EXPECT_FALSE(reader.HasNext()) << c.text;
    std::vector<std::string> values;
    for (int i = 0; i < reader.GetRecordValueCount(); ++i) values.emplace_back(reader.GetRecordValue(i));
    EXPECT_EQ(values, c.values) << c.text;
  }
}

// Blank lines (and a closing Ctrl-Z) are no records of a file with several
// columns; in a one-column file an empty line is an empty value.
TEST(TxtReader, BlankLinesAreNoRecords) {
  TTempDir dir;
  const struct {
    std::string text;
    bool multiLine;
    TRecords records;
  } cases[] = {
      {"a,b\n1,x\n\n2,y\n\n", false, {{"1", "x"}, {"2", "y"}}},
      {"a,b\r\n\r\n1,x\r\n\x1A", false, {{"1", "x"}}},
      {"a,b\n1,x\x1A", false, {{"1", "x"}}},
      {"a\n1\n\x1A", false, {{"1"}, {""}}},
      {"a\n1\n\n2\n", false, {{"1"}, {""}, {"2"}}},
      {"a,b\n\"x\n\ny\",1\n\n", true, {{"x\n\ny", "1"}}},
  };
  for (const auto& c : cases) {
    const std::string f = dir.File("blank.csv");
    WriteWholeFile(f, c.text);
    TTxtReader reader(4);
    Configure(reader, f, {.Header = true, .MultiLine = c.multiLine});
    reader.Open();
    EXPECT_EQ(ReadRecords(reader), c.records) << c.text;
    // GotoIndex must skip records and not lines. In "a,b", blank line, "1,x", Ctrl-Z there is one
    // record, so nothing follows index 1; counting the blank line would leave "1,x" to be read
    // again.
    reader.GotoIndex(1);
    EXPECT_EQ(reader.HasNext(), c.records.size() > 1) << c.text;
  }
}
