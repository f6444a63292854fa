// One entry of an N-to-N item map: whether the source item is converted and
// to which destination item.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TItemMapItem {
public:
  bool Include = false;
  std::string SourceItem;
  std::string DestItem;

  // Include and SourceItem are equal, and this DestItem is empty or equal
  // to the other's.
  bool Equals(const TItemMapItem& other) const;
};

using TItemMapItems = std::vector<std::unique_ptr<TItemMapItem>>;
