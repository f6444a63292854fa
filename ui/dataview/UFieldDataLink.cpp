/*
 * Passes reads and edits of one named field to the data set's current record. The field is looked
 * up by name at each use, so no index is kept that reopening could make stale.
 */
#include "UFieldDataLink.h"

void TFieldDataLink::SetDataSource(TQueryDataSet* dataSet) {
  FDataSet = dataSet;
  FModified = false;
}

bool TFieldDataLink::ReadOnly() const { return FReadOnly || !FDataSet || !FDataSet->CanModify(); }

int TFieldDataLink::FieldIndex() const {
  if (!FDataSet || !FDataSet->Active() || FFieldName.empty()) return -1;
  return FDataSet->FieldIndex(FFieldName);
}

const TUniFieldDesc& TFieldDataLink::Field() const { return FDataSet->Field(FieldIndex()); }

TCellValue TFieldDataLink::Value() const {
  const int i = FieldIndex();
  if (i < 0 || FDataSet->RecNo() < 0) return std::nullopt;
  return FDataSet->CellValue(FDataSet->RecNo(), i);
}

bool TFieldDataLink::Edit() {
  if (ReadOnly() || FieldIndex() < 0) return false;
  FDataSet->Edit();
  return true;
}

// Enters edit mode itself and drops the value when that is refused. The caller sets the modified
// flag with SetModified.
void TFieldDataLink::SetValue(TCellValue value) {
  if (!Edit()) return;
  FDataSet->SetFieldValue(FieldIndex(), std::move(value));
}

// If the data set's Post throws, the flag stays set and the change still counts as unsaved.
void TFieldDataLink::Post() {
  if (FDataSet) FDataSet->Post();
  FModified = false;
}

void TFieldDataLink::Cancel() {
  if (FDataSet) FDataSet->Cancel();
  FModified = false;
}
