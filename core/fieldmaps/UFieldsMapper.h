// Builds the automatic field map of a source onto a destination and checks a
// field-map string before it is used.
#pragma once

#include <string>

class TSourceOptions;
class TDestOptions;

class TFieldsMapper {
public:
  // Neither is owned; both must be set before BuildAutoMap.
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  // The result of BuildAutoMap.
  std::string MapString;

  // MapString := one entry per source column (all of the source's
  // ColumnNames, in order). A column whose name matches a destination field
  // without regard to letter case is included and mapped to that field in
  // the destination's spelling, with the date format the destination's
  // matcher finds in the source's sample rows. Any other column is excluded
  // with an empty destination, except that a destination which accepts new
  // fields and has none maps every column to its own name. The numeric flag
  // is always off.
  void BuildAutoMap();
  // Empty when the map is usable, else its first problem, in this order:
  //   "please config field #" + n  (the first included entry without
  //                                 destination; entries count from 1)
  //   "please select fields"       (no entry is included)
  //   "Destination field #" + later + " should not same as destination
  //   field #" + earlier + " please change it"  (two included entries with
  //   the same destination; letter case does not tell names apart, as the
  //   database does not)
  // Raises as ParseFieldsMapItems for a malformed string.
  std::string CheckMapString(const std::string& mapString) const;
};
