// Guesses how a delimited text file is to be parsed: its quote character,
// its delimiter, whether its first line holds the column names, and its
// column count.
//
// The open-file page hands the detector its current parse settings after
// every change (Update). The detector compares them with what it saw last
// and acts on the first difference only, in this order:
//   file, encoding, start row  -> every property is guessed again;
//   multi-line                 -> the column count is guessed again;
//   header, column count, delimiter, quote (compared with the guessed
//   values the page shows and passes back) -> that property becomes the
//   user's and is no longer guessed until the file, the encoding or the
//   start row changes; a header, delimiter or quote change has the column
//   count guessed again.
// The sample is the record at the start row and the record after it. They
// are read through the block text reader and split by the line parser that
// imports use; a quoted value that runs over line breaks keeps its record
// together (DetectedMultiLine tells so), whatever the delimiter and the line
// ends. Files quoted only where a value needs it often show no quote in
// those two records: then the sample lines read for them (at most
// MaxSampleLines) decide. The first value there that begins with a double
// quote or an apostrophe and is closed by it gives the quote, and a quoted
// line break in any of their records counts as one in the sample records.
// Multi-line records are guessed as well: after a change of file,
// encoding or start row, a sample record that holds a quoted line break
// turns MultiLine on (a guess never turns it off); the user's own multi-line
// choice is kept until the next such change. Finally the text reader opens
// the file with the guessed settings and reports the column names.
//
// Detection never raises: a file that is missing, empty or cannot be read
// is reported by Update's result and leaves the detector as it was before
// the call. A start row beyond the end of the file guesses nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ULineTextParser.h"
#include "UReadParser.h"
#include "UStringList.h"

struct TTxtParseParams {
  std::string FileName;
  // "Auto Detect", "Ansi", "UTF-8", "Unicode" or "Unicode Big Endian".
  std::string Encoding;
  // 1-based number of the first line to read.
  int32_t StartRow = 1;
  bool MultiLine = false;
  bool Header = false;
  char Delimiter = 0;  // NUL: none
  char Quote = 0;      // NUL: none
  int32_t ColumnCount = 0;  // 0: unknown
};

class TTxtParseOptions;

class TTxtReadParser : public TReadParser {
public:
  // The most lines one sample record may span, and the most bytes the
  // sample lines may hold together.
  static constexpr int MaxSampleLines = 200;
  static constexpr int64_t MaxSampleBytes = 1048576;

  TTxtReadParser() = default;

  // Compares, copies and detects. Returns the empty text when the file was
  // read, otherwise why it could not be ("Can not find file: " + name, "The
  // file is empty: " + name, or the reading error); the detector is then
  // left exactly as it was before the call.
  std::string Update(const TTxtParseParams& params);

  // The parameters of a text source's parse options.
  static TTxtParseParams ParamsOf(const TTxtParseOptions& options);
  // Update with the options' settings; when the file was read, the options
  // take the guessed delimiter, quote and header, and multi-line records
  // with the guessed column count when a sample record spans lines. Returns
  // Update's report; the options stay as they were when it is not empty.
  std::string DetectInto(TTxtParseOptions& options);

  // The guessed values, read by the caller after each Update.
  bool DetectedHeader() const { return FState.DetectedHeader; }
  char DetectedDelimiter() const { return FState.DetectedDelimiter; }
  char DetectedQuote() const { return FState.DetectedQuote; }
  int32_t DetectedColumnCount() const { return FState.DetectedColumnCount; }
  // A sample record holds a quoted line break: the file needs multi-line
  // records.
  bool DetectedMultiLine() const { return FState.DetectedMultiLine; }

  // The parameters as last set.
  const std::string& FileName() const { return FState.FileName; }
  const std::string& Encoding() const { return FState.Encoding; }
  int32_t StartRow() const { return FState.StartRow; }
  // Multi-line records as set, or as guessed (see the class comment): the
  // value the caller shows and passes back.
  bool MultiLine() const { return FState.MultiLine; }
  bool Header() const { return FState.Header; }
  char Delimiter() const { return FState.Delimiter; }
  char Quote() const { return FState.Quote; }
  int32_t ColumnCount() const { return FState.ColumnCount; }

  // The sample records: the one at the start row and the one after it.
  const std::string& Line1() const { return FState.Line1; }
  const std::string& Line2() const { return FState.Line2; }
  // A flag that is on has its property guessed on the next detection.
  bool HeaderDirty() const { return FState.HeaderDirty; }
  bool DelimiterDirty() const { return FState.DelimiterDirty; }
  bool QuoteDirty() const { return FState.QuoteDirty; }
  bool ColumnCountDirty() const { return FState.ColumnCountDirty; }
  bool MultiLineDirty() const { return FState.MultiLineDirty; }
  // The column names the text reader reports for the guessed settings.
  const TStringList& ColumnNames() const { return FState.ColumnNames; }
  // The latest Update's report (empty when the file was read).
  const std::string& LastError() const { return FLastError; }

private:
  struct TState {
    std::string FileName;
    std::string Encoding;
    int32_t StartRow = 0;
    bool MultiLine = false;
    bool Header = false;
    char Delimiter = 0;
    char Quote = 0;
    int32_t ColumnCount = 0;

    bool DetectedHeader = false;
    char DetectedDelimiter = 0;
    char DetectedQuote = 0;
    int32_t DetectedColumnCount = 0;
    bool DetectedMultiLine = false;

    std::string Line1;
    std::string Line2;
    bool HeaderDirty = false;
    bool DelimiterDirty = false;
    bool QuoteDirty = false;
    bool ColumnCountDirty = false;
    bool MultiLineDirty = false;
    TStringList ColumnNames;
  };

  void ApplyFirstChange(const TTxtParseParams& params);
  void CopyParams(const TTxtParseParams& params);
  // Raises Exception when the file cannot be read.
  void Detect();
  // The lines from the start row on, as many as a sample may need.
  void ReadSampleLines();
  // Line1 and Line2 := the first two records of the sample lines, split by
  // the guessed delimiter and quote.
  void BuildSampleRecords();
  void DetectQuote();
  // The quote of the first value of the sample lines that begins with a
  // double quote or an apostrophe and is closed by it before the delimiter
  // or a line end (over line breaks too); NUL when there is none.
  char FindQuoteInSample() const;
  // A record of the sample lines holds a quoted line break (and its quoted
  // value closes within the sample), split by the guessed delimiter and quote.
  bool SampleHasQuotedLineBreak();
  void DetectDelimiter();
  void DetectHeader();
  void DetectColumnCount();
  void ReadColumnNames();
  // Splits text with that delimiter and quote; the values stay in FParser.
  int64_t Split(const std::string& text, char delimiter, char quote);

  TState FState;
  std::string FLastError;
  std::vector<std::string> FSampleLines;
  std::vector<std::string> FSampleBreaks;  // the line break after each line
  TLineTextParser FParser;
};
