/*
 * Converts the scoped field types to names and back; a name's place in the array is its type's
 * value, and names are matched without regard to letter case.
 */
#include "UFieldTypes.h"

#include <iterator>

#include "USysUtils.h"

namespace {
const char* const KNames[] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
    "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
    "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
    "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
    "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
    "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended",
    "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle"};
// Stops the build when a name is missing or extra; two names in swapped places would still pass.
static_assert(std::size(KNames) == static_cast<size_t>(TFieldType::ftSingle) + 1);
}  // namespace

const char* FieldTypeName(TFieldType type) {
  // A negative value becomes a huge index here, so one comparison covers both ends.
  const auto i = static_cast<size_t>(type);
  return i < std::size(KNames) ? KNames[i] : "ftUnknown";
}

// Without a match type keeps its old value.
bool TryFieldTypeFromName(std::string_view name, TFieldType& type) {
  for (size_t i = 0; i < std::size(KNames); ++i) {
    if (SameText(name, KNames[i])) {
      type = static_cast<TFieldType>(i);
      return true;
    }
  }
  return false;
}
