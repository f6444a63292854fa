// Applies a field-map string to a source and a destination: the included
// entries become the source's column selection and the destination's
// columns, in map order.
#pragma once

#include <string>

class TSourceOptions;
class TDestOptions;

class TFieldsMapStringTranslator {
public:
  // Neither is owned.
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;

  // Empties the source's column selection and the destination's columns,
  // then, for every included entry at position i: selects source column i
  // under the entry's source name and adds a destination column with the
  // entry's name, date format (kept only when the destination's matcher
  // accepts the field) and numeric flag. A malformed map string raises
  // before anything changes.
  void Apply(const std::string& mapString);
};
