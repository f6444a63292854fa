// What every file writer shares: the file name with date placeholders, the
// encoding name, the output column names and the source columns' names.
#pragma once

#include <string>
#include <unordered_map>

#include "UDataWriter.h"
#include "UFieldTypes.h"
#include "UStringList.h"

class TFileWriter : public TDataWriter {
public:
  const TStringList& GetFieldNames() override { return FFieldNames; }
  // "To File: " + the expanded file name.
  std::string GetDescription() override { return "To File: " + FExpandedFileName; }

  // Table name, source column names and their field types from the source
  // structure; the output names too while none are set.
  void InitBySourceTableStruct(const TTableStruct& source) override;
  // Keeps the structure (not owned) and takes its field names.
  virtual void SetTableStruct(const TTableStruct* tableStruct);

  void SetFieldNames(const TStringList& names) { FFieldNames = names; }
  void SetSourceFieldNames(const TStringList& names) { FSourceFieldNames = names; }
  // One of "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian".
  void SetEncoding(const std::string& name) { FEncodingName = name; }
  // Keeps name and fills its date placeholders ("#yyyy#" ...) once, now;
  // every file operation uses the expanded name.
  void SetFileName(const std::string& name);
  // Creates the missing folders of the expanded file name's folder.
  void ForceFolder();

  const std::string& FileName() const { return FFileName; }
  const std::string& ExpandedFileName() const { return FExpandedFileName; }
  const std::string& EncodingName() const { return FEncodingName; }
  const std::string& TableName() const { return FTableName; }
  const TStringList& SourceFieldNames() const { return FSourceFieldNames; }
  const std::unordered_map<std::string, TFieldType>& FieldTypes() const { return FFieldTypes; }
  const TTableStruct* TableStruct() const { return FTableStruct; }

protected:
  std::string FTableName;
  std::string FEncodingName;
  std::string FFileName;
  std::string FExpandedFileName;
  TStringList FFieldNames;
  TStringList FSourceFieldNames;
  std::unordered_map<std::string, TFieldType> FFieldTypes;
  const TTableStruct* FTableStruct = nullptr;
};
