#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UTxtParseOptions.h"
#include "UTxtReadParser.h"

namespace {

// What the open-file page passes for a file just chosen: its defaults.
TTxtParseParams PageDefaults(const std::string& file) {
  TTxtParseParams p;
  p.FileName = file;
  p.Encoding = "Auto Detect";
  p.StartRow = 1;
  p.Delimiter = ',';
  p.Quote = '"';
  return p;
}

// What the page passes back after showing the guesses: the settings of the
// last call with the guessed values in place.
TTxtParseParams Shown(const TTxtReadParser& parser, TTxtParseParams p) {
  p.MultiLine = parser.MultiLine();
  p.Header = parser.DetectedHeader();
  p.Delimiter = parser.DetectedDelimiter();
  p.Quote = parser.DetectedQuote();
  if (parser.DetectedColumnCount() > 0) p.ColumnCount = parser.DetectedColumnCount();
  return p;
}

struct TDetectCase {
  const char* Name;
  std::string Content;
  int32_t StartRow;
  char Quote;
  char Delimiter;
  bool Header;
  int32_t ColumnCount;
  bool MultiLine;
  std::string ColumnNames;  // joined by "|"
};

class DetectTable : public ::testing::TestWithParam<TDetectCase> {};

TEST_P(DetectTable, GuessesQuoteDelimiterHeaderAndColumnCount) {
  const TDetectCase& c = GetParam();
  TTempDir dir;
  const std::string file = dir.File("data.csv");
  WriteWholeFile(file, c.Content);
  TTxtParseParams params = PageDefaults(file);
  params.StartRow = c.StartRow;

  TTxtReadParser parser;
  EXPECT_EQ(parser.Update(params), "");
  EXPECT_EQ(parser.DetectedQuote(), c.Quote);
  EXPECT_EQ(parser.DetectedDelimiter(), c.Delimiter);
  EXPECT_EQ(parser.DetectedHeader(), c.Header);
  EXPECT_EQ(parser.DetectedColumnCount(), c.ColumnCount);
  EXPECT_EQ(parser.DetectedMultiLine(), c.MultiLine);
  EXPECT_EQ(parser.MultiLine(), c.MultiLine);  // guessed: the page ticks it
  EXPECT_EQ(parser.ColumnNames().Join("|"), c.ColumnNames);

  // Passing the shown guesses back changes nothing.
  EXPECT_EQ(parser.Update(Shown(parser, params)), "");
  EXPECT_EQ(parser.DetectedQuote(), c.Quote);
  EXPECT_EQ(parser.DetectedDelimiter(), c.Delimiter);
  EXPECT_EQ(parser.DetectedHeader(), c.Header);
  EXPECT_EQ(parser.DetectedColumnCount(), c.ColumnCount);
  EXPECT_EQ(parser.MultiLine(), c.MultiLine);
  EXPECT_EQ(parser.ColumnNames().Join("|"), c.ColumnNames);
}

// A ";" file with CR LF line ends, a header and 200 rows, as most writers
// make it: only row 7's note (over two lines) and row 9's note (holding the
// delimiter and a doubled quote) are quoted. Or every value quoted.
std::string NotesFile(bool everyValueQuoted) {
  auto field = [&](const std::string& v) {
    const bool needs = v.find_first_of(";\"\r\n") != std::string::npos;
    std::string quoted;
    for (char c : v) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return everyValueQuoted || needs ? "\"" + quoted + "\"" : v;
  };
  std::string text;
  auto row = [&](const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ";" : "") + field(values[i]);
    text += "\r\n";
  };
  row({"id", "name", "city", "amount", "day", "note"});
  for (int i = 1; i <= 200; ++i) {
    std::string note = "n" + std::to_string(i);
    if (i == 7) note = "first line\r\nsecond line";
    if (i == 9) note = "a; \"b\" c";
    row({std::to_string(i), "name" + std::to_string(i), "Oslo", std::to_string(i) + ",50", "2024-01-02", note});
  }
  return text;
}

const TDetectCase DetectCases[] = {
    {"CommaWithIdHeader", "id,name,amount\r\n1,Ann,3\r\n", 1, 0, ',', true, 3, false, "id|name|amount"},
    {"Semicolon", "name;amount\n Ann;3.5\n", 1, 0, ';', true, 2, false, "name|amount"},
    {"SemicolonBeatsACommaInsideAValue", "a;b,c;d\nx;y;z\n", 1, 0, ';', false, 3, false, "a|b,c|d"},
    // A ";" anywhere in the line wins over the set ",".
    {"ASemicolonAnywhereWins", "1,Smith; John,3\n2,Lee,4\n", 1, 0, ';', false, 2, false, "1,Smith|John,3"},
    {"Tab", "id\tcity\tnote\n7\tRome\tx, y\n", 1, 0, '\t', true, 3, false, "id|city|note"},
    // The set "," is kept while the line holds one.
    {"TheSetCommaIsKeptInATabLineHoldingOne", "7\tRome, Italy\tx\n8\tOslo\ty\n", 1, 0, ',', false, 2, false,
     "7\tRome|Italy\tx"},
    {"Pipe", "a|b|c\nd|e|f\n", 1, 0, '|', false, 3, false, "a|b|c"},
    {"PipeOfTwo", "a|b\n", 1, 0, '|', false, 2, false, "a|b"},
    {"Hash", "1#Ann#3\n2#Bob#4\n", 1, 0, '#', false, 3, false, "1|Ann|3"},
    {"Blanks", "a b  c\nx y z\n", 1, 0, ' ', false, 3, false, "a|b|c"},
    {"NamesWithoutTheHeaderWordsAreData", "first last age\nAnn Lee 31\n", 1, 0, ' ', false, 3, false,
     "first|last|age"},
    {"OneWordIsOneCommaColumn", "abc\n", 1, 0, ',', false, 1, false, "abc"},
    {"SingleColumnWithHeader", "name\nAnn\nBob\n", 1, 0, ',', true, 1, false, "name"},
    {"QuotedValuesHoldingDelimiters", "\"Smith, John\",42,\"a \"\"q\"\" b\"\n\"Lee, Ann\",7,x\n", 1, '"', ',', false, 3,
     false, "Smith, John|42|a \"q\" b"},
    {"ApostropheQuote", "'a','b'\n'c','d'\n", 1, '\'', ',', false, 2, false, "a|b"},
    {"QuotedLineBreakInTheFirstRecord", "1,\"two\nlines\",3\n2,c,4\n", 1, '"', ',', false, 3, true,
     "1|two\nlines|3"},
    // The quote first shows in the data behind the unquoted header.
    {"QuotedLineBreakBehindAHeader", "id,note,qty\n1,\"line one\r\nline two\",5\n2,plain,6\n", 1, '"', ',', true, 3,
     true, "id|note|qty"},
    // Any delimiter and any line end: semicolons with CR LF (and decimal
    // commas), tabs with a lone CR.
    {"QuotedLineBreakSemicolonCrLf", "1;\"line one\r\nline two\";03.04.2022;12,50\r\n2;plain;04.04.2022;3,00\r\n", 1,
     '"', ';', false, 4, true, "1|line one\r\nline two|03.04.2022|12,50"},
    {"QuotedLineBreakTabCr", "id\tnote\r7\t\"a\rb\"\r8\tc\r", 1, '"', '\t', true, 2, true, "id|note"},
    // Quoted only where needed: the quote and the line break first show
    // further on, in the lines read for the sample.
    {"QuotedOnlyWhereNeeded", NotesFile(false), 1, '"', ';', true, 6, true, "id|name|city|amount|day|note"},
    {"EveryValueQuotedWithALineBreakFurtherOn", NotesFile(true), 1, '"', ';', true, 6, true,
     "id|name|city|amount|day|note"},
    {"AQuotedValueFurtherOnWithoutALineBreak", "a,b\r\n1,x\r\n2,y\r\n3,\"p, q\"\r\n", 1, '"', ',', false, 2, false,
     "a|b"},
    {"AnApostropheQuoteFurtherOn", "a|b\n1|x\n2|y\n3|'p|q'\n", 1, '\'', '|', false, 2, false, "a|b"},
    // A quote that starts a value but closes none is no quote; nor is one
    // inside a value.
    {"AnApostropheThatClosesNothingIsNoQuote", "a;b\n1;x\n2;'tis\n3;it's 'so'\n4;5\" tall\n", 1, 0, ';', false, 2,
     false, "a|b"},
    {"UpdatedAndValidAreNames", "UPDATED,VALID\nx,y\n", 1, 0, ',', true, 2, false, "UPDATED|VALID"},
    {"IsoDateValueIsNoName", "ISODATE(2020-01-01)\nISODATE(2020-01-02)\n", 1, 0, ',', false, 1, false,
     "ISODATE(2020-01-01)"},
    {"QuotedHeaderWord", "'code','customer id'\n'A1','B2'\n", 1, '\'', ',', true, 2, false, "code|customer id"},
    {"NameWithTrailingBlankIsNoHeaderWord", "code,customer id \nA1,B2\n", 1, 0, ',', false, 2, false,
     "code|customer id "},
    // Any value ending in "ID" makes the line a header, a city's name too.
    {"AValueEndingInIdMakesAHeader", "1,Madrid,3\n2,Oslo,4\n", 1, 0, ',', true, 3, false, "1|Madrid|3"},
    {"StartRowSkipsATitle", "Sales report\nid;name\n1;Ann\n", 2, 0, ';', true, 2, false, "id|name"},
    {"Utf16WithMark", std::string("\xFF\xFE" "i\0d\0|\0n\0a\0m\0e\0\n\0" "1\0|\0x\0\n\0", 26), 1, 0, '|', true, 2, false,
     "id|name"},
};

INSTANTIATE_TEST_SUITE_P(Files, DetectTable, ::testing::ValuesIn(DetectCases),
                         [](const ::testing::TestParamInfo<TDetectCase>& i) { return std::string(i.param.Name); });

class TxtReadParser : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Comma = Dir.File("comma.csv");
  std::string Pipe = Dir.File("pipe.txt");
  void SetUp() override {
    WriteWholeFile(Comma, "id,name,note\n1,Ann,\"x\"\n2,Bob,y\n");
    WriteWholeFile(Pipe, "a|b\nc|d\n");
  }
};

TEST_F(TxtReadParser, AUserDelimiterStaysUntilTheFileChanges) {
  TTxtReadParser parser;
  TTxtParseParams p = PageDefaults(Comma);
  ASSERT_EQ(parser.Update(p), "");
  ASSERT_EQ(parser.DetectedDelimiter(), ',');
  ASSERT_EQ(parser.DetectedColumnCount(), 3);

  p = Shown(parser, p);
  p.Delimiter = '|';
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedDelimiter(), '|');
  EXPECT_FALSE(parser.DelimiterDirty());
  EXPECT_EQ(parser.DetectedColumnCount(), 1);  // counted again with the user's delimiter

  // A quote change guesses the column count again but not the delimiter.
  p = Shown(parser, p);
  p.Quote = '\'';
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedDelimiter(), '|');
  EXPECT_EQ(parser.DetectedQuote(), '\'');
  EXPECT_EQ(parser.DetectedColumnCount(), 1);

  // A round trip keeps both.
  ASSERT_EQ(parser.Update(Shown(parser, p)), "");
  EXPECT_EQ(parser.DetectedDelimiter(), '|');
  EXPECT_EQ(parser.DetectedQuote(), '\'');

  // Another file: everything is guessed again.
  p = Shown(parser, p);
  p.FileName = Pipe;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.DelimiterDirty() && parser.QuoteDirty() && parser.HeaderDirty() && parser.ColumnCountDirty());
  EXPECT_EQ(parser.DetectedDelimiter(), '|');
  EXPECT_EQ(parser.DetectedQuote(), 0);
  EXPECT_EQ(parser.DetectedColumnCount(), 2);
  p = Shown(parser, p);
  p.FileName = Comma;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedDelimiter(), ',');
  EXPECT_EQ(parser.DetectedQuote(), '"');
  EXPECT_EQ(parser.DetectedColumnCount(), 3);
}

TEST_F(TxtReadParser, UserHeaderAndColumnCountStayUntilEncodingOrStartRowChanges) {
  TTxtReadParser parser;
  TTxtParseParams p = PageDefaults(Comma);
  ASSERT_EQ(parser.Update(p), "");
  ASSERT_TRUE(parser.DetectedHeader());

  p = Shown(parser, p);
  p.Header = false;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_FALSE(parser.DetectedHeader());
  EXPECT_FALSE(parser.HeaderDirty());
  EXPECT_EQ(parser.ColumnNames().Join("|"), "id|name|note");  // the first record's values

  p = Shown(parser, p);
  p.ColumnCount = 5;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedColumnCount(), 5);
  ASSERT_EQ(parser.Update(Shown(parser, p)), "");
  EXPECT_FALSE(parser.DetectedHeader());
  EXPECT_EQ(parser.DetectedColumnCount(), 5);

  // Multi-line mode guesses the column count again, unless one is set.
  p = Shown(parser, p);
  p.MultiLine = true;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedColumnCount(), 5);
  EXPECT_FALSE(parser.DetectedHeader());

  p = Shown(parser, p);
  p.Encoding = "UTF-8";
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.DetectedHeader());
  p = Shown(parser, p);
  p.Header = false;
  ASSERT_EQ(parser.Update(p), "");
  p = Shown(parser, p);
  p.StartRow = 2;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.Line1(), "1,Ann,\"x\"");
  EXPECT_FALSE(parser.DetectedHeader());  // guessed again: the line of data is no header
  EXPECT_TRUE(parser.HeaderDirty());
}

// With multi-line records the header is not guessed while it is set: the
// page keeps showing it ticked, and the first record gives the names.
TEST_F(TxtReadParser, MultiLineWithHeaderSetKeepsTheHeader) {
  TTxtReadParser parser;
  TTxtParseParams p = PageDefaults(Pipe);
  p.MultiLine = true;
  p.Header = true;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.DetectedHeader());
  EXPECT_EQ(parser.ColumnNames().Join("|"), "a|b");
  ASSERT_EQ(parser.Update(Shown(parser, p)), "");
  EXPECT_TRUE(parser.DetectedHeader());
}

// Multi-line records are guessed on a new file, encoding or start row; the
// user's own choice stays until then.
TEST_F(TxtReadParser, AUserMultiLineChoiceStaysUntilTheFileChanges) {
  const std::string notes = Dir.File("notes.csv");
  WriteWholeFile(notes, "1;\"line one\r\nline two\";3\r\n2;x;4\r\n");
  TTxtReadParser parser;
  TTxtParseParams p = PageDefaults(notes);
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.MultiLine());
  EXPECT_TRUE(parser.MultiLineDirty());

  p = Shown(parser, p);
  p.MultiLine = false;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_FALSE(parser.MultiLine());
  EXPECT_FALSE(parser.MultiLineDirty());
  p = Shown(parser, p);
  p.Quote = '\'';
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.DetectedQuote(), '\'');  // the user's quote is taken, not lost to a multi-line difference
  EXPECT_FALSE(parser.MultiLine());

  // A new start row guesses again; a file without quoted breaks never
  // turns it off.
  p = Shown(parser, p);
  p.StartRow = 2;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_FALSE(parser.MultiLine());  // rows 2 on hold no quoted break
  p = Shown(parser, p);
  p.StartRow = 1;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.MultiLine());
  p = Shown(parser, p);
  p.FileName = Pipe;
  ASSERT_EQ(parser.Update(p), "");
  EXPECT_TRUE(parser.MultiLine());
}

TEST_F(TxtReadParser, StartRowBeyondTheEndKeepsTheGuesses) {
  TTxtReadParser parser;
  TTxtParseParams p = PageDefaults(Comma);
  ASSERT_EQ(parser.Update(p), "");
  p = Shown(parser, p);
  p.StartRow = 10;
  EXPECT_EQ(parser.Update(p), "");
  EXPECT_EQ(parser.StartRow(), 10);
  EXPECT_EQ(parser.DetectedDelimiter(), ',');
  EXPECT_EQ(parser.DetectedQuote(), '"');
  EXPECT_TRUE(parser.DetectedHeader());
  EXPECT_EQ(parser.DetectedColumnCount(), 3);
}

TEST_F(TxtReadParser, AFileThatCannotBeReadIsReportedAndChangesNothing) {
  const std::string empty = Dir.File("empty.csv");
  WriteWholeFile(empty, "");
  const std::string missing = Dir.File("missing.csv");
  struct TCase {
    std::string File;
    std::string Report;
  };
  const std::vector<TCase> cases = {{missing, "Can not find file: " + missing},
                                    {empty, "The file is empty: " + empty},
                                    {Dir.Path(), "Can not find file: " + Dir.Path()},
                                    {"", "Can not find file: "}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TTxtReadParser parser;
    TTxtParseParams p = PageDefaults(Comma);
    ASSERT_EQ(parser.Update(p), "");
    p = Shown(parser, p);
    p.Delimiter = ';';  // a user's choice made on the good file stays
    ASSERT_EQ(parser.Update(p), "");
    ASSERT_FALSE(parser.DetectedHeader());  // guessed again: "id,name,note" is one value

    TTxtParseParams bad = Shown(parser, p);
    bad.FileName = c.File;
    EXPECT_EQ(parser.Update(bad), c.Report);
    EXPECT_EQ(parser.LastError(), c.Report);
    EXPECT_EQ(parser.FileName(), Comma);
    EXPECT_EQ(parser.DetectedDelimiter(), ';');
    EXPECT_EQ(parser.DetectedQuote(), '"');
    EXPECT_FALSE(parser.DetectedHeader());
    EXPECT_EQ(parser.DetectedColumnCount(), 1);
    EXPECT_FALSE(parser.DelimiterDirty());
    EXPECT_TRUE(parser.HeaderDirty());
    EXPECT_EQ(parser.ColumnNames().Join("|"), "id,name,note");

    // Once the file is there, it is detected as any new file.
    if (c.File == missing) {
      WriteWholeFile(missing, "x|y|z\n");
      EXPECT_EQ(parser.Update(bad), "");
      EXPECT_EQ(parser.DetectedDelimiter(), '|');
      EXPECT_EQ(parser.DetectedColumnCount(), 3);
      std::remove(missing.c_str());
    }
  }
}

}  // namespace

namespace {

TEST(TxtReadParserOptions, DetectionFillsATextSourcesParseOptions) {
  TTempDir dir;
  const std::string file = dir.File("notes.txt");
  WriteWholeFile(file, "id;note\r\n1;\"two\r\nlines\"\r\n2;x\r\n");
  TTxtParseOptions options;
  options.FileName = file;
  options.Delimiter = ',';
  TTxtReadParser parser;
  EXPECT_EQ(parser.DetectInto(options), "");
  EXPECT_EQ(options.Delimiter, ';');
  EXPECT_EQ(options.Quote, '"');
  EXPECT_TRUE(options.Header);
  EXPECT_TRUE(options.MultiLine);
  EXPECT_EQ(options.ColumnCount, 2);

  TTxtParseOptions missing;
  missing.FileName = dir.File("gone.txt");
  missing.Delimiter = '|';
  EXPECT_EQ(TTxtReadParser().DetectInto(missing), "Can not find file: " + missing.FileName);
  EXPECT_EQ(missing.Delimiter, '|');
  EXPECT_FALSE(missing.Header);
}

}  // namespace

namespace {

// Odd files are detected without an error and give sane guesses.
TEST(TxtReadParserOddFiles, NeverRaise) {
  const struct {
    std::string Content;
    char Delimiter;
    int32_t ColumnCount;
  } cases[] = {
      {"\n", 0, 0},                       // a blank first line guesses nothing
      {"\xEF\xBB\xBF", 0, 0},             // a byte-order mark alone
      {"\"", ',', 1},                     // a quote never closed
      {"\"a,b\nc,d\ne", ',', 1},          // a quoted value open to the end
      {std::string(3, '\0'), ',', 1},     // NUL bytes
      {"\xFF\xFE" "a", ',', 1},           // UTF-16 cut in the middle of a character
      {"a,b\n\n\nc,d\n", ',', 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    TTempDir dir;
    const std::string file = dir.File("odd.csv");
    WriteWholeFile(file, c.Content);
    TTxtReadParser parser;
    TTxtParseParams p;
    p.FileName = file;
    p.Encoding = "Auto Detect";
    EXPECT_EQ(parser.Update(p), "");
    EXPECT_EQ(parser.DetectedDelimiter(), c.Delimiter);
    EXPECT_EQ(parser.DetectedColumnCount(), c.ColumnCount);
  }
}

}  // namespace
