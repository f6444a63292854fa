/*
 * Prepares what a writer needs before output starts. SetFileName must run before ForceFolder,
 * which takes the folder from the expanded name, and column names come from the source or table
 * structure.
 */
#include "UFileWriter.h"

#include "UPaths.h"
#include "UTableStruct.h"
#include "USysUtils.h"
#include "UTimeUtils.h"

void TFileWriter::SetFileName(const std::string& name) {
  FFileName = name;
  FExpandedFileName = name;
  ReplaceDatePlaceholders(FExpandedFileName);
}

void TFileWriter::ForceFolder() {
  const std::string dir = ExtractFileDir(FExpandedFileName);
  if (!dir.empty() && !ForceDirectories(dir))
    throw Exception("Cannot create folder \"" + dir + "\".");
}

void TFileWriter::InitBySourceTableStruct(const TTableStruct& source) {
  FTableName = source.TableName;
  // Output names set earlier win over the source's.
  if (FFieldNames.Empty()) FFieldNames = source.FieldNames;
  FSourceFieldNames = source.FieldNames;
  FFieldTypes.clear();
  for (const std::string& name : source.FieldNames) {
    auto it = source.FieldTypes.find(name);
    // A column without a known type gets no entry.
    if (it != source.FieldTypes.end()) FFieldTypes[name] = it->second;
  }
}

void TFileWriter::SetTableStruct(const TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  if (tableStruct) FFieldNames = tableStruct->FieldNames;
}
