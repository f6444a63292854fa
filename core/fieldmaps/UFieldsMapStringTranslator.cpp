/*
 * Turns the included entries of a parsed map into parallel source and destination columns,
 * replacing what both held before.
 */
#include "UFieldsMapStringTranslator.h"

#include "UDestOptions.h"
#include "UFieldsMapItemInfo.h"
#include "USourceOptions.h"
#include "USysUtils.h"

void TFieldsMapStringTranslator::Apply(const std::string& mapString) {
  if (!SourceOptions || !DestOptions) throw Exception("The field map has no source or no destination to apply to");
  const TFieldsMapItemInfos items = ParseFieldsMapItems(mapString);
  SourceOptions->ClearColumns();
  DestOptions->ClearDestItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const TFieldsMapItemInfo& item = items[i];
    if (!item.Include) continue;
    // The index counts excluded entries as well: with entries 0 and 2 included, source columns 0
    // and 2 are selected, while the destination gets just two items.
    SourceOptions->AddSelectedColumn(static_cast<int>(i), item.SourceField);
    TDestItemInfo dest;
    dest.Name = item.DestField;
    dest.DateFormat = item.DateFormat;
    dest.IsNumeric = item.IsNumeric;
    DestOptions->AddDestItem(dest);
  }
}
