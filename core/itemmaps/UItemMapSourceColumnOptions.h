// Filling an item map's entries from a list of source item names.
#pragma once

#include "UItemMapItem.h"
#include "UStringList.h"

// Empties items and adds, for every name, an included entry with that source
// item and an empty destination.
void FillItemMapItems(TItemMapItems& items, const TStringList& names);
