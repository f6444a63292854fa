// The files of a folder import: the folder, one file mask, whether
// subfolders are searched, whether the file name becomes an extra column and
// whether the loaded files are moved to another folder after the run. Item
// names are the files' paths relative to the folder ("sub/y.txt").
#pragma once

#include <string>

#include "UFolderScanner.h"
#include "USourceSetChoiceOptions.h"
#include "UStringList.h"

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
public:
  std::string DataFolder;
  // One file mask such as "*.txt" or "*.*".
  std::string Filter;
  bool Recursive = false;
  bool FileNameAsColumn = false;
  // Not stored.
  bool FileNameWithoutExt = false;
  bool MoveFiles = false;
  std::string MoveToFolder;
  // The files of the last scan relative to DataFolder, in scan order.
  TStringList ItemNames;
  TFolderScanner Scanner;

  // "DataFolder", "Recursive", "Filter", "MoveFiles", "MoveToFolder",
  // "FileNameAsColumn", in this order.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The keys of SaveToFile; an empty "Filter" comes from the legacy key
  // "Ext" ("csv" gives "*.csv"; "all" or nothing gives "*.*"). Then Refresh.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Every stored key is equal (texts exactly).
  bool Equals(const TDataConvertModel& other) const override;
  // Scans the folder again and rebuilds ItemNames. An empty DataFolder
  // gives no files. Each line of the scanner's Notes that the previous scan
  // did not give is logged as a warning on "Global" and on "cmdline".
  void Refresh() override;

  // A path inside DataFolder relative to it, without leading "/"; any other
  // path unchanged.
  std::string GetRelativeName(const std::string& path) const override;
  // A name relative to DataFolder as a full path; a path already inside
  // DataFolder unchanged.
  std::string GetFullPath(const std::string& name) const override;
  std::string GetFirstFile() const override { return Scanner.FirstFile; }
  int GetFileCount() const override { return Scanner.Count; }
  // The file-name-column flags and the file of item index.
  void ConfigSourceOptions(TSourceOptions& source, int index) override;
  // The position of the name's full path among the files, or -1.
  int IndexOfItem(const std::string& name) const override;
  TStringList GetItemNames() const override { return ItemNames; }
  std::string GetDataFolder() const override { return DataFolder; }
  // The relative name without its extension ("sub/y").
  std::string GetItemDisplayName(const std::string& path) const override;
  // With MoveFiles: each converted file is moved into MoveToFolder under its
  // own name, and "Move file <old> to <new>" is logged at debug level on
  // "Global". A file already there is never overwritten: the file stays and
  // a warning says why, as for any other failed move.
  void MoveProcessedFiles(const TStringList& convertedFiles) override;

private:
  // The relative part of path when it lies inside DataFolder.
  bool InsideDataFolder(const std::string& path, std::string& relative) const;
};
