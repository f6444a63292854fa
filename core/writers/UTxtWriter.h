// A delimited text file: every value between quote characters, one row per
// line ended by CR LF, no delimiter after the last value.
#pragma once

#include <string>

#include "UFlatFileWriter.h"

class TTxtWriter : public TFlatFileWriter {
public:
  // Creates the file; then the header line when asked for.
  void BeforeWork() override;
  void NewRow() override { FLine.clear(); }
  // Appends quote + escaped value + quote, and the delimiter unless i is the
  // last column. Raises for an index beyond the field names.
  void SetValue(int i, std::string_view value) override;
  // Writes the row and CR LF.
  void Write() override;

  void SetDelimiter(const std::string& delimiter) { FDelimiter = delimiter; }
  void SetQuoteChar(char quote) { FQuoteChar = quote; }
  void SetWriteHeader(bool value) { FWriteHeader = value; }

  // One line of count values, however many field names there are (a record
  // that had more values than its source's columns).
  template <class TValueAt>
  void WriteValues(int count, TValueAt valueAt) {
    FLine.clear();
    for (int i = 0; i < count; ++i) {
      if (i > 0) FLine += FDelimiter;
      FLine += FQuoteChar;
      AppendEscaped(FLine, valueAt(i), FQuoteChar);
      FLine += FQuoteChar;
    }
    Write();
  }
  // The header line: each field name between quotes, escaped as a value.
  void WriteHeaderLine();
  // Doubles double quotes when the quote is the double quote; everything
  // else, CR and LF included, is kept as it is.
  static void AppendEscaped(std::string& out, std::string_view value, char quote);

private:
  std::string FLine;
  std::string FDelimiter;
  char FQuoteChar = '"';
  bool FWriteHeader = false;
};
