#include "UItemMapSide.h"

std::string TItemMapSide::GetDestItem(int position) const {
  if (!FItems || position < 0 || position >= static_cast<int>(FItems->size())) return {};
  return (*FItems)[position]->DestItem;
}
