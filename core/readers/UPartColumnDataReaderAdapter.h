// Keeps the one column subset that a source options object hands out: each
// CreateReader frees the subset made by the previous call.
#pragma once

#include <memory>

#include "UPartColumnDataReader.h"

class TPartColumnDataReaderAdapter {
public:
  // The returned reader stays the adapter's; the inner reader and the list
  // are not owned.
  TPartColumnDataReader& CreateReader(TDataReader& innerReader, const TStringList& columnIndexes);
  TPartColumnDataReader* PartColumnReader() const { return FPartColumnReader.get(); }

private:
  std::unique_ptr<TPartColumnDataReader> FPartColumnReader;
};
