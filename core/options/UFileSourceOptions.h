// What every file source adds to the source options: the data file, an
// optional URL the file is downloaded from, and the flags of the file-name
// column. The origin reader of a file source is a TFileReader.
#pragma once

#include <string>

#include "USourceOptions.h"

class TFileReader;

class TFileSourceOptions : public TSourceOptions {
public:
  // Key "SourceFile" (legacy "DataFile").
  std::string SourceFile;
  // Key "SourceUrl"; empty for a local file.
  std::string SourceUrl;
  // Not stored: set by the folder choice.
  bool FileNameAsColumn = false;
  bool FileNameWithoutExt = false;

  // The origin reader as the file reader it is (null before it is made or
  // when the subclass made another kind).
  TFileReader* OriginFileReader() const;

  // The base keys, then "SourceFile" and "SourceUrl".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The base keys, the file (legacy "DataFile" when "SourceFile" leaves it
  // empty), the URL; a URL source is downloaded on a command-line run or
  // when the file is missing.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // One-to-one: the URLs (when this one has a URL) or the files are equal;
  // then the base test.
  bool Equals(const TDataConvertModel& other) const override;
  // The base result with the file-name-column flag set on the origin reader.
  TDataReader* CreateDataReader() override;
  // Copies the file-name-column flags into the origin reader; ItemName and
  // DefaultTableName follow the file.
  void ConfigureReader() override;
  // SelectAllColumns, the structure's names, field types from the sample.
  void PrepareTableStruct() override;
  // SourceUrl (its password masked) when set, else SourceFile.
  std::string GetSourceName() const override;
  // The file name of GetSourceFile with extension, without folder.
  std::string GetItemName() const override;
  void SetDataFile(const std::string& fileName) override;
  // "url" (any letter case) sets SourceUrl; other names are ignored.
  void SetSourceProperty(const std::string& name, const std::string& value) override;
  // "url": SourceUrl; "datafile": SourceFile; otherwise empty.
  std::string GetSourceProperty(const std::string& name) const override;

  virtual std::string GetSourceFile() const { return SourceFile; }
  virtual void SetSourceFile(const std::string& fileName);

  // Downloads SourceUrl into SourceFile, logging on "cmdline"; a failure
  // raises "Download exception: " + message after the log line "End download".
  void DownloadSource();
  // The local file a URL source without "SourceFile" downloads into; empty
  // here (such a source cannot be downloaded), the file kinds propose one.
  virtual std::string ProposedDownloadFile() const { return {}; }

protected:
  // ItemName and DefaultTableName := the source file's name without folder
  // and extension.
  void UpdateItemNames();
};
