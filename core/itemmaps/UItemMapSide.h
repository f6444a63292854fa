// One side (source or destination) of an N-to-N item map: it keeps and
// stores its half of the shared entries. Only a factory with N-to-N support
// supplies the sides.
#pragma once

#include <string>

#include "UDataConvertModel.h"
#include "UItemMapItem.h"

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

protected:
  TItemMapItems* FItems = nullptr;
};
