/*
 * Keeps texts in a vector and reads them as name=value pairs on demand, splitting at the first "="
 * each time. Look-ups go through the list from the front with SameName, so the first of several
 * equal names wins. Index access goes through CheckIndex, while Insert has its own test because it
 * also allows the position after the last item.
 */
#include "UStringList.h"

#include <algorithm>

#include "USysUtils.h"

namespace {

std::string_view NameOf(std::string_view s) {
  const size_t p = s.find('=');
  return p == std::string_view::npos ? std::string_view() : s.substr(0, p);
}

}  // namespace

size_t TStringList::CheckIndex(int index) const {
  // The sign is tested before the cast, which would turn -1 into a huge position.
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return static_cast<size_t>(index);
}

bool TStringList::SameName(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? a == b : SameText(a, b);
}

int TStringList::Add(std::string_view s) {
  FItems.emplace_back(s);
  return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other) {
  FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
}

void TStringList::Insert(int index, std::string_view s) {
  if (index < 0 || index > Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  FItems.insert(FItems.begin() + index, std::string(s));
}

void TStringList::Delete(int index) { FItems.erase(FItems.begin() + CheckIndex(index)); }

// Both indexes are checked before the swap, so a bad one leaves the list unchanged.
void TStringList::Exchange(int a, int b) { std::swap(FItems[CheckIndex(a)], FItems[CheckIndex(b)]); }

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameName(FItems[i], s)) return i;
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& item = FItems[i];
    const size_t p = item.find('=');
    // Lines without "=" are passed over, so looking up the empty name finds "=x" but not "abc".
    if (p != std::string::npos && SameName(std::string_view(item).substr(0, p), name)) return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const { return std::string(NameOf((*this)[index])); }

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& item = (*this)[index];
  const size_t p = item.find('=');
  // Later "=" signs belong to the value: "a=b=c" gives "b=c".
  return p == std::string::npos ? std::string() : item.substr(p + 1);
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  // A missing name and an empty value look the same here; IndexOfName tells them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // Built in full before the list changes, so name and value may point into the item being
  // replaced. The name is stored as given: setting "A" to 2 over "a=1" leaves "A=2" when case is
  // ignored.
  std::string item;
  item.reserve(name.size() + 1 + value.size());
  item.append(name).append("=").append(value);
  if (i < 0)
    FItems.push_back(std::move(item));
  else
    FItems[i] = std::move(item);
}

void TStringList::SetValueFromIndex(int index, std::string_view value) {
  // Checks the index even when the value is empty. After Delete this reference is no longer valid,
  // hence the immediate return.
  std::string& item = (*this)[index];
  if (value.empty()) {
    Delete(index);
    return;
  }
  item = std::string(NameOf(item)) + "=" + std::string(value);
}

std::string TStringList::Text() const {
  std::string out;
  // The last item gets a line end too, so a list with one empty item differs from an empty list.
  for (const std::string& s : FItems) out.append(s).append("\r\n");
  return out;
}

void TStringList::SetText(std::string_view text) {
  FItems.clear();
  size_t start = 0;
  // A break at the very end adds no item: "a\n" gives one, "a\n\nb" gives three with an empty one
  // in the middle.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      FItems.emplace_back(text.substr(start));
      break;
    }
    FItems.emplace_back(text.substr(start, end - start));
    // Takes CR LF as one break; otherwise the LF would add an empty item.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::string TStringList::Join(std::string_view sep) const {
  std::string out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) out.append(sep);
    out.append(FItems[i]);
  }
  return out;
}

void TStringList::SetDelimitedText(std::string_view text, char sep) {
  FItems.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    // Unlike SetText, a separator at the end does add an empty item: "a," gives "a" and "", and
    // "a,,b" gives three items.
    if (end == std::string_view::npos) {
      FItems.emplace_back(text.substr(start));
      return;
    }
    FItems.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Ignoring case, "b", "B", "a" becomes "a", "b", "B": items that compare equal keep their order.
void TStringList::Sort() {
  if (FCaseSensitive)
    std::stable_sort(FItems.begin(), FItems.end());
  else
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}
