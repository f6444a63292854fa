/*
 * Works out what kind of conversion a session file describes and keeps that description as four
 * texts. CreateFromFile reads the file's text to detect the section, then loads the keys from that
 * section through an INI object. The source and destination types can come from their own keys or
 * be split out of the convert type. The shape tests look only at those two types, so they must be
 * filled before the tests mean anything.
 */
#include "UConvertTypeOptions.h"

#include <fstream>
#include <sstream>

#include "ConvertFileUtils.h"
#include "UIniFile.h"
#include "USysUtils.h"
#include "UTextUtils.h"

std::string SourceTypeOfConvertType(const std::string& convertType) { return TextBefore(convertType, "To"); }

std::string DestTypeOfConvertType(const std::string& convertType) { return TextAfter(convertType, "To"); }

TConvertTypeOptions::TConvertTypeOptions(const std::string& convertType)
    : ConvertType(convertType),
      SourceType(SourceTypeOfConvertType(convertType)),
      DestType(DestTypeOfConvertType(convertType)) {}

std::string ReadSessionFileText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  // An unreadable file looks like an empty one, so DetectSessionSection finds no section and
  // CreateFromFile returns null.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DetectSessionSection(const std::string& fileName) {
  const std::string text = LowerCase(ReadSessionFileText(fileName));
  // The opening bracket is part of each search text, so "[unload]" is not mistaken for "[load]".
  // With several sections present the earlier row wins: a file with "[load]" and "[convert]" gives
  // "Load".
  const char* const sections[][2] = {
      {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
  for (const auto& s : sections)
    if (ContainsText(text, s[0])) return s[1];
  return {};
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromFile(const std::string& fileName) {
  const std::string section = DetectSessionSection(fileName);
  if (section.empty()) return nullptr;
  auto options = NewModel<TConvertTypeOptions>();
  options->LoadFromFile(fileName, section);
  // The types are not derived from ConvertType here, so a file that has only "ConvertType" also
  // gives null.
  if (options->SourceType.empty() || options->DestType.empty()) return nullptr;
  return options;
}

std::string TConvertTypeOptions::ReadLegacyDestType(const std::string& fileName) {
  const TIniFile ini(fileName, false);
  std::string type = ini.ReadString("Unload", "DestType");
  // "SelectFile" is not a type of its own; the actual one is then read from "FileType". For
  // example, "SelectFile" with "FileType" "CSV" ends as "Txt".
  if (type.empty() || type == "SelectFile") type = ini.ReadString("Unload", "FileType");
  if (type == "CSV") type = "Txt";
  return type;
}

void TConvertTypeOptions::LoadSourceStoreType(const std::string& fileName) {
  SourceStoreType = TIniFile(fileName, false).ReadString(DetectSessionSection(fileName), "SourceStoreType");
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CloneWithDefaults() const {
  auto copy = NewModel<TConvertTypeOptions>();
  copy->ConvertType = ConvertType;
  // A stored type wins over the derived one: "TxtToTable" with an empty SourceType and DestType
  // "TableSet" gives "Txt" and "TableSet".
  copy->SourceType = SourceType.empty() ? SourceTypeOfConvertType(ConvertType) : SourceType;
  copy->DestType = DestType.empty() ? DestTypeOfConvertType(ConvertType) : DestType;
  copy->SourceStoreType = SourceStoreType;
  return copy;
}

// A single source with a set as destination fits none of the three shapes, so all three tests
// return false.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }

bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }

bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::string TConvertTypeOptions::GetTypeDescription() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "ConvertType", ConvertType);
  ini.WriteString(section, "SourceType", SourceType);
  ini.WriteString(section, "DestType", DestType);
  ini.WriteString(section, "SourceStoreType", SourceStoreType);
  ini.UpdateFile();
}

// Takes the keys as stored; CloneWithDefaults is the step that fills empty types.
void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  ConvertType = ini.ReadString(section, "ConvertType");
  SourceType = ini.ReadString(section, "SourceType");
  DestType = ini.ReadString(section, "DestType");
  SourceStoreType = ini.ReadString(section, "SourceStoreType");
}

// Compares stored texts, not their meaning: a model with an empty SourceType differs from its
// clone in which that type was filled.
bool TConvertTypeOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}
