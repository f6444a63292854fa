/*
 * Keeps the settings for storing blobs as separate files and turns a row number into a file path.
 * Saving, loading, comparing and assigning combine the base class's part with the three fields
 * added here. GetBlobFilePath and ForceBlobFolder both go through GroupFolder, so the folder
 * created is the one the path names.
 */
#include "UBlobUnloadOptions.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "UIniFile.h"
#include "USysUtils.h"

namespace {

// Pads with zeros: 42 gives "00000042", while a longer number keeps all its digits.
std::string EightDigits(int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8lld", static_cast<long long>(v));
  return buf;
}

}  // namespace

void TBlobUnloadOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base writes its keys to the file first, so the INI object opened next already sees them.
  TLobConvertOptions::SaveToFile(fileName, section);
  TIniFile ini(fileName, false);
  ini.WriteBool(section, "ToSeparateFile", ToSeparateFile);
  ini.WriteString(section, "FolderRoot", FolderRoot);
  ini.WriteInteger(section, "FolderFileCount", FolderFileCount);
  ini.UpdateFile();
}

void TBlobUnloadOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TLobConvertOptions::LoadFromFile(fileName, section);
  const TIniFile ini(fileName, false);
  ToSeparateFile = ini.ReadBool(section, "ToSeparateFile", false);
  FolderRoot = ini.ReadString(section, "FolderRoot", "");
  // The lower bound is 1 because GroupFolder divides by this value.
  FolderFileCount = ReadIntegerKey(ini, section, "FolderFileCount", 1000, 1, INT32_MAX);
}

bool TBlobUnloadOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other);
  return o && ToSeparateFile == o->ToSeparateFile && FolderRoot == o->FolderRoot &&
         FolderFileCount == o->FolderFileCount && TLobConvertOptions::Equals(other);
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions& source) {
  const auto* s = dynamic_cast<const TBlobUnloadOptions*>(&source);
  // Raised before any field changes, so a refused assignment leaves this object as it was.
  if (!s) throw Exception("Cannot assign large-object options without blob file settings to blob unload options");
  TLobConvertOptions::Assign(source);
  ToSeparateFile = s->ToSeparateFile;
  FolderRoot = s->FolderRoot;
  FolderFileCount = s->FolderFileCount;
}

std::string TBlobUnloadOptions::GroupFolder(int64_t rowNumber) const {
  // A new object holds 0 until it is loaded or set; this check prevents a division by zero.
  if (FolderFileCount < 1)
    throw Exception("Blob folder file count must be at least 1, not " + IntToStr(FolderFileCount) + ".");
  // With FolderFileCount 1000, row 12345 falls in group 12, folder "00000012"; rows 0 to 999 share
  // "00000000".
  return FolderRoot + "/" + EightDigits(rowNumber / FolderFileCount);
}

std::string TBlobUnloadOptions::GetBlobFilePath(int64_t rowNumber) const {
  return GroupFolder(rowNumber) + "/" + EightDigits(rowNumber);
}

void TBlobUnloadOptions::ForceBlobFolder(int64_t rowNumber) const {
  // Computed before any folder is made, so an invalid count raises without touching the disk.
  const std::string group = GroupFolder(rowNumber);
  ::mkdir(FolderRoot.c_str(), 0755);
  ::mkdir(group.c_str(), 0755);
}
