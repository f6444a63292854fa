/*
 * Converts field types to names and back through one array, in which a name's index is the type's
 * value.
 */
#include "UFieldType.h"

#include <array>

namespace {
// The order must follow the enumeration. One name too many does not compile, but one too few
// leaves a null pointer at the end.
constexpr std::array<const char*, ftSingle + 1> kNames = {
  "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
  "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
  "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
  "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
  "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
  "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended",
  "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle"};
}  // namespace

std::string FieldTypeName(TFieldType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < static_cast<int>(kNames.size()) ? kNames[i] : std::string();
}

TFieldType FieldTypeFromName(std::string_view name) {
  // The index of the match is the type: "ftInteger" stands at 3, the value of ftInteger.
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<TFieldType>(i);
  return ftUnknown;
}
