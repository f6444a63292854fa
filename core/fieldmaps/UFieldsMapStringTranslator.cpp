#include "UFieldsMapStringTranslator.h"

#include "UDestOptions.h"
#include "UFieldsMapItemInfo.h"
#include "USourceOptions.h"

void TFieldsMapStringTranslator::Apply(const std::string& mapString) {
  const TFieldsMapItemInfos items = ParseFieldsMapItems(mapString);
  SourceOptions->ClearColumns();
  DestOptions->ClearDestItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const TFieldsMapItemInfo& item = items[i];
    if (!item.Include) continue;
    SourceOptions->AddSelectedColumn(static_cast<int>(i), item.SourceField);
    TDestItemInfo dest;
    dest.Name = item.DestField;
    dest.DateFormat = item.DateFormat;
    dest.IsNumeric = item.IsNumeric;
    DestOptions->AddDestItem(dest);
  }
}
