// The source side of every text import: the file source options specialised
// for delimited text. It owns the chosen file (one-file imports) and the
// parse settings, creates the text reader as its origin reader and passes
// the settings to it before every use (preview, sample, run).
//
// For a folder import (set types other than "SetType1To1") the same object
// serves every file of the folder: SetDataFile points it at the current
// file, and the stored parse settings apply to all of them.
#pragma once

#include <cstdint>
#include <string>

#include "UFileSourceOptions.h"
#include "UTxtFileChoiceOptions.h"
#include "UTxtParseOptions.h"

class TTxtReader;

class TTxtSourceOptions : public TFileSourceOptions {
public:
  TTxtFileChoiceOptions FileChoice;
  TTxtParseOptions ParseOptions;

  // The text reader (the origin reader); null before construction ends.
  TTxtReader* TxtReader() const { return FTxtReader; }

  // The file source keys; for "SetType1To1" the file choice; the parse
  // settings.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The same order; last ItemName and DefaultTableName follow GetSourceFile.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  void CreateOriginReader() override;
  // The file-name-column flags, then the parse settings.
  void ConfigureReader() override;
  // The header flag: names are compared only when the file has a header row.
  bool CompareColumnsByName() const override { return ParseOptions.Header; }
  std::string GetSourceName() const override;
  void SetDataFile(const std::string& fileName) override;
  std::string GetSourceFile() const override;
  void SetSourceFile(const std::string& fileName) override;
  // The per-user folder and the URL's file name with ".txt".
  std::string ProposedDownloadFile() const override;

  const std::string& GetEncoding() const { return ParseOptions.EncodingName; }
  void SetEncoding(const std::string& name) { ParseOptions.EncodingName = name; }
  int64_t GetStartRow() const { return ParseOptions.StartRow; }
  void SetStartRow(int64_t row) { ParseOptions.StartRow = row; }
  char GetDelimiter() const { return ParseOptions.Delimiter; }
  void SetDelimiter(char c) { ParseOptions.Delimiter = c; }
  char GetQuote() const { return ParseOptions.Quote; }
  void SetQuote(char c) { ParseOptions.Quote = c; }
  bool GetMultiLine() const { return ParseOptions.MultiLine; }
  void SetMultiLine(bool value) { ParseOptions.MultiLine = value; }
  int64_t GetColumnCount() const { return ParseOptions.ColumnCount; }
  void SetColumnCount(int64_t n) { ParseOptions.ColumnCount = n; }
  void SetHeader(bool value) { ParseOptions.Header = value; }

private:
  bool IsOneFile() const { return SetType == "SetType1To1"; }

  TTxtReader* FTxtReader = nullptr;
};
