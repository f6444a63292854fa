#include "UTxtSourceOptions.h"

#include "ConvertFileUtils.h"
#include "UTxtReader.h"

void TTxtSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TFileSourceOptions::SaveToFile(fileName, section);
  if (IsOneFile()) FileChoice.SaveToFile(fileName, section);
  ParseOptions.SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TFileSourceOptions::LoadFromFile(fileName, section);
  if (IsOneFile()) FileChoice.LoadFromFile(fileName, section);
  ParseOptions.LoadFromFile(fileName, section);
  ItemName = GetFileNameWithoutExt(GetSourceFile());
  DefaultTableName = ItemName;
}

bool TTxtSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtSourceOptions*>(&other);
  if (!o) return false;
  if (IsOneFile() && !FileChoice.Equals(o->FileChoice)) return false;
  return ParseOptions.Equals(o->ParseOptions) && TFileSourceOptions::Equals(other);
}

void TTxtSourceOptions::CreateOriginReader() {
  auto reader = std::make_unique<TTxtReader>();
  FTxtReader = reader.get();
  SetOriginReader(std::move(reader));
}

void TTxtSourceOptions::ConfigureReader() {
  TFileSourceOptions::ConfigureReader();
  ParseOptions.ConfigReader(*FTxtReader);
}

std::string TTxtSourceOptions::GetSourceName() const {
  if (!IsOneFile()) return SourceFile;
  return SourceUrl.empty() ? FileChoice.SourceFile : SourceUrl;
}

void TTxtSourceOptions::SetDataFile(const std::string& fileName) {
  TFileSourceOptions::SetDataFile(fileName);
  ParseOptions.FileName = fileName;
}

std::string TTxtSourceOptions::GetSourceFile() const { return IsOneFile() ? FileChoice.SourceFile : SourceFile; }

void TTxtSourceOptions::SetSourceFile(const std::string& fileName) {
  SourceFile = fileName;
  FileChoice.SourceFile = fileName;
  ParseOptions.FileName = fileName;
  UpdateItemNames();
}
