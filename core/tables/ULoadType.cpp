#include "ULoadType.h"

#include "USysUtils.h"

namespace {
struct TNamedLoadType {
  TLoadType LoadType;
  const char* Text;
};

constexpr TNamedLoadType kLoadTypes[] = {
    {TLoadType::Append, "Append"},
    {TLoadType::Replace, "Replace"},
    {TLoadType::Update, "Update"},
    {TLoadType::Upsert, "Upsert"},
};
}  // namespace

std::string LoadTypeText(TLoadType loadType) {
  for (const TNamedLoadType& t : kLoadTypes)
    if (t.LoadType == loadType) return t.Text;
  return {};
}

std::optional<TLoadType> LoadTypeOf(std::string_view text) {
  for (const TNamedLoadType& t : kLoadTypes)
    if (SameText(text, t.Text)) return t.LoadType;
  return std::nullopt;
}
