/*
 * Connects a conversion's destination settings with a file format target that owns the writer.
 * Loading and saving pass through the file options, then the target, then the "Fields" list.
 * Before a run, CreateDataWriter has the target make its writer, configures it and registers it
 * with the base class. The base only borrows that writer, so it is detached before the target
 * frees it.
 */
#include "UFileDestOptions.h"

#include <vector>

#include "UConvertSessionObjectFactory.h"
#include "UFileWriter.h"
#include "UIniFile.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {

// Keeps empty parts, and an empty text gives one empty part. The item id##auto detect#NULL splits
// at '#' into "id", "", "auto detect" and "NULL".
std::vector<std::string> SplitParts(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

TFileDestOptions::TFileDestOptions(std::string formatName, const TFormatMaker& newFormat)
    : FFormatName(std::move(formatName)) {
  FTarget = newFormat ? newFormat(FFormatName) : GetSessionObjectFactory()->NewDestFileFormat(FFormatName);
  if (!FTarget) throw Exception("TFileDestOptions: no file format \"" + FFormatName + "\" is available.");
  // The matcher comes from the target, so the target must exist by now.
  SetDateFormatMatcher(FTarget->CreateDateFormatMatcher());
}

// The matcher looks at the target's structure: it goes first.
TFileDestOptions::~TFileDestOptions() {
  // The writer is detached here while the target that owns it still exists.
  SetDataWriter(nullptr);
  SetDateFormatMatcher(nullptr);
  if (FTarget) FTarget->FreeWriter();
}

void TFileDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  FFileOptions.SaveToFile(fileName, section);
  FTarget->SaveToFile(fileName, section);
  std::string fields;
  for (int i = 0; i < GetDestFieldCount(); ++i) {
    if (i > 0) fields += '|';
    // The double '#' leaves the second part empty, which LoadFromFile counts but does not use.
    fields += GetDestFieldName(i) + "##" + GetDateFormat(i) + "#" + GetNullIf(i);
  }
  TIniFile ini(fileName, false);
  ini.WriteString(section, "Fields", fields);
  ini.UpdateFile();
}

void TFileDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FFileOptions.LoadFromFile(fileName, section);
  // The target learns the file name before it loads its own keys.
  FTarget->FileName = FFileOptions.DestFile;
  FTarget->LoadFromFile(fileName, section);
  const TIniFile ini(fileName, false);
  const std::string fields = ini.ReadString(section, "Fields", "");
  // Without a "Fields" text the present fields stay as they are.
  if (fields.empty()) return;
  // Items are parsed completely before the present fields are cleared, so a malformed item raises
  // with the old fields still in place.
  std::vector<TDestItemInfo> items;
  for (const std::string& item : SplitParts(fields, '|')) {
    const std::vector<std::string> parts = SplitParts(item, '#');
    if (parts.size() < 4) throw Exception("TFileDestOptions.LoadFromFile, Parse Fields Error.");
    items.push_back({parts[0], parts[2], parts[3], false});
  }
  ClearDestItems();
  for (const TDestItemInfo& item : items) LoadDestItem(item);
}

bool TFileDestOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFileDestOptions*>(&other);
  return o && FFileOptions.Equals(o->FFileOptions) && FTarget->Equals(*o->FTarget) && TDestOptions::Equals(other);
}

void TFileDestOptions::FreeSubObjects() {
  SetDataWriter(nullptr);
  FTarget->FreeWriter();
}

void TFileDestOptions::CreateDataWriter() {
  // Detach the previous writer before the target makes another one.
  SetDataWriter(nullptr);
  FTarget->FileName = FFileOptions.DestFile;
  FTarget->CreateWriter();
  TDataWriter* writer = FTarget->Writer();
  if (!writer) throw Exception("The file format \"" + FFormatName + "\" made no writer.");
  // Only a TFileWriter takes the name and encoding here; another kind of writer goes without them.
  if (auto* fileWriter = dynamic_cast<TFileWriter*>(writer)) {
    fileWriter->SetFileName(FFileOptions.DestFile);
    fileWriter->SetEncoding(FFileOptions.Encoding);
  }
  // The lists go to the target first, since ApplyStructToWriter carries them on to the writer
  // created above.
  FTarget->SetStructLists(DestFieldNames, DateFormats, NullIfs, NumericFields);
  FTarget->Flag = IsNToN;
  FTarget->ApplyStructToWriter();
  // Registered last, so a failure in the steps above leaves no half-configured writer attached.
  SetDataWriter(writer);
}

bool TFileDestOptions::NeedRefreshAfterNTo1First() { return FTarget->NeedRefreshAfterNTo1First(); }

void TFileDestOptions::RefreshAfterNTo1First(const TStringList& sourceColumnNames) {
  DestFieldNames = sourceColumnNames;
  FTarget->SetFieldNames(sourceColumnNames);
  FTarget->ApplyStructToWriter();
}

std::string TFileDestOptions::GetDestDescription() {
  return "File: " + FFileOptions.DestFile + " " + FTarget->GetDescription();
}

std::string TFileDestOptions::GetDestItemName() { return ExtractFileName(FFileOptions.DestFile); }

void TFileDestOptions::AddAutoDetectDateFormats() {
  // Copies, because ClearDestItems comes before the loop that still needs the names and null
  // markers.
  const TStringList names = DestFieldNames;
  const TStringList nullIfs = NullIfs;
  ClearDestItems();
  for (const std::string& name : names) AddDestItem({name, "auto detect", nullIfs.Values(name), false});
}
