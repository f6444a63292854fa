/*
 * Keeps the file and URL of a file source in step with the session file and the origin reader.
 * Loading settles the local path before it decides on a download, so a failed download also makes
 * the load fail. The setters renew the item and table names along with the path, while a direct
 * write to SourceFile takes effect on them only when ConfigureReader runs.
 */
#include "UFileSourceOptions.h"

#include "ConvertFileUtils.h"
#include "UApp.h"
#include "UAppHooks.h"
#include "UFileReader.h"
#include "UIniFile.h"
#include "ULog.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTextUtils.h"

TFileReader* TFileSourceOptions::OriginFileReader() const { return dynamic_cast<TFileReader*>(OriginReader()); }

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  // Opened only after the base has updated the same file, so that these two keys join the base's
  // keys.
  TIniFile ini(fileName, false);
  ini.WriteString(section, "SourceFile", SourceFile);
  ini.WriteString(section, "SourceUrl", SourceUrl);
  ini.UpdateFile();
}

void TFileSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  const TIniFile ini(fileName, false);
  SetSourceFile(ini.ReadString(section, "SourceFile"));
  if (GetSourceFile().empty()) SetSourceFile(ini.ReadString(section, "DataFile"));
  SourceUrl = ini.ReadString(section, "SourceUrl");
  // A URL session saved without a local file downloads where the open-URL
  // page would have proposed.
  if (!SourceUrl.empty() && GetSourceFile().empty()) SetSourceFile(ProposedDownloadFile());
  // A command-line run fetches the URL afresh on every load; the interface
  // downloads only a missing file.
  if (!SourceUrl.empty() && (!TApp::IsGUIStarted() || !FileExists(GetSourceFile()))) DownloadSource();
}

bool TFileSourceOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFileSourceOptions*>(&other);
  if (!o) return false;
  // Other set types leave the file out and compare only what the base compares. With a URL on this
  // side the local file does not count: the same URL downloaded to two paths is still equal.
  if (SetType == "SetType1To1") {
    if (!SourceUrl.empty()) {
      if (SourceUrl != o->SourceUrl) return false;
    } else if (GetSourceFile() != o->GetSourceFile()) {
      return false;
    }
  }
  return TSourceOptions::Equals(other);
}

TDataReader* TFileSourceOptions::CreateDataReader() {
  TDataReader* reader = TSourceOptions::CreateDataReader();
  // The flag goes to the origin reader, not to the returned one, which is a column adapter around
  // it when only some columns are selected.
  if (TFileReader* fileReader = OriginFileReader()) fileReader->SetFileNameAsColumn(FileNameAsColumn);
  return reader;
}

void TFileSourceOptions::ConfigureReader() {
  if (TFileReader* fileReader = OriginFileReader()) {
    fileReader->SetFileNameAsColumn(FileNameAsColumn);
    fileReader->SetFileNameWithoutExt(FileNameWithoutExt);
  }
  UpdateItemNames();
}

void TFileSourceOptions::PrepareTableStruct() {
  // Needs a Refresh beforehand: the selection is copied from ColumnNames, and the field types
  // below come from SampleRows.
  SelectAllColumns();
  TableStruct().SetFieldNames(SelectedColumnNames);
  TableStruct().ReadSourceSampleForFieldTypes(SampleRows);
}

std::string TFileSourceOptions::GetSourceName() const {
  return SourceUrl.empty() ? SourceFile : MaskUrlPassword(SourceUrl);
}

std::string TFileSourceOptions::GetItemName() const { return ExtractFileName(GetSourceFile()); }

void TFileSourceOptions::SetDataFile(const std::string& fileName) {
  SourceFile = fileName;
  UpdateItemNames();
}

void TFileSourceOptions::SetSourceProperty(const std::string& name, const std::string& value) {
  if (SameText(name, "url")) SourceUrl = value;
}

std::string TFileSourceOptions::GetSourceProperty(const std::string& name) const {
  if (SameText(name, "url")) return SourceUrl;
  if (SameText(name, "datafile")) return SourceFile;
  return {};
}

void TFileSourceOptions::SetSourceFile(const std::string& fileName) {
  SourceFile = fileName;
  UpdateItemNames();
}

void TFileSourceOptions::UpdateItemNames() {
  // For a source file "orders.csv" in any folder, both names become "orders".
  ItemName = GetFileNameWithoutExt(GetSourceFile());
  DefaultTableName = ItemName;
}

void TFileSourceOptions::DownloadSource() {
  TLogger* log = TLog::GetLogger("cmdline");
  log->Info("Start download");
  log->Info("From " + MaskUrlPassword(SourceUrl));
  log->Info("To " + GetSourceFile());
  std::string error;
  // A failure is kept as text instead of leaving at once, so that "End download" is logged either
  // way and the URL can be masked before the message is raised.
  try {
    const auto& download = AppHooks().DownloadSource;
    if (!download) throw Exception("No downloader for URL sources is available.");
    if (GetSourceFile().empty()) throw Exception("No local file to download into.");
    download(SourceUrl, GetSourceFile());
  } catch (const std::exception& e) {
    error = e.what();
    // An empty text means success further down, so an exception without a message must still get
    // one.
    if (error.empty()) error = "unknown error";
  }
  log->Info("End download");
  if (error.empty()) return;
  // The URL as it stands never reaches a message.
  const std::string masked = MaskUrlPassword(SourceUrl);
  // The search resumes behind the inserted text. Where masking leaves the URL unchanged, searching
  // again from the same position would find it forever.
  for (size_t at = 0; (at = error.find(SourceUrl, at)) != std::string::npos; at += masked.size())
    error.replace(at, SourceUrl.size(), masked);
  throw Exception("Download exception: " + error);
}
