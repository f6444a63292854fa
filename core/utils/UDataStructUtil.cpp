/*
 * Builds numbered names within a length limit and reworks string lists, partly in place and partly
 * into a second list or a single text.
 */
#include "UDataStructUtil.h"

#include <cstdint>
#include <limits>

#include "UStringList.h"
#include "USysUtils.h"
#include "UTextUtils.h"

namespace {
// The counter behind "_" in a cut-off tail: digits only, no sign, no blanks.
bool ReadCounter(std::string_view digits, int64_t& out) {
  // Eighteen digits always fit in 64 bits, even after adding 1. A longer tail counts as no
  // counter, so numbering starts at 1.
  if (digits.empty() || digits.size() > 18) return false;
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Lower-cases one item for LowerCaseStrings.
class TMockObject {
public:
  std::string LowerCaseItem(std::string_view item) const { return LowerCase(item); }
};
}  // namespace

std::string MakeNumberedName(std::string_view name, int maxLength, int suffixLength) {
  const std::string_view head = Utf8Head(name, static_cast<int64_t>(maxLength) - suffixLength);
  int64_t counter = 1;
  // What the head left over. A name short enough to fit whole has no tail and gets counter 1: ABC
  // with (8, 3) gives ABC_01.
  const std::string_view tail = name.substr(head.size());
  int64_t previous = 0;
  if (!tail.empty() && tail.front() == '_' && ReadCounter(tail.substr(1), previous)) counter = previous + 1;
  std::string out(head);
  out += '_';
  out += PadLeft(IntToStr(counter), static_cast<int64_t>(suffixLength) - 1, '0');
  return out;
}

void DequoteStrings(TStringList& list, char quoteChar) {
  for (int i = 0; i < list.Count(); ++i) list[i] = DequoteText(list[i], quoteChar);
}

// Blank lines further up stay; a list of blank lines only ends up empty.
void TrimTrailingEmptyLines(TStringList& list) {
  while (!list.Empty() && Trim(list[list.Count() - 1]).empty()) list.Delete(list.Count() - 1);
}

std::string JoinQuotedNames(const TStringList& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += ',';
    out += '"';
    out += list[i];
    out += '"';
  }
  return out;
}

void LowerCaseStrings(const TStringList& source, TStringList& dest) {
  // Happens before source is read, so source and dest must be different lists.
  dest.Clear();
  const TMockObject mapper;
  for (const std::string& item : source) dest.Add(mapper.LowerCaseItem(item));
}
