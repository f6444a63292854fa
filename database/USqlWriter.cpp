#include "USqlWriter.h"

#include "USqlCreator.h"
#include "USysUtils.h"
#include "UTableStruct.h"

namespace {

bool IsWritingEncoding(const std::string& name) {
  for (const char* known : {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"})
    if (name == known) return true;
  return false;
}

}  // namespace

TSqlWriter::TSqlWriter() : FSqlCreator(std::make_unique<TSqlCreator>()) {}

TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  FDestStruct = tableStruct;
  if (tableStruct) FSqlCreator->SetTableStruct(tableStruct);
  TFileWriter::SetTableStruct(tableStruct);
}

void TSqlWriter::SetTableStruct(const TTableStruct* tableStruct) {
  // The creator fills date formats in the structure it is given, so only a
  // structure this writer may change is accepted.
  if (tableStruct && tableStruct != FDestStruct)
    throw Exception("TSqlWriter needs a destination structure it may change.");
  TFileWriter::SetTableStruct(tableStruct);
}

void TSqlWriter::BeforeWork() {
  if (FEncodingName.empty()) FEncodingName = "UTF-8";
  if (!IsWritingEncoding(FEncodingName)) throw Exception("Unknown SQL file encoding \"" + FEncodingName + "\".");
  if (!FDestStruct || FDestStruct->FieldNames.Empty()) throw Exception("FieldNames is not init.");
  // The statement is built before the file is touched, so that a destination
  // the creator refuses leaves an existing file alone.
  FRowTemplate = FSqlCreator->GetSql() + ";\r\n";
  CreateFile();
  if (LowerCase(FDestStruct->LoadType) == "replace") WriteText(FSqlCreator->GetDeleteSql() + ";\r\n");
}

void TSqlWriter::NewRow() { FStatement = FRowTemplate; }

void TSqlWriter::SetValue(int i, std::string_view value) {
  FStatement = FSqlCreator->FillParamValue(FStatement, i, value);
}

void TSqlWriter::Write() { WriteText(FStatement); }

void TSqlWriter::InitBySourceTableStruct(const TTableStruct& source) {
  TFileWriter::InitBySourceTableStruct(source);
  FSqlCreator->AddSourceNumberColumns(source);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& sample) {
  // A structure read from the database keeps the date formats chosen in the
  // field map and only resolves "auto detect", as the database writer does.
  if (FDestStruct && !FDestStruct->FieldTypes.empty())
    FDestStruct->ReadSourceSample(sample);
  else
    FSqlCreator->ReadSourceSampleForToFile(sample);
}
