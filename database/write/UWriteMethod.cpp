/*
 * Converts write methods to their text names and back; both directions read the same table, so a
 * method is convertible only if it has an entry there.
 */
#include "UWriteMethod.h"

#include "UNamedValues.h"

namespace {
constexpr TNamedValue<TWriteMethod> kMethods[] = {
    {TWriteMethod::Loader, "loader"},
    {TWriteMethod::BatchOperate, "batch_operate"},
    {TWriteMethod::ValuesArray, "values_array"},
    {TWriteMethod::SimpleUpsert, "simple_upsert"},
    {TWriteMethod::OneByOne, "one_by_one"},
};
}  // namespace

std::string WriteMethodText(TWriteMethod method) { return NamedValueText(kMethods, method); }

std::optional<TWriteMethod> WriteMethodOf(std::string_view text) { return NamedValueOf(kMethods, text); }
