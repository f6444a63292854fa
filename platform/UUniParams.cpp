/*
 * Keeps a statement's parameters as individually owned heap objects, so that a parameter whose
 * name survives Rebuild keeps its address as well as its values, and pointers to it held elsewhere
 * stay valid.
 */
#include "UUniParams.h"

#include "USysUtils.h"

TUniParam& TUniParams::operator[](int index) {
  if (index < 0 || index >= Count()) throw Exception("Parameter index " + IntToStr(index) + " out of range");
  return *FItems[static_cast<size_t>(index)];
}

const TUniParam& TUniParams::operator[](int index) const {
  return const_cast<TUniParams&>(*this)[index];
}

TUniParam* TUniParams::FindParam(std::string_view name) const {
  for (const auto& p : FItems)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

TUniParam& TUniParams::ParamByName(std::string_view name) const {
  TUniParam* p = FindParam(name);
  if (!p) throw Exception("Parameter '" + std::string(name) + "' not found");
  return *p;
}

void TUniParams::SetArraySize(int count) {
  // Zero or a negative count becomes 1; the size is kept for parameters that Rebuild creates
  // later.
  FArraySize = count < 1 ? 1 : count;
  for (auto& p : FItems) p->SetValueCount(FArraySize);
}

void TUniParams::Rebuild(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TUniParam>> items;
  for (const std::string& name : names) {
    bool seen = false;
    for (const auto& p : items)
      if (SameText(p->Name(), name)) seen = true;
    if (seen) continue;
    std::unique_ptr<TUniParam> kept;
    // Taking a match leaves a null in FItems, hence the test of p. Going from a, b to B, c, the
    // object b moves over under its old spelling, c is new, and a dies with the old list.
    for (auto& p : FItems)
      if (p && SameText(p->Name(), name)) kept = std::move(p);
    if (!kept) {
      kept = std::make_unique<TUniParam>(name);
      kept->SetValueCount(FArraySize);
    }
    items.push_back(std::move(kept));
  }
  FItems = std::move(items);
}
