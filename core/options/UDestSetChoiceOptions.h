// The model that chooses the destinations of an N-to-N session. Only a
// factory with N-to-N support supplies one.
#pragma once

#include <string>

#include "UDataConvertModel.h"
#include "UDestSetOptions.h"

class TDestSetChoiceOptions : public TDataConvertModel {
public:
  // Points dest at the destination item of items.
  virtual void SelectItem(TDestOptions& dest, const TReferableItems& items) = 0;
  virtual std::string GetDestName() const = 0;
};
