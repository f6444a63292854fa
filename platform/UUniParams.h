// The parameters of one statement, in order of first appearance in its text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UUniParam.h"

// The parameters of one statement, in order of first appearance. Names are
// compared without regard to letter case; a name used twice in the text is
// one parameter.
class TUniParams {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TUniParam& operator[](int index);
  const TUniParam& operator[](int index) const;
  TUniParam* FindParam(std::string_view name) const;
  // Raises "Parameter 'name' not found" when there is none.
  TUniParam& ParamByName(std::string_view name) const;
  // Sets the array size of every parameter.
  void SetArraySize(int count);
  int ArraySize() const { return FArraySize; }

  // Rebuilds the list from the names in text order; parameters whose names
  // remain keep their type, direction and values.
  void Rebuild(const std::vector<std::string>& namesInTextOrder);

private:
  std::vector<std::unique_ptr<TUniParam>> FItems;
  int FArraySize = 1;
};
