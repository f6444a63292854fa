// Where exported binary large objects are stored as files of their own:
// FolderRoot/<group>/<row> with the group = row number / FolderFileCount,
// both written with at least eight digits.
#pragma once

#include <cstdint>
#include <string>

#include "ULobConvertOptions.h"

class TBlobUnloadOptions : public TLobConvertOptions {
public:
  bool ToSeparateFile = false;
  std::string FolderRoot;
  // How many row numbers share one subfolder; loading defaults to 1000.
  int64_t FolderFileCount = 0;

  // The base's keys, then "ToSeparateFile", "FolderRoot", "FolderFileCount".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // A "FolderFileCount" below 1 stops the load with an error naming the key.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool Equals(const TDataConvertModel& other) const override;
  // Source must be a TBlobUnloadOptions (raises otherwise).
  void Assign(const TLobConvertOptions& source) override;

  // FolderRoot + "/" + group + "/" + row number. Raises when FolderFileCount
  // is below 1.
  std::string GetBlobFilePath(int64_t rowNumber) const;
  // Creates FolderRoot (one level: its parent must exist) and the row's group
  // folder when missing. A folder that cannot be made surfaces when the file
  // is written.
  void ForceBlobFolder(int64_t rowNumber) const;

private:
  std::string GroupFolder(int64_t rowNumber) const;
};
