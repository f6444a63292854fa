// How a delimited text file is parsed: encoding, start row, delimiter,
// quote, header row, multi-line records and column count.
//
// Session keys: "SourceEncodingName", "TxtStartRow", "SourceDelimiter"
// ("TAB", "WHITESPACE" or the character; empty for none), "SourceQuotedBy"
// (the character; empty for none), "SourceHeader", "SourceMultiLine",
// "SourceColumnCount". Older sessions used "EncodingName", "Delimiter",
// "QuotedBy", "Header", "MultiLine" and "ColumnCount"; they are read when the
// new key is missing or holds its default, and saving removes them so that a
// stale older key can never override a later change.
#pragma once

#include <cstdint>
#include <string>

#include "UDataConvertModel.h"

class TTxtReader;

class TTxtParseOptions : public TDataConvertModel {
public:
  // Read from "SourceFile" ("DataFile"); not written by this model.
  std::string FileName;
  std::string EncodingName = "Auto Detect";
  int64_t StartRow = 1;
  // NUL: none.
  char Delimiter = 0;
  char Quote = 0;
  bool Header = false;
  bool MultiLine = false;
  // 0: the first record decides.
  int64_t ColumnCount = 0;

  // The most columns a stored column count may give (the reader keeps room
  // for every one of them).
  static constexpr int64_t MaxColumnCount = 65536;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A missing or empty "TxtStartRow" gives 1, a missing or empty column
  // count 0. A start row below 1 or beyond the stored 32-bit form, or a
  // column count below 0 or above MaxColumnCount, stops the load with an
  // error naming the key.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Every setting but FileName.
  bool Equals(const TDataConvertModel& other) const override;

  // Sets on the reader, in this order: the file (which checks it and may
  // raise), encoding, start row, multi-line, delimiter, quote, header flag,
  // column count.
  void ConfigReader(TTxtReader& reader) const;
};
