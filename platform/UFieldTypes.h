// The data-access layer's field types: the type of a column as readers report
// it and as parameters are bound. The order and the names are fixed: the names
// are written to logs and to saved field-type lists.
#pragma once

#include <string>
#include <string_view>

enum class TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
  ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
  ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
  ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
  ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// The enumeration value's name ("ftString").
const char* FieldTypeName(TFieldType type);
// The type of a name (exact letter case not required); false when unknown.
bool TryFieldTypeFromName(std::string_view name, TFieldType& type);
