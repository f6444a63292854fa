#include "UTxtWriter.h"

void TTxtWriter::BeforeWork() {
  CreateFile();
  if (FWriteHeader) WriteHeaderLine();
}

void TTxtWriter::WriteHeaderLine() {
  std::string line;
  for (int i = 0; i < FFieldNames.Count(); ++i) {
    if (i > 0) line += FDelimiter;
    line += FQuoteChar;
    line += FFieldNames[i];
    line += FQuoteChar;
  }
  line += "\r\n";
  WriteText(line);
}

void TTxtWriter::AppendEscaped(std::string& out, std::string_view value, char quote) {
  for (char c : value) {
    if (c == '\r') {
      out += ' ';
    } else if (c == '\n') {
      continue;
    } else {
      if (c == '"' && quote == '"') out += '"';
      out += c;
    }
  }
}

void TTxtWriter::SetValue(int i, std::string_view value) {
  const int last = FFieldNames.Count() - 1;
  (void)FFieldNames[i];  // raises the list's index error beyond the names
  FLine += FQuoteChar;
  AppendEscaped(FLine, value, FQuoteChar);
  FLine += FQuoteChar;
  if (i < last) FLine += FDelimiter;
}

void TTxtWriter::Write() {
  FLine += "\r\n";
  WriteText(FLine);
}
