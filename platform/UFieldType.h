// Field and parameter data types of the data-access layer, in the order the
// program's option files and debug lines know them (ftString, ftInteger ...).
#pragma once

#include <string>
#include <string_view>

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
  ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
  ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
  ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord,
  ftShortint, ftByte, ftExtended, ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject,
  ftSingle
};

// Whether a parameter carries a value into the statement or out of it.
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// "ftString" for ftString; "" for a value outside the enumeration.
std::string FieldTypeName(TFieldType type);
// The type named name (exact), or ftUnknown.
TFieldType FieldTypeFromName(std::string_view name);
