/*
 * Keeps load types and their stored texts in one table used for both directions, so a new load
 * type needs its row here to be converted.
 */
#include "ULoadType.h"

#include "UNamedValues.h"
#include "USysUtils.h"

namespace {
constexpr TNamedValue<TLoadType> kLoadTypes[] = {
    {TLoadType::Append, "Append"},
    {TLoadType::Replace, "Replace"},
    {TLoadType::Update, "Update"},
    {TLoadType::Upsert, "Upsert"},
};
}  // namespace

std::string LoadTypeText(TLoadType loadType) { return NamedValueText(kLoadTypes, loadType); }

std::optional<TLoadType> LoadTypeOf(std::string_view text) {
  return NamedValueOf(kLoadTypes, text, [](std::string_view a, std::string_view b) { return SameText(a, b); });
}
