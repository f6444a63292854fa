/*
 * Owns at most one column subset. The old one is destroyed before its replacement is built, so
 * references from an earlier call end here.
 */
#include "UPartColumnDataReaderAdapter.h"

TPartColumnDataReader& TPartColumnDataReaderAdapter::CreateReader(TDataReader& innerReader,
                                                                  const TStringList& columnIndexes) {
  FPartColumnReader.reset();
  FPartColumnReader = std::make_unique<TPartColumnDataReader>(innerReader, columnIndexes);
  return *FPartColumnReader;
}
