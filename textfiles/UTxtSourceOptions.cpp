#include "UTxtSourceOptions.h"

#include "ConvertFileUtils.h"
#include "UHttpUtils.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UTxtReader.h"

#include <cstdlib>

void TTxtSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TFileSourceOptions::SaveToFile(fileName, section);
  if (IsOneFile()) FileChoice.SaveToFile(fileName, section);
  ParseOptions.SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TFileSourceOptions::LoadFromFile(fileName, section);
  // A URL source without a stored file keeps the file it was downloaded to.
  const std::string downloadedTo = SourceUrl.empty() ? std::string() : GetSourceFile();
  if (IsOneFile()) FileChoice.LoadFromFile(fileName, section);
  ParseOptions.LoadFromFile(fileName, section);
  if (!downloadedTo.empty() && IsOneFile() && FileChoice.SourceFile.empty()) SetSourceFile(downloadedTo);
  ItemName = GetFileNameWithoutExt(GetSourceFile());
  DefaultTableName = ItemName;
}

bool TTxtSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtSourceOptions*>(&other);
  if (!o) return false;
  if (IsOneFile() && !FileChoice.Equals(o->FileChoice)) return false;
  return ParseOptions.Equals(o->ParseOptions) && TFileSourceOptions::Equals(other);
}

namespace {

// Tests reach the reading limits with small files: with
// TABULON_TEST_MAX_RECORD_LENGTH=n files are read in blocks of n bytes, never
// whole, and a record longer than n bytes is refused. Unset (as in every
// ordinary run) the defaults hold.
std::unique_ptr<TTxtReader> MakeTxtReader() {
  const char* limit = std::getenv("TABULON_TEST_MAX_RECORD_LENGTH");
  const int64_t n = limit ? StrToInt64Def(limit, 0) : 0;
  if (n <= 0) return std::make_unique<TTxtReader>();
  return std::make_unique<TTxtReader>(n, 0, n);
}

}  // namespace

void TTxtSourceOptions::CreateOriginReader() {
  auto reader = MakeTxtReader();
  FTxtReader = reader.get();
  SetOriginReader(std::move(reader));
}

void TTxtSourceOptions::ConfigureReader() {
  TFileSourceOptions::ConfigureReader();
  ParseOptions.ConfigReader(*FTxtReader);
}

std::string TTxtSourceOptions::GetSourceName() const {
  if (!IsOneFile()) return SourceFile;
  return SourceUrl.empty() ? FileChoice.SourceFile : MaskUrlPassword(SourceUrl);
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

std::string TTxtSourceOptions::ProposedDownloadFile() const { return GetUrlSaveFileName(SourceUrl, "Txt"); }
