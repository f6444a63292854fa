/*
 * Flags the item's place in the run on the destination, then selects it in the source.
 */
#include "UNTo1ItemMapOptions.h"

#include "UDestSetOptions.h"
#include "USourceSetOptions.h"

void TNTo1ItemMapOptions::SelectItem(int index) {
  TDestOptions& dest = FDestSet->CurrentDest();
  dest.IsNTo1 = true;
  dest.IsFirstItem = index == 0;
  // With three items, index 2 is the last.
  dest.IsLastItem = index + 1 == GetItemCount();
  FSourceSet->SelectItem(index);
}
