/*
 * Reads destination names from the shared entries and keeps field maps in memory.
 */
#include "UItemMapSide.h"

std::string TItemMapSide::GetDestItem(int position) const {
  // No entries or a position outside them gives an empty name.
  if (!FItems || position < 0 || position >= static_cast<int>(FItems->size())) return {};
  return (*FItems)[position]->DestItem;
}

std::string TItemMapSide::GetFieldMap(const std::string& sourceItem) const {
  // find adds no entry for an unknown name.
  const auto it = FFieldMaps.find(sourceItem);
  return it == FFieldMaps.end() ? std::string() : it->second;
}

void TItemMapSide::SetFieldMap(const std::string& sourceItem, const std::string& mapString) {
  FFieldMaps[sourceItem] = mapString;
}
