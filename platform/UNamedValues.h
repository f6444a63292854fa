// A table of an enumeration's values and their texts, and the two lookups
// over it: the text of a value, and the value of a text. A kind whose text is
// stored in files, logged or shown keeps that text in one such table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

template <class TValue>
struct TNamedValue {
  TValue Value;
  const char* Text;
};

// The text of value; empty when the table lacks it.
template <class TValue, std::size_t N>
std::string NamedValueText(const TNamedValue<TValue> (&table)[N], TValue value) {
  for (const TNamedValue<TValue>& v : table)
    if (v.Value == value) return v.Text;
  return {};
}

// The value whose text matches text (exactly, or as same(text, entry) says);
// none for any other text.
template <class TValue, std::size_t N, class TSame>
std::optional<TValue> NamedValueOf(const TNamedValue<TValue> (&table)[N], std::string_view text, TSame same) {
  for (const TNamedValue<TValue>& v : table)
    if (same(text, std::string_view(v.Text))) return v.Value;
  return std::nullopt;
}

template <class TValue, std::size_t N>
std::optional<TValue> NamedValueOf(const TNamedValue<TValue> (&table)[N], std::string_view text) {
  return NamedValueOf(table, text, [](std::string_view a, std::string_view b) { return a == b; });
}
