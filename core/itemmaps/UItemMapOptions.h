// How the items of a session map from the source set to the destination set.
// The run engine asks it for the number of items and tells it to select item
// i before item i is converted.
#pragma once

#include "UDataConvertModel.h"

class TSourceSetOptions;
class TDestSetOptions;

class TItemMapOptions : public TDataConvertModel {
public:
  // The session's sets (not owned).
  TSourceSetOptions* SourceSet() const { return FSourceSet; }
  TDestSetOptions* DestSet() const { return FDestSet; }

  virtual void SetSourceSet(TSourceSetOptions* set) { FSourceSet = set; }
  virtual void SetDestSet(TDestSetOptions* set) { FDestSet = set; }
  // The source set's item count.
  virtual int GetItemCount() const;
  virtual void SelectItem(int index) = 0;
  virtual void AfterConvertOne() {}

protected:
  TSourceSetOptions* FSourceSet = nullptr;
  TDestSetOptions* FDestSet = nullptr;
};
