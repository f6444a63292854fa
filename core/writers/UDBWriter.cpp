#include "UDBWriter.h"

#include "UStringList.h"
#include "UTableStruct.h"

void TDBWriter::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  TableStructChanged();
}

const TStringList& TDBWriter::GetFieldNames() {
  static const TStringList empty;
  return FTableStruct ? FTableStruct->FieldNames : empty;
}

std::string TDBWriter::GetLoadType() const { return FTableStruct ? FTableStruct->LoadType : std::string(); }

bool TDBWriter::NeedSourceSample() { return FTableStruct && FTableStruct->HasAutoDetectDateFormat(); }

void TDBWriter::ReadSourceSample(const TSampleRows& sample) {
  if (FTableStruct) FTableStruct->ReadSourceSample(sample);
}
