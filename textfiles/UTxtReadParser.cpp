#include "UTxtReadParser.h"

#include <exception>

#include "UBlockTextReader.h"
#include "UPaths.h"
#include "UReadOnlyFile.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UTxtParseOptions.h"
#include "UTxtReader.h"

namespace {

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// A value that names a column by the usual words: it ends with "ID", "NAME",
// "SUM" or "COUNT", or holds "DATE" but is no "ISODATE(" value.
bool IsHeaderWord(const std::string& value) {
  const std::string name = UpperCase(DequoteText(DequoteText(value, '\''), '"'));
  if (EndsWith(name, "ID") || EndsWith(name, "NAME") || EndsWith(name, "SUM") || EndsWith(name, "COUNT")) return true;
  return name.find("DATE") != std::string::npos && name.find("ISODATE(") == std::string::npos;
}

// The text reader of the last step: it needs no line count, and it reads
// the head of the file in small blocks as the sample lines are read.
class TSampleTxtReader : public TTxtReader {
public:
  TSampleTxtReader() : TTxtReader(65536, 0) {}
  bool NeedsLineCount() override { return false; }
};

}  // namespace

std::string TTxtReadParser::Update(const TTxtParseParams& params) {
  const TState before = FState;
  FLastError.clear();
  try {
    ApplyFirstChange(params);
    CopyParams(params);
    Detect();
  } catch (const std::exception& e) {
    FState = before;
    FLastError = e.what();
    if (FLastError.empty()) FLastError = "The file cannot be read: " + params.FileName;
  }
  FSampleLines.clear();
  FSampleBreaks.clear();
  return FLastError;
}

TTxtParseParams TTxtReadParser::ParamsOf(const TTxtParseOptions& o) {
  TTxtParseParams p;
  p.FileName = o.FileName;
  p.Encoding = o.EncodingName;
  p.StartRow = static_cast<int32_t>(o.StartRow);
  p.MultiLine = o.MultiLine;
  p.Header = o.Header;
  p.Delimiter = o.Delimiter;
  p.Quote = o.Quote;
  p.ColumnCount = static_cast<int32_t>(o.ColumnCount);
  return p;
}

std::string TTxtReadParser::DetectInto(TTxtParseOptions& options) {
  const std::string report = Update(ParamsOf(options));
  if (!report.empty()) return report;
  options.Delimiter = DetectedDelimiter();
  options.Quote = DetectedQuote();
  options.Header = DetectedHeader();
  if (DetectedMultiLine() && !options.MultiLine) {
    options.MultiLine = true;
    options.ColumnCount = DetectedColumnCount();
  }
  return report;
}

void TTxtReadParser::ApplyFirstChange(const TTxtParseParams& p) {
  TState& s = FState;
  auto allDirty = [&s] {
    s.HeaderDirty = s.DelimiterDirty = s.QuoteDirty = s.ColumnCountDirty = s.MultiLineDirty = true;
  };
  if (p.FileName != s.FileName) {
    s.FileName = p.FileName;
    allDirty();
  } else if (p.Encoding != s.Encoding) {
    s.Encoding = p.Encoding;
    allDirty();
  } else if (p.StartRow != s.StartRow) {
    s.StartRow = p.StartRow;
    allDirty();
  } else if (p.MultiLine != s.MultiLine) {
    s.MultiLine = p.MultiLine;
    s.MultiLineDirty = false;
    s.ColumnCountDirty = true;
  } else if (p.Header != s.DetectedHeader) {
    s.Header = s.DetectedHeader = p.Header;
    s.HeaderDirty = false;
    s.ColumnCountDirty = true;
  } else if (p.ColumnCount != s.DetectedColumnCount) {
    s.ColumnCount = s.DetectedColumnCount = p.ColumnCount;
    s.ColumnCountDirty = false;
  } else if (p.Delimiter != s.DetectedDelimiter) {
    s.Delimiter = s.DetectedDelimiter = p.Delimiter;
    s.DelimiterDirty = false;
    s.ColumnCountDirty = true;
  } else if (p.Quote != s.DetectedQuote) {
    s.Quote = s.DetectedQuote = p.Quote;
    s.QuoteDirty = false;
    s.ColumnCountDirty = true;
  }
}

void TTxtReadParser::CopyParams(const TTxtParseParams& p) {
  TState& s = FState;
  s.FileName = p.FileName;
  s.Encoding = p.Encoding;
  s.StartRow = p.StartRow;
  s.MultiLine = p.MultiLine;
  s.Header = p.Header;
  s.Delimiter = p.Delimiter;
  s.Quote = p.Quote;
  s.ColumnCount = p.ColumnCount;
}

void TTxtReadParser::Detect() {
  TState& s = FState;
  if (!FileExists(s.FileName)) throw Exception("Can not find file: " + s.FileName);
  if (TReadOnlyFile(s.FileName).Size() == 0) throw Exception("The file is empty: " + s.FileName);
  ReadSampleLines();
  if (FSampleLines.empty()) return;  // the start row lies beyond the end of the file

  s.Line1 = FSampleLines[0];
  s.Line2 = FSampleLines.size() > 1 ? FSampleLines[1] : std::string();
  if (s.QuoteDirty) DetectQuote();
  if (s.DelimiterDirty) DetectDelimiter();
  BuildSampleRecords();
  if (s.HeaderDirty && s.MultiLine && s.Header) {
    // Not guessed: the header stays as set (and shown) rather than falling
    // back to an earlier guess.
    s.DetectedHeader = true;
  } else if (s.HeaderDirty) {
    DetectHeader();
    if (s.DetectedHeader && s.QuoteDirty && s.DetectedQuote == 0) {
      // A quote may first show in the data behind an unquoted header.
      s.Header = true;
      DetectQuote();
      BuildSampleRecords();
    }
  }
  // Most writers quote a value only when it needs it: when the two sample
  // records show no quote, a quoted value further on gives it.
  if (s.QuoteDirty && s.DetectedQuote == 0) {
    s.DetectedQuote = FindQuoteInSample();
    if (s.DetectedQuote != 0) BuildSampleRecords();
  }
  if (s.ColumnCountDirty && (!s.MultiLine || s.ColumnCount == 0)) DetectColumnCount();
  // Likewise a quoted line break in any record of the sample.
  if (!s.DetectedMultiLine && s.DetectedQuote != 0) s.DetectedMultiLine = SampleHasQuotedLineBreak();
  // A quoted line break in the sample asks for multi-line records, unless
  // the user has chosen since the file, encoding or start row changed.
  if (s.MultiLineDirty && s.DetectedMultiLine) s.MultiLine = true;
  ReadColumnNames();
}

void TTxtReadParser::ReadSampleLines() {
  FSampleLines.clear();
  FSampleBreaks.clear();
  const int64_t skip = FState.StartRow - 1 > 0 ? FState.StartRow - 1 : 0;
  // Sample files are read in small blocks and never copied whole.
  TBlockTextReader lines(65536, 0, TTxtReader::DefaultMaxRecordLength);
  lines.SetFileName(FState.FileName);
  lines.SetEncoding(FState.Encoding);
  lines.Seek(0);
  for (int64_t i = 0; i < skip && lines.NotEof(); ++i) lines.ReadLine();
  int64_t bytes = 0;
  while (lines.NotEof() && static_cast<int>(FSampleLines.size()) < MaxSampleLines && bytes < MaxSampleBytes) {
    std::string_view line = lines.ReadLine();
    bytes += static_cast<int64_t>(line.size()) + 2;
    FSampleLines.emplace_back(line);
    FSampleBreaks.emplace_back(lines.LineBreak());
  }
}

void TTxtReadParser::BuildSampleRecords() {
  TState& s = FState;
  s.DetectedMultiLine = false;
  size_t next = 0;
  auto record = [&](std::string& out) {
    out.clear();
    if (next >= FSampleLines.size()) return;
    out = FSampleLines[next++];
    if (s.DetectedQuote == 0) return;
    FParser.SetDelimiter(s.DetectedDelimiter);
    FParser.SetQuote(s.DetectedQuote);
    FParser.Begin();
    FParser.Continue(out);
    // A quoted value left open goes on over the next line, as the text
    // reader reads it in multi-line mode.
    while (FParser.OpenQuoteAt() >= 0 && next < FSampleLines.size()) {
      out += FSampleBreaks[next - 1];
      out += FSampleLines[next++];
      FParser.Continue(out);
      s.DetectedMultiLine = true;
    }
  };
  record(s.Line1);
  record(s.Line2);
}

char TTxtReadParser::FindQuoteInSample() const {
  const char delimiter = FState.DetectedDelimiter;
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  // The sample as one text, its line breaks in place.
  std::string text;
  for (size_t i = 0; i < FSampleLines.size(); ++i) text += FSampleLines[i] + FSampleBreaks[i];
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // A value starts here (at a line start or behind a delimiter); blanks
    // before it are skipped as the line parser skips them.
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i];
      // The quoted value runs to a quote that is not doubled; it counts when
      // the delimiter or a line end follows (blanks between allowed).
      size_t j = i + 1;
      for (;;) {
        j = text.find(quote, j);
        if (j == std::string::npos || j + 1 >= n || text[j + 1] != quote) break;
        j += 2;
      }
      if (j != std::string::npos) {
        size_t k = j + 1;
        while (k < n && text[k] == ' ') ++k;
        if (k >= n || isBreak(text[k]) || (delimiter != 0 && text[k] == delimiter)) return quote;
      }
    }
    // On to the next value: behind the next delimiter or line break.
    while (i < n && !isBreak(text[i]) && (delimiter == 0 || text[i] != delimiter)) ++i;
    ++i;
  }
  return 0;
}

bool TTxtReadParser::SampleHasQuotedLineBreak() {
  const TState& s = FState;
  FParser.SetDelimiter(s.DetectedDelimiter);
  FParser.SetQuote(s.DetectedQuote);
  std::string record;
  size_t next = 0;
  while (next < FSampleLines.size()) {
    record = FSampleLines[next++];
    FParser.Begin();
    FParser.Continue(record);
    bool spans = false;
    while (FParser.OpenQuoteAt() >= 0 && next < FSampleLines.size()) {
      record += FSampleBreaks[next - 1];
      record += FSampleLines[next++];
      FParser.Continue(record);
      spans = true;
    }
    // A value still open at the end of the sample may be a stray quote.
    if (spans && FParser.OpenQuoteAt() < 0) return true;
  }
  return false;
}

int64_t TTxtReadParser::Split(const std::string& text, char delimiter, char quote) {
  FParser.SetText(text);
  FParser.SetDelimiter(delimiter);
  FParser.SetQuote(quote);
  FParser.Parse();
  return FParser.Count();
}

void TTxtReadParser::DetectQuote() {
  TState& s = FState;
  if (s.Line1.empty()) return;
  const std::string& sample = s.Header && !s.Line2.empty() ? s.Line2 : s.Line1;
  if (Split(sample, s.Delimiter, '"') == 0) return;
  // The first value as it stands in the text, its quote included.
  const size_t first = sample.find_first_not_of(" \r\n");
  const char c = first == std::string::npos ? 0 : sample[first];
  if (c == '\'')
    s.DetectedQuote = '\'';
  else if (c == '"' || Contains(sample, '"'))
    s.DetectedQuote = '"';
  else
    s.DetectedQuote = 0;
}

void TTxtReadParser::DetectDelimiter() {
  TState& s = FState;
  const std::string& line = s.Line1;
  if (line.empty()) return;
  int64_t count = Split(line, s.Delimiter, s.DetectedQuote);
  auto choose = [&](char c) {
    s.DetectedDelimiter = c;
    count = Split(line, c, s.DetectedQuote);
  };
  // The set delimiter is kept while the line holds it; otherwise the first
  // character that splits the line wins, a ";" anywhere in it included.
  if (s.Delimiter == ',' && Contains(line, ',')) choose(',');
  if (s.Delimiter == '|' && Contains(line, '|')) choose('|');
  if (s.Delimiter == '\t' && Contains(line, '\t')) choose('\t');
  if (count < 2 && Contains(line, '|')) choose('|');
  if (count < 2 && Contains(line, '#')) choose('#');
  if (count < 2 && Contains(line, '\t')) choose('\t');
  if (Contains(line, ';')) choose(';');
  if (count < 2 && Contains(line, ' ')) choose(' ');
  if (count < 2) choose(',');
}

void TTxtReadParser::DetectHeader() {
  TState& s = FState;
  s.DetectedHeader = false;
  if (s.Line1.empty()) return;
  Split(s.Line1, s.DetectedDelimiter, s.DetectedQuote);
  FParser.AssignTo(s.ColumnNames);
  const TStringList& names = s.ColumnNames;
  for (int i = 0; i < names.Count(); ++i)
    if (IsHeaderWord(names[i])) {
      s.DetectedHeader = true;
      return;
    }
}

void TTxtReadParser::DetectColumnCount() {
  TState& s = FState;
  if (s.Line1.empty()) return;
  const int64_t n = Split(s.Line1, s.DetectedDelimiter, s.DetectedQuote);
  s.DetectedColumnCount = static_cast<int32_t>(n);
}

void TTxtReadParser::ReadColumnNames() {
  TState& s = FState;
  TSampleTxtReader reader;
  reader.SetFileName(s.FileName);
  reader.SetEncoding(s.Encoding);
  reader.SetStartRow(s.StartRow);
  reader.SetMultiLine(s.MultiLine || s.DetectedMultiLine);
  reader.SetDelimiter(s.DetectedDelimiter);
  reader.SetQuote(s.DetectedQuote);
  reader.SetHasHeader(s.DetectedHeader);
  reader.SetColumnCount(s.MultiLine || s.DetectedMultiLine ? s.DetectedColumnCount : 0);
  reader.Open();
  s.ColumnNames.Clear();
  for (int i = 0; i < reader.GetColumnCount(); ++i) s.ColumnNames.Add(reader.GetFieldName(i));
  reader.Close();
  s.ColumnCount = static_cast<int32_t>(s.ColumnNames.Count());
}
