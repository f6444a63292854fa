/*
 * Copies column settings into TableStruct only; a writer does not get them until
 * ApplyStructToWriter runs.
 */
#include "UFileDestTarget.h"

void TFileDestTarget::SetStructLists(const TStringList& fieldNames, const TStringList& dateFormats,
                                     const TStringList& nullIfs, const TStringList& numericFields) {
  TableStruct.FieldNames = fieldNames;
  TableStruct.DateFormats = dateFormats;
  TableStruct.NullIfs = nullIfs;
  TableStruct.NumberFields = numericFields;
}

void TFileDestTarget::SetFieldNames(const TStringList& fieldNames) { TableStruct.FieldNames = fieldNames; }

std::unique_ptr<TFileDateFormatMatcher> TFileDestTarget::CreateDateFormatMatcher() {
  // The matcher points at TableStruct itself, so it uses the structure's current parser.
  return std::make_unique<TFileDateFormatMatcher>(TableStruct);
}
