// Random files read at every small block size give exactly the records of a
// plain reading of the whole decoded text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ULineTextParser.h"
#include "UTxtFileLineCounter.h"
#include "UTxtReader.h"

namespace {

using TRecord = std::vector<std::string>;
using TRecords = std::vector<TRecord>;

// A line and its terminator are held apart so a break inside a quoted value can be put back byte
// for byte; Break is empty for a last line that ends without one.
struct TLine {
  std::string Text, Break;
};

struct TGenerated {
  std::string Text;   // UTF-8, as the reader should see it (mark included)
  std::string Bytes;  // the file
  // The values before quoting, one inner vector per record: the answer both the reference parse
  // and the reader must reach.
  TRecords Fields;
  int64_t Columns = 0;
  bool MultiLine = false;
  std::string Description;
};

// Expects whole, valid UTF-8: the lead byte alone gives the length, and the continuation bytes are
// taken unchecked. It adds no byte-order mark.
std::string ToUtf16(const std::string& utf8, bool bigEndian) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. E2 82 AC starts as 2, becomes 0x82, then
    // 0x20AC.
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give D83D
    // and lower ten bits DE00.
    if (cp >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  std::string out;
  for (char16_t u : units) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// Each draw advances the shared generator, so adding, removing or reordering a pick changes every
// later file.
TGenerated Generate(std::mt19937& rng) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  TGenerated g;
  g.MultiLine = pick(2) == 1;
  // Two to five columns. With at least two, every record holds a comma, so even a record of empty
  // values still makes a line when no break follows it.
  g.Columns = 2 + pick(4);
  std::vector<std::string> pieces = {"a",  "b",  "Z",  "0",  "9", " ",
                                     ",",  "\"", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  // Breaks go into values only in multi-line mode; otherwise each line must be one record.
  if (g.MultiLine) pieces.insert(pieces.end(), {"\r", "\n", "\r\n"});
  const char* breaks[] = {"\n", "\r\n", "\r"};

  std::string text;
  int records = 1 + pick(25);
  for (int r = 0; r < records; ++r) {
    TRecord fields;
    std::string line;
    for (int64_t c = 0; c < g.Columns; ++c) {
      std::string field;
      int len = pick(9);
      for (int k = 0; k < len; ++k) field += pieces[static_cast<size_t>(pick(static_cast<int>(pieces.size())))];
      // Values holding a delimiter, quote or break must be quoted to survive. The random draw also
      // quotes some plain and empty ones, and is made only when no earlier condition holds.
      bool quote = field.find_first_of(",\"\r\n") != std::string::npos || (!field.empty() && field[0] == ' ') ||
                   pick(5) == 0;
      if (c > 0) line += ',';
      if (quote) {
        line += '"';
        // Doubling keeps the number of quotes in a finished record even, which ReferenceRecords
        // relies on.
        for (char ch : field) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        line += '"';
      } else {
        line += field;
      }
      fields.push_back(field);
    }
    g.Fields.push_back(fields);
    text += line;
    // Breaks are drawn per record, so one file can mix all three; the last record goes without one
    // about half the time.
    if (r + 1 < records || pick(2) == 0) text += breaks[pick(3)];
  }

  switch (pick(4)) {
    case 0:
      g.Text = text;
      g.Bytes = text;
      g.Description = "UTF-8";
      break;
    case 1:
      g.Text = "\xEF\xBB\xBF" + text;
      g.Bytes = g.Text;
      g.Description = "UTF-8 with mark";
      break;
    case 2:
      // Text carries the mark in UTF-8 although the file holds the UTF-16 one, which is written by
      // hand because only the text is converted.
      g.Text = "\xEF\xBB\xBF" + text;
      g.Bytes = "\xFF\xFE" + ToUtf16(text, false);
      g.Description = "UTF-16 LE";
      break;
    default:
      g.Text = "\xEF\xBB\xBF" + text;
      g.Bytes = "\xFE\xFF" + ToUtf16(text, true);
      g.Description = "UTF-16 BE";
      break;
  }
  g.Description += g.MultiLine ? ", multi-line" : ", single-line";
  return g;
}

// The whole decoded text split at CR LF, CR and LF.
std::vector<TLine> SplitLines(std::string text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<TLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    size_t len = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    lines.push_back({text.substr(start, i - start), text.substr(i, len)});
    // Steps over the LF of a CR LF pair, so it isn't taken for a second, empty line.
    i += len - 1;
    start = i + 1;
  }
  // "a\n" gives one line and "a\nb" two: a final break opens no further line.
  if (start < text.size()) lines.push_back({text.substr(start), ""});
  return lines;
}

// Records made the plain way: each record text re-parsed whole after every
// added line.
TRecords ReferenceRecords(const std::vector<TLine>& lines, int64_t columns, bool multiLine) {
  TLineTextParser parser;
  parser.SetDelimiter(',');
  parser.SetQuote('"');
  TRecords records;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string record = lines[i].Text;
    for (;;) {
      parser.SetText(record);
      parser.Parse();
      // An odd count means a quoted value is still open: `1,"a` has one quote, and joining `b",3`
      // makes two.
      int64_t quotes = static_cast<int64_t>(std::count(record.begin(), record.end(), '"'));
      bool complete = !multiLine || (quotes % 2 == 0 && parser.CountWithTrailingDelimiter() >= columns);
      if (complete || i + 1 >= lines.size()) break;
      // The break must be added before i moves on. Moving the outer index also keeps a joined line
      // from starting its own record.
      record += lines[i].Break;
      record += lines[++i].Text;
    }
    parser.PadTo(columns);
    TRecord r;
    for (int64_t k = 0; k < columns; ++k) r.emplace_back(parser.Value(k));
    records.push_back(r);
  }
  return records;
}

}  // namespace

TEST(ReadProperty, RandomFilesAtEveryBlockSize) {
  TTempDir dir;
  std::string file = dir.File("random.csv");
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    TGenerated g = Generate(rng);
    WriteWholeFile(file, g.Bytes);
    std::vector<TLine> lines = SplitLines(g.Text);
    TRecords reference = ReferenceRecords(lines, g.Columns, g.MultiLine);
    // Checking the reference against the generated values first means a later mismatch points at
    // the reader.
    ASSERT_EQ(reference, g.Fields) << "round " << round << ", " << g.Description;
    ASSERT_EQ(TTxtFileLineCounter(file).Count().Count, static_cast<int64_t>(lines.size()))
        << "round " << round << ", " << g.Description;

    for (int64_t threshold : {int64_t(0), TBlockTextReader::DefaultMemoryThreshold}) {
      // Small, varying blocks move the block edges through the text, so they can fall inside a
      // character, a CR LF pair or a doubled quote.
      for (int64_t block = 7; block <= 64; ++block) {
        TTxtReader reader(block, threshold);
        reader.SetFileName(file);
        reader.SetMultiLine(g.MultiLine);
        reader.SetDelimiter(',');
        reader.SetQuote('"');
        reader.SetColumnCount(g.Columns);
        reader.Open();
        TRecords got;
        while (reader.HasNext()) {
          reader.Next();
          TRecord r;
          for (int i = 0; i < reader.GetColumnCount(); ++i) r.emplace_back(reader.GetValue(i));
          got.push_back(r);
        }
        ASSERT_EQ(got, reference) << "round " << round << ", " << g.Description << ", block " << block
                                  << (threshold ? ", in memory" : ", streamed");
        // Counts lines, not records: those joined into a multi-line record count too.
        ASSERT_EQ(reader.LineSource()->LineNo(), static_cast<int64_t>(lines.size()))
            << "round " << round << ", block " << block;
      }
    }
  }
}
