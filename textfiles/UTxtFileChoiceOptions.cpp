/*
 * Keeps the path of the import file under one key of an ini section; two models are equal when
 * their paths match.
 */
#include "UTxtFileChoiceOptions.h"

#include "UIniFile.h"

void TTxtFileChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SourceFile", SourceFile);
  ini.UpdateFile();
}

void TTxtFileChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  SourceFile = ini.ReadString(section, "SourceFile");
  // Saving leaves "DataFile" alone; it counts only while "SourceFile" is empty.
  if (SourceFile.empty()) SourceFile = ini.ReadString(section, "DataFile");
}

bool TTxtFileChoiceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtFileChoiceOptions*>(&other);
  return o && SourceFile == o->SourceFile;
}
