#include "UFieldNameUtils.h"

#include "UCharUtils.h"
#include "USysUtils.h"

bool SameFieldName(std::string_view a, std::string_view b) { return SameText(TrimRightView(a), TrimRightView(b)); }

int IndexOfFieldName(const TStringList& names, std::string_view name) {
  for (int i = 0; i < names.Count(); ++i)
    if (SameFieldName(names[i], name)) return i;
  return -1;
}

int IndexOfFieldPair(const TStringList& pairs, std::string_view name) {
  for (int i = 0; i < pairs.Count(); ++i) {
    const std::string& item = pairs[i];
    const size_t p = item.find('=');
    if (p != std::string::npos && SameFieldName(std::string_view(item).substr(0, p), name)) return i;
  }
  return -1;
}

std::string FieldPairValue(const TStringList& pairs, std::string_view name) {
  const int i = IndexOfFieldPair(pairs, name);
  return i < 0 ? std::string() : pairs.ValueFromIndex(i);
}
