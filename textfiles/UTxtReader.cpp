#include "UTxtReader.h"

#include <algorithm>

#include "UDateFormatDetector.h"
#include "ULog.h"
#include "USysUtils.h"

namespace {

// The generic format of an access-log time, "10/Oct/2000:13:55:36 -0700".
const char* const AccessLogTimeFormat = "dd/mon/yyyy:hh24:mi:ss TZR";

}  // namespace

TTxtReader::TTxtReader(int64_t blockSize, int64_t memoryThreshold, int64_t maxRecordLength)
    : FBlockSize(blockSize), FMemoryThreshold(memoryThreshold), FMaxRecordLength(maxRecordLength) {}

TTxtReader::~TTxtReader() = default;

int64_t TTxtReader::GetRecordIndex() { return FRecordsRead - (FHasHeader ? 1 : 0); }

// The file's line number of the current record's first line, so that an
// error names the line the user finds in the file.
std::string TTxtReader::GetPositionText() {
  if (FRecordLine > 0) return " Line " + IntToStr(FRecordLine);
  return " Line " + IntToStr((FLines ? FLines->LineNo() : 0) + (FStartRow > 1 ? FStartRow - 1 : 0) + 1);
}

void TTxtReader::Open() {
  LogFileInfo();
  auto lines = std::make_unique<TBlockTextReader>(FBlockSize, FMemoryThreshold, FMaxRecordLength);
  lines->SetFileName(FFileName);
  lines->SetEncoding(FEncodingName);
  FStartOffset = FStartRow <= 1 ? 0 : lines->OffsetOfLine(FStartRow - 1);
  lines->Seek(FStartOffset);
  FLines = std::move(lines);
  FHasPending = false;
  FParser.SetDelimiter(FDelimiter);
  FParser.SetQuote(FQuote);
  FRecordsRead = 0;
  FBracketQuotes = false;

  // The first record gives the column names, with or without a header.
  FColumnNames.Clear();
  Next();
  for (int64_t i = 0; i < FParser.Count(); ++i) FColumnNames.Add(FParser.Value(i));
  if (!FHasHeader) {
    // A first record that ends with a delimiter may owe an empty last value
    // ("1,a," before "2,b,c") or come from a file whose every line ends with
    // one: the records after it decide.
    if (FTrailingDelimiter && FColumnNames.Count() == FSplitCount) {
      const int64_t owed = FSplitCount + 1;
      for (int sample = 0; sample < 10 && HasNext(); ++sample) {
        Next();
        if (FSplitCount >= owed) {
          FColumnNames.Add("");
          break;
        }
      }
    }
    // Read again as the first data record.
    FLines->Reset();
    FHasPending = false;
    FRecordsRead = 0;
  }
  const int64_t names = FColumnNames.Count();
  FColumnCount = names;
  FParser.Begin();
  FFault = TFault::None;
  FOpenValue = -1;
  // Blank trailing header names name nothing; without a header they are the
  // values of real columns and stay.
  if (FHasHeader)
    while (!FColumnNames.Empty() && Trim(FColumnNames[FColumnNames.Count() - 1]).empty())
      FColumnNames.Delete(FColumnNames.Count() - 1);
  if (names <= 1) FColumnCount = FColumnNames.Count();
  // The header and the records sampled for the column count are no data.
  FPaddedCount = 0;
  FFirstPaddedLine = 0;
}

void TTxtReader::Close() {
  FLines.reset();
  FHasPending = false;
  FRecordLine = 0;
  FFault = TFault::None;
  FOpenValue = -1;
  FParser.Begin();
  FColumnCount = 0;
}

void TTxtReader::GotoIndex(int64_t i) {
  if (!FLines) throw Exception("The text reader is not open: " + FFileName);
  FLines->Reset();
  FHasPending = false;
  FRecordsRead = 0;
  FParser.Begin();
  while (GetRecordIndex() < i && HasNext()) Next();
  // No record is current after a jump: the position is the next line.
  FRecordLine = 0;
  FPaddedCount = 0;
  FFirstPaddedLine = 0;
}

bool TTxtReader::SkipsBlankLines() const { return FColumnNames.Count() > 1; }

bool TTxtReader::IsBlankLine(std::string_view line) { return line.empty() || line == "\x1A"; }

bool TTxtReader::HasNext() {
  if (!FLines) return false;
  if (FHasPending) return true;
  if (!SkipsBlankLines()) return FLines->NotEof();
  // A blank line (or the end-of-file mark of old editors) is no record of a
  // file with several columns: look ahead past them.
  while (FLines->NotEof()) {
    bool undecodable = false;
    std::string_view line = ReadSourceLine(undecodable);
    if (IsBlankLine(line)) continue;
    FPendingLine = line;
    FPendingUndecodable = undecodable;
    FHasPending = true;
    return true;
  }
  return false;
}

std::string_view TTxtReader::ReadSourceLine(bool& undecodable) {
  std::string_view line = FLines->ReadLine();
  undecodable = FLines->LineHasUndecodableBytes();
  if (!line.empty() && line.back() == '\x1A' && !FLines->NotEof()) line.remove_suffix(1);
  return line;
}

void TTxtReader::Next() {
  if (!FLines) throw Exception("The text reader is not open: " + FFileName);
  FParser.Begin();
  FRecord.clear();
  FFault = TFault::None;
  FOpenValue = -1;
  FOpenQuoteAt = -1;
  bool copied = false;    // the record text lives in FRecord
  bool anyLine = false;
  bool undecodable = false;
  bool openReplaced = false, closeReplaced = false;
  char lineBreak[2];
  size_t lineBreakLength = 0;

  while (FHasPending || FLines->NotEof()) {
    std::string_view line;
    bool lineUndecodable = false;
    if (FHasPending) {
      line = FPendingLine;
      lineUndecodable = FPendingUndecodable;
      FHasPending = false;
    } else {
      line = ReadSourceLine(lineUndecodable);
      if (!anyLine && SkipsBlankLines() && IsBlankLine(line)) continue;
    }
    undecodable = undecodable || lineUndecodable;
    if (!anyLine) {
      FRecordLine = FLines->LineNo() + (FStartRow > 1 ? FStartRow - 1 : 0);
      if (FRecordsRead == 0) DetectAccessLog(line);
    }
    const bool brackets = FBracketQuotes && FQuote != 0;
    const size_t at = FRecord.size() + lineBreakLength;
    std::string_view text = line;
    if (anyLine || brackets) {
      FRecord.append(lineBreak, lineBreakLength);
      FRecord.append(line);
      if (brackets) {
        if (!openReplaced) {
          size_t k = FRecord.find('[', at);
          if (k != std::string::npos) FRecord[k] = FQuote, openReplaced = true;
        }
        if (!closeReplaced) {
          size_t k = FRecord.find(']', at);
          if (k != std::string::npos) FRecord[k] = FQuote, closeReplaced = true;
        }
      }
      copied = true;
      text = FRecord;
    }
    anyLine = true;
    FParser.Continue(text);
    FRecordText = text;
    if (!FMultiLine) break;
    if (FParser.OpenQuoteAt() < 0 && FParser.CountWithTrailingDelimiter() >= FColumnCount) break;
    // The record goes on over the next line.
    if (static_cast<int64_t>(text.size()) > FMaxRecordLength) {
      // It ends here, a record that cannot be loaded; reading goes on with
      // the next line.
      FFault = TFault::Overlong;
      break;
    }
    if (!copied) {
      FRecord.assign(line);
      copied = true;
    }
    std::string_view br = FLines->LineBreak();
    lineBreakLength = br.size();
    std::copy(br.begin(), br.end(), lineBreak);
  }
  if (anyLine) {
    FOpenQuoteAt = FParser.OpenQuoteAt();
    if (FOpenQuoteAt >= 0) {
      if (FMultiLine && FFault == TFault::None) FFault = TFault::QuoteOpen;  // the file ended inside it
      FOpenValue = FParser.Count() - 1;
    }
    if (FFault == TFault::None && undecodable) FFault = TFault::Undecodable;
    FSplitCount = FParser.Count();
    FTrailingDelimiter = FParser.CountWithTrailingDelimiter() > FSplitCount;
    // A record short of values is loaded padded; the item's log says so.
    if (FFault == TFault::None && FParser.CountWithTrailingDelimiter() < FColumnCount) {
      if (FPaddedCount++ == 0) FFirstPaddedLine = FRecordLine;
    }
    FParser.PadTo(FColumnCount);
    ++FRecordsRead;
  }
}

void TTxtReader::DetectAccessLog(std::string_view line) {
  FBracketQuotes = false;
  size_t open = line.find('[');
  if (open == std::string_view::npos) return;
  size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos || close == open + 1) return;
  if (!FDateDetector) FDateDetector = std::make_unique<TDateFormatDetector>();
  FBracketQuotes = FDateDetector->Detect(line.substr(open + 1, close - open - 1)) == AccessLogTimeFormat;
}

int64_t TTxtReader::GetRecordCount() {
  if (FLineCountEstimated) return FLineCount;
  int64_t count = FLineCount - (std::max<int64_t>(FStartRow, 1) - 1) - (FHasHeader ? 1 : 0);
  return std::max<int64_t>(count, 0);
}

std::string TTxtReader::TakeNotice() {
  if (FPaddedCount == 0) return {};
  const std::string text =
      IntToStr(FPaddedCount) + (FPaddedCount == 1 ? " record had" : " records had") + " fewer values than the " +
      IntToStr(FColumnCount) + " columns and " + (FPaddedCount == 1 ? "was" : "were") +
      " padded with empty values; the first is on line " + IntToStr(FFirstPaddedLine) + ".";
  FPaddedCount = 0;
  FFirstPaddedLine = 0;
  return text;
}

bool TTxtReader::IsRecordCountEstimated() { return FLineCountEstimated || FMultiLine; }

std::string_view TTxtReader::GetColumnValue(int i) {
  if (i >= 0 && i < FParser.Count()) return FParser.Value(i);
  if (i >= 0 && i < FColumnCount) {
    TLog::GetLogger("Global")->Debug("DataList.Count: " + IntToStr(FParser.Count()) + ", ColumnCount: " +
                                     IntToStr(FColumnCount) + ", column: " + IntToStr(i));
    return {};
  }
  TLog::GetLogger("Global")->Error("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: " +
                                   IntToStr(FColumnCount) + ", column: " + IntToStr(i));
  throw Exception("Read Data, Out of index: " + IntToStr(i));
}

std::string TTxtReader::GetRecordError() {
  switch (FFault) {
    case TFault::QuoteOpen:
      return "The record has a quoted value that is not closed before the end of the file.";
    case TFault::Overlong:
      return "The record is longer than " + IntToStr(FMaxRecordLength) + " bytes" +
             (FOpenValue >= 0 ? "; a quoted value in it is not closed." : ".");
    case TFault::Undecodable:
      return "The record holds bytes that cannot be read as " + (FLines ? FLines->EncodingName() : FEncodingName) + ".";
    case TFault::None:
      break;
  }
  const int64_t columns = FColumnNames.Count();
  for (int64_t i = columns; i < FParser.Count(); ++i) {
    if (!Trim(FParser.Value(i)).empty())
      return "The record has " + IntToStr(FParser.Count()) + " values, the file has " + IntToStr(columns) +
             " columns.";
  }
  return {};
}

int TTxtReader::GetRecordValueCount() {
  return static_cast<int>(std::max<int64_t>(FParser.Count(), GetColumnCount()));
}

std::string_view TTxtReader::GetRecordValue(int i) {
  // A value whose quote was left open stands as it was, from its quote on.
  if (i == FOpenValue && FFault != TFault::None) return FRecordText.substr(static_cast<size_t>(FOpenQuoteAt));
  if (i < FParser.Count() && i < FColumnNames.Count()) return GetValue(i);
  if (i < FParser.Count()) return FParser.Value(i);
  return GetValue(i);
}
