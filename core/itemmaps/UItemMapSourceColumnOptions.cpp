/*
 * Rebuilds the entries in the order of names, duplicates included; the old entries are freed.
 */
#include "UItemMapSourceColumnOptions.h"

void FillItemMapItems(TItemMapItems& items, const TStringList& names) {
  items.clear();
  for (const std::string& name : names) {
    auto item = std::make_unique<TItemMapItem>();
    item->Include = true;
    item->SourceItem = name;
    items.push_back(std::move(item));
  }
}
