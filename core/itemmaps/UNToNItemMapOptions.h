// The item map of a set of sources mapped onto a set of destinations: one
// entry per source item, saying whether it is converted and where to.
#pragma once

#include <memory>

#include "UItemMapItem.h"
#include "UItemMapOptions.h"
#include "UItemMapSide.h"

class TConvertSessionObjectFactory;
class TConvertTypeOptions;

class TNToNItemMapOptions : public TItemMapOptions {
public:
  // The two sides are made by the factory for the source and the
  // destination type; both share Items.
  TNToNItemMapOptions(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& options);
  ~TNToNItemMapOptions() override;

  TItemMapItems Items;
  TItemMapSide& ItemSourceSide() const { return *FItemSourceSide; }
  TItemMapSide& ItemDestSide() const { return *FItemDestSide; }

  // The source side, then the destination side, same section.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Same number of entries, each pair equal, then the destination sides equal.
  bool Equals(const TDataConvertModel& other) const override;
  void SetSourceSet(TSourceSetOptions* set) override;
  void SetDestSet(TDestSetOptions* set) override;
  // The number of included entries.
  int GetItemCount() const override;
  void SelectItem(int index) override;
  void AfterConvertOne() override { FItemDestSide->AfterConvertOne(); }

  // The position in Items of the (index + 1)-th included entry; raises
  // "TNToNItemMapOptions.GetOriginIndex(" + index + ")" beyond them.
  int GetOriginIndex(int index) const;

private:
  std::unique_ptr<TItemMapSide> FItemSourceSide;
  std::unique_ptr<TItemMapSide> FItemDestSide;
};
