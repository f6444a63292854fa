// One side (source or destination) of an N-to-N item map: it keeps and
// stores its half of the shared entries. Only a factory with N-to-N support
// supplies the sides.
//
// The item-map page also asks the sides for what it shows: the source side
// derives a destination name from a source item and learns whether every
// source item was chosen; the destination side lists the existing
// destination items, finds the existing item a derived name stands for, and
// keeps each source item's field-map string. The defaults below keep the
// field maps and the flag in memory and know no destination items; a side
// that stores them in the session overrides what it needs.
#pragma once

#include <map>
#include <string>

#include "UDataConvertModel.h"
#include "UItemMapItem.h"
#include "UStringList.h"

class TSourceSetOptions;
class TDestSetOptions;

class TItemMapSide : public TDataConvertModel {
public:
  // The entries shared with the map (not owned).
  void SetItems(TItemMapItems* items) { FItems = items; }
  TItemMapItems* Items() const { return FItems; }

  // The destination name of the entry at position. [its DestItem]
  virtual std::string GetDestItem(int position) const;
  // A destination name as the destination accepts it. [name]
  virtual std::string NormaliseDestName(const std::string& name) const { return name; }
  virtual void SetSourceSet(TSourceSetOptions* set) {}
  virtual void SetDestSet(TDestSetOptions* set) {}
  // Runs after each item. [nothing]
  virtual void AfterConvertOne() {}
  // The source item of the selected entry. [nothing]
  virtual void SetSelectedSourceItem(const std::string& name) {}

  // Source side: the destination name a source item suggests. [the name]
  virtual std::string SuggestDestItem(const std::string& sourceItem) const { return sourceItem; }
  // Source side: whether every source item was chosen. [kept in memory]
  virtual void SetAllItemsIncluded(bool all) { FAllItemsIncluded = all; }
  bool AllItemsIncluded() const { return FAllItemsIncluded; }

  // Destination side: the destination items that exist. [none]
  virtual TStringList GetExistingDestItems() { return {}; }
  // Destination side: the existing item that name stands for. [name]
  virtual std::string FindExistingDestItem(const std::string& name) { return name; }
  // Destination side: the field-map string of a source item ("" when it has
  // none) and a new one for it. [kept in memory, by exact name]
  virtual std::string GetFieldMap(const std::string& sourceItem) const;
  virtual void SetFieldMap(const std::string& sourceItem, const std::string& mapString);

protected:
  TItemMapItems* FItems = nullptr;
  std::map<std::string, std::string> FFieldMaps;
  bool FAllItemsIncluded = true;
};
