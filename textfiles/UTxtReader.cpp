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
    // Read again as the first data record.
    FLines->Reset();
    FHasPending = false;
    FRecordsRead = 0;
  }
  const int64_t names = FColumnNames.Count();
  FColumnCount = names;
  FParser.Begin();
  // Blank trailing header names name nothing; without a header they are the
  // values of real columns and stay.
  if (FHasHeader)
    while (!FColumnNames.Empty() && Trim(FColumnNames[FColumnNames.Count() - 1]).empty())
      FColumnNames.Delete(FColumnNames.Count() - 1);
  if (names <= 1) FColumnCount = FColumnNames.Count();
}

void TTxtReader::Close() {
  FLines.reset();
  FHasPending = false;
  FRecordLine = 0;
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
    std::string_view line = FLines->ReadLine();
    if (IsBlankLine(line)) continue;
    FPendingLine = line;
    FHasPending = true;
    return true;
  }
  return false;
}

void TTxtReader::Next() {
  if (!FLines) throw Exception("The text reader is not open: " + FFileName);
  FParser.Begin();
  FRecord.clear();
  bool copied = false;    // the record text lives in FRecord
  bool anyLine = false;
  bool openReplaced = false, closeReplaced = false;
  int64_t quotes = 0;
  char lineBreak[2];
  size_t lineBreakLength = 0;
  int64_t firstLine = 0;
  FNulAt = -1;

  while (FHasPending || FLines->NotEof()) {
    std::string_view line;
    if (FHasPending) {
      line = FPendingLine;
      FHasPending = false;
    } else {
      line = FLines->ReadLine();
      if (!anyLine && SkipsBlankLines() && IsBlankLine(line)) continue;
    }
    if (!anyLine) {
      firstLine = FLines->LineNo() + (FStartRow > 1 ? FStartRow - 1 : 0);
      FRecordLine = firstLine;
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
    if (FQuote != 0) quotes += std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), FQuote);
    if (quotes % 2 == 0 && FParser.CountWithTrailingDelimiter() >= FColumnCount) break;
    // The record goes on over the next line.
    if (!copied) {
      FRecord.assign(line);
      copied = true;
    }
    std::string_view br = FLines->LineBreak();
    lineBreakLength = br.size();
    std::copy(br.begin(), br.end(), lineBreak);
    if (static_cast<int64_t>(FRecord.size()) > FMaxRecordLength)
      throw Exception("The record at line " + IntToStr(firstLine) + " of the file \"" + FFileName +
                      "\" is longer than " + IntToStr(FMaxRecordLength) + " bytes.");
  }
  if (anyLine) {
    FNulAt = FParser.EndedAt();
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
  const int64_t columns = FColumnNames.Count();
  for (int64_t i = columns; i < FParser.Count(); ++i) {
    if (!Trim(FParser.Value(i)).empty())
      return "The record has " + IntToStr(FParser.Count()) + " values, the file has " + IntToStr(columns) +
             " columns.";
  }
  if (FNulAt >= 0) {
    // Text after a NUL byte cannot be read; blanks and further NULs lose nothing.
    for (size_t k = static_cast<size_t>(FNulAt); k < FRecordText.size(); ++k) {
      const char c = FRecordText[k];
      if (c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n')
        return "The record holds a NUL byte; the text after it cannot be read.";
    }
  }
  return {};
}

int TTxtReader::GetRecordValueCount() {
  return static_cast<int>(std::max<int64_t>(FParser.Count(), GetColumnCount()));
}

std::string_view TTxtReader::GetRecordValue(int i) {
  if (i < FParser.Count() && i < FColumnNames.Count()) return GetValue(i);
  if (i < FParser.Count()) return FParser.Value(i);
  return GetValue(i);
}
