// The source side of a session: one source, or a chosen set of sources read
// one after the other through the same source options object.
#pragma once

#include <memory>
#include <string>

#include "UDataConvertModel.h"
#include "USourceOptions.h"
#include "UStringList.h"

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
  // sourceType is the factory's key ("Txt"); the current source is made by
  // the factory at once.
  TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType);
  ~TSourceSetOptions() override;

  const std::string SourceType;
  TSourceOptions& CurrentSource() const { return *FCurrentSource; }

  // Runs after the last item with the items converted without errors. [nothing]
  virtual void AfterConvertAll(const TStringList& succeededItems) {}
  virtual void SelectItem(int index) = 0;
  virtual int GetItemCount() const = 0;
  virtual std::string GetSourceName() const = 0;

private:
  std::unique_ptr<TSourceOptions> FCurrentSource;
};
