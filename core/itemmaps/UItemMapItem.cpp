/*
 * Compares two entries one-sidedly: only an empty DestItem on this side matches any other.
 */
#include "UItemMapItem.h"

bool TItemMapItem::Equals(const TItemMapItem& other) const {
  return Include == other.Include && SourceItem == other.SourceItem &&
         (DestItem.empty() || DestItem == other.DestItem);
}
