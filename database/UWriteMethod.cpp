/*
 * Converts write methods to their texts and back through one shared table, so both directions
 * agree.
 */
#include "UWriteMethod.h"

namespace {
struct TNamedMethod {
  TWriteMethod Method;
  const char* Text;
};

constexpr TNamedMethod kMethods[] = {
    {TWriteMethod::Loader, "loader"},
    {TWriteMethod::BatchOperate, "batch_operate"},
    {TWriteMethod::ValuesArray, "values_array"},
    {TWriteMethod::SimpleUpsert, "simple_upsert"},
    {TWriteMethod::OneByOne, "one_by_one"},
};
}  // namespace

std::string WriteMethodText(TWriteMethod method) {
  for (const TNamedMethod& m : kMethods)
    if (m.Method == method) return m.Text;
  // A method without a table row gives an empty text.
  return {};
}

// The comparison is exact, including case: "loader" is found, "Loader" gives no value.
std::optional<TWriteMethod> WriteMethodOf(std::string_view text) {
  for (const TNamedMethod& m : kMethods)
    if (text == m.Text) return m.Method;
  return std::nullopt;
}
