/*
 * Moves the parse settings between an ini section and the model, and from the model to a reader.
 * Loading takes each current key first and turns to its legacy key when the result equals the
 * default; saving writes the current keys and deletes the legacy ones, after which that second
 * step finds nothing.
 */
#include "UTxtParseOptions.h"

#include "UAppConfig.h"
#include "UDelimiterUtils.h"
#include "UIniFile.h"
#include "UTxtReader.h"

namespace {
// The legacy keys that the current keys replace.
constexpr const char* LegacyKeys[] = {"EncodingName", "Delimiter", "QuotedBy", "Header", "MultiLine", "ColumnCount"};

// NUL (none) is stored as the empty value, which reads back as NUL.
std::string DelimiterKeyText(char c) { return c == 0 ? std::string() : DelimiterToText(c); }
std::string QuoteKeyText(char c) { return c == 0 ? std::string() : std::string(1, c); }
}  // namespace

void TTxtParseOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SourceEncodingName", EncodingName);
  ini.WriteInteger(section, "TxtStartRow", StartRow);
  ini.WriteString(section, "SourceDelimiter", DelimiterKeyText(Delimiter));
  ini.WriteString(section, "SourceQuotedBy", QuoteKeyText(Quote));
  ini.WriteBool(section, "SourceHeader", Header);
  ini.WriteBool(section, "SourceMultiLine", MultiLine);
  ini.WriteInteger(section, "SourceColumnCount", ColumnCount);
  for (const char* key : LegacyKeys) ini.DeleteKey(section, key);
  ini.UpdateFile();
}

// Fields are assigned as they are read, so an error raised for the start row leaves the file name
// and encoding already replaced and the later settings as they were.
void TTxtParseOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  FileName = ini.ReadString(section, "SourceFile");
  if (FileName.empty()) FileName = ini.ReadString(section, "DataFile");

  EncodingName = ini.ReadString(section, "SourceEncodingName", "Auto Detect");
  // A stored "Auto Detect" counts the same as a missing key, so an older "EncodingName" still wins
  // until the next save.
  if (EncodingName == "Auto Detect") EncodingName = ini.ReadString(section, "EncodingName", "Auto Detect");

  StartRow = ReadIntegerKey(ini, section, "TxtStartRow", 1, 1, INT32_MAX);

  std::string text = ini.ReadString(section, "SourceDelimiter");
  if (text.empty()) text = ini.ReadString(section, "Delimiter");
  Delimiter = DelimiterFromText(text);

  text = ini.ReadString(section, "SourceQuotedBy");
  if (text.empty()) text = ini.ReadString(section, "QuotedBy");
  Quote = QuoteFromText(text);

  Header = ReadIniBool(ini, section, "SourceHeader", false);
  // False cannot be told from missing: "SourceHeader" off beside an older "Header" on loads as
  // true.
  if (!Header) Header = ReadIniBool(ini, section, "Header", false);
  MultiLine = ReadIniBool(ini, section, "SourceMultiLine", false);
  if (!MultiLine) MultiLine = ReadIniBool(ini, section, "MultiLine", false);

  ColumnCount = ReadIntegerKey(ini, section, "SourceColumnCount", 0, 0, MaxColumnCount);
  if (ColumnCount == 0) ColumnCount = ReadIntegerKey(ini, section, "ColumnCount", 0, 0, MaxColumnCount);
}

// A setting added to the model must be compared here too, or models that differ only in it count
// as equal.
bool TTxtParseOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtParseOptions*>(&other);
  return o && EncodingName == o->EncodingName && StartRow == o->StartRow && Delimiter == o->Delimiter &&
         Quote == o->Quote && Header == o->Header && MultiLine == o->MultiLine && ColumnCount == o->ColumnCount;
}

void TTxtParseOptions::ConfigReader(TTxtReader& reader) const {
  reader.SetFileName(FileName);
  reader.SetEncoding(EncodingName);
  reader.SetStartRow(StartRow);
  reader.SetMultiLine(MultiLine);
  reader.SetDelimiter(Delimiter);
  reader.SetQuote(Quote);
  reader.SetHasHeader(Header);
  reader.SetColumnCount(ColumnCount);
}
