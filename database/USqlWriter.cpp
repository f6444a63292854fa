#include "USqlWriter.h"

#include "ULoadType.h"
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
  FTemplate = FSqlCreator->MakeTemplate(FSqlCreator->GetSql() + ";\r\n");
  const size_t n = static_cast<size_t>(FDestStruct->FieldNames.Count());
  FLiterals.assign(n, std::string());
  FNulls.assign(n, 0);
  CreateFile();
  // As in the database: the table is emptied right before the first row,
  // or at the end of a source without records.
  FDeletePending = LoadTypeOf(FDestStruct->LoadType) == TLoadType::Replace;
}

void TSqlWriter::WriteDelete() {
  FDeletePending = false;
  WriteText(FSqlCreator->GetDeleteSql() + ";\r\n");
}

void TSqlWriter::EndEmptySource() {
  if (FDeletePending) WriteDelete();
}

void TSqlWriter::NewRow() {
  // A column the row gives no value is null, as in the database writer.
  for (size_t i = 0; i < FLiterals.size(); ++i) {
    FLiterals[i].assign("null");
    FNulls[i] = 1;
  }
}

void TSqlWriter::SetValue(int i, std::string_view value) {
  if (i < 0 || static_cast<size_t>(i) >= FLiterals.size()) throw Exception("TSqlWriter.SetValue: no column " + IntToStr(i));
  const TColumnValue v = FSqlCreator->Converter().Convert(i, value);
  if (v.Kind == TColumnValueKind::Reject)
    throw Exception("Column " + FDestStruct->FieldNames[i] + ": " + std::string(v.Text));
  std::string& literal = FLiterals[static_cast<size_t>(i)];
  literal.clear();
  FSqlCreator->AppendLiteral(literal, i, v);
  FNulls[static_cast<size_t>(i)] = v.Kind == TColumnValueKind::Null;
}

void TSqlWriter::Write() {
  if (FDeletePending) WriteDelete();
  FStatement.assign(FTemplate.Texts[0]);
  for (size_t k = 0; k < FTemplate.Slots.size(); ++k) {
    const TStatementTemplate::TSlot& slot = FTemplate.Slots[k];
    const size_t c = static_cast<size_t>(slot.Column);
    if (FNulls[c]) {
      FStatement += FLiterals[c];  // null stands for the whole expression
    } else {
      FStatement += slot.Prefix;
      FStatement += FLiterals[c];
      FStatement += slot.Suffix;
    }
    FStatement += FTemplate.Texts[k + 1];
  }
  WriteText(FStatement);
}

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
