// The row source of every text import: reads a delimited text file record by
// record and hands out the values of the current record as views.
//
// Records are lines split by TLineTextParser; in multi-line mode a record
// goes on over further lines while a quoted value is open or it has fewer
// values than ColumnCount (a trailing delimiter counting as one more, empty
// value), its lines joined by the line breaks that stood in the file.
// Records with fewer values than ColumnCount are padded with empty values.
//
// A record is never loaded altered or in part: one whose quoted value is
// still open at the end of the file or past the record size limit, one that
// holds bytes the encoding cannot decode, or one with more values than the
// file has columns reports a record error, and its values are handed out as
// they stand in the file for the rejected rows.
//
// Without a header the first record gives the column count, except that a
// first record ending with a delimiter counts one more, empty, value when the
// records after it (up to ten) show that many columns.
// A file recognised as a web-server access log (its first record holds a
// bracketed "dd/mon/yyyy:hh24:mi:ss TZR" time) has its first "[" and "]" per
// record read as quotes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "UBlockTextReader.h"
#include "UFileReader.h"
#include "ULineTextParser.h"

class TDateFormatDetector;


class TTxtReader : public TFileReader {
public:
  static constexpr int64_t DefaultMaxRecordLength = TBlockTextReader::DefaultMaxLineLength;

  // Block size and in-memory threshold go to the line source; a record
  // longer than maxRecordLength bytes raises Exception.
  explicit TTxtReader(int64_t blockSize = TBlockTextReader::DefaultBlockSize,
                      int64_t memoryThreshold = TBlockTextReader::DefaultMemoryThreshold,
                      int64_t maxRecordLength = DefaultMaxRecordLength);
  ~TTxtReader() override;

  // Settings, made before Open.
  void SetEncoding(const std::string& name) { FEncodingName = name; }
  // 1-based number of the first line to read.
  void SetStartRow(int64_t row) { FStartRow = row; }
  void SetDelimiter(char c) { FDelimiter = c; }
  void SetQuote(char c) { FQuote = c; }
  void SetMultiLine(bool value) { FMultiLine = value; }
  // 0: the first record decides.
  void SetColumnCount(int64_t n) { FColumnCount = n; }

  const std::string& GetEncoding() const { return FEncodingName; }
  int64_t GetStartRow() const { return FStartRow; }
  char GetDelimiter() const { return FDelimiter; }
  char GetQuote() const { return FQuote; }
  bool GetMultiLine() const { return FMultiLine; }
  int64_t GetColumnCountSetting() const { return FColumnCount; }
  int64_t GetStartOffset() const { return FStartOffset; }
  int64_t GetRecordsRead() const { return FRecordsRead; }
  // "[]" when the file was recognised as an access log, else empty.
  std::string GetBracketQuotes() const { return FBracketQuotes ? "[]" : ""; }
  // The line source of an open reader (null when closed).
  const TBlockTextReader* LineSource() const { return FLines.get(); }

  int64_t GetRecordIndex() override;
  std::string GetPositionText() override;
  int64_t GetRecordLine() override { return FRecordLine; }
  void Open() override;
  void Close() override;
  void GotoIndex(int64_t i) override;
  bool HasNext() override;
  void Next() override;
  int64_t GetRecordCount() override;
  bool IsRecordCountEstimated() override;
  bool LogsFilePreview() override { return false; }
  std::string_view GetColumnValue(int i) override;
  // A quoted value not closed at the end of the file, a record past the size
  // limit, bytes the encoding cannot decode, or more non-empty values than
  // the file has columns.
  std::string GetRecordError() override;
  int GetRecordValueCount() override;
  std::string_view GetRecordValue(int i) override;
  // How many records read since Open or the last GotoIndex, or since the
  // last call, had fewer values than the columns and were padded, and the
  // line of the first; empty when none was.
  std::string TakeNotice() override;
  int64_t GetPaddedCount() const { return FPaddedCount; }

private:
  enum class TFault { None, QuoteOpen, Overlong, Undecodable };

  void DetectAccessLog(std::string_view line);
  // The next line of the line source, without the end-of-file mark of old
  // editors (a Ctrl-Z that ends the file); undecodable tells whether it
  // holds bytes the encoding cannot decode.
  std::string_view ReadSourceLine(bool& undecodable);

  int64_t FBlockSize;
  int64_t FMemoryThreshold;
  int64_t FMaxRecordLength;

  std::unique_ptr<TBlockTextReader> FLines;
  TLineTextParser FParser;
  std::string FEncodingName;
  int64_t FStartRow = 1;
  char FDelimiter = 0;
  char FQuote = 0;
  bool FMultiLine = false;
  int64_t FColumnCount = 0;
  int64_t FRecordsRead = 0;
  int64_t FStartOffset = 0;
  int64_t FRecordLine = 0;  // file line of the current record's first line
  // Records padded with empty values since Open, GotoIndex or TakeNotice,
  // and the file line of the first of them.
  int64_t FPaddedCount = 0;
  int64_t FFirstPaddedLine = 0;
  // The current record: what is wrong with it, the values it was split into
  // before padding, whether it ended with a delimiter, and the value (and
  // the offset of its opening quote) that a quote left open.
  TFault FFault = TFault::None;
  int64_t FSplitCount = 0;
  bool FTrailingDelimiter = false;
  int64_t FOpenValue = -1;
  int64_t FOpenQuoteAt = -1;
  // A line HasNext read ahead past blank lines; the next record starts there.
  std::string_view FPendingLine;
  bool FPendingUndecodable = false;
  bool FHasPending = false;
  bool SkipsBlankLines() const;
  static bool IsBlankLine(std::string_view line);
  std::string_view FRecordText;  // the current record's text
  bool FBracketQuotes = false;
  std::unique_ptr<TDateFormatDetector> FDateDetector;  // made when first needed

  // A record of several lines, or one whose brackets were replaced, is
  // copied here; a record of one plain line stays a view into the source.
  std::string FRecord;
};
