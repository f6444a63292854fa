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
    AppendEscaped(line, FFieldNames[i], FQuoteChar);
    line += FQuoteChar;
  }
  line += "\r\n";
  WriteText(line);
}

void TTxtWriter::AppendEscaped(std::string& out, std::string_view value, char quote) {
  if (quote != '"') {
    out += value;
    return;
  }
  // Line breaks stay as they are: the value is quoted, so a reader with
  // multi-line records gives it back whole.
  for (size_t start = 0;;) {
    const size_t q = value.find('"', start);
    if (q == std::string_view::npos) {
      out += value.substr(start);
      return;
    }
    out += value.substr(start, q + 1 - start);
    out += '"';
    start = q + 1;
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
