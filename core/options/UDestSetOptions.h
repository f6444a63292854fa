// The destination side of a session: one destination, or a set of
// destinations that the items of an N-to-N session are written to.
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "UDestOptions.h"

class TConvertSessionObjectFactory;

// The destination item an N-to-N item writes to, and the source's default
// table name.
struct TReferableItems {
  std::string DestItem;
  std::string DefaultTableName;
};

class TDestSetOptions : public TDataConvertModel {
public:
  // destType is the factory's key ("Table"); the current destination is made
  // by the factory at once.
  TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType);
  ~TDestSetOptions() override;

  const std::string DestType;
  TDestOptions& CurrentDest() const { return *FCurrentDest; }

  virtual void SelectItem(const TReferableItems& items) = 0;
  virtual std::string GetDestName() const = 0;

private:
  std::unique_ptr<TDestOptions> FCurrentDest;
};
