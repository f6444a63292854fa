/*
 * Fetches the AM/PM words and month abbreviations of a locale and swaps them in date text for
 * English words or month numbers. The words are copied into the translator when it is built, so
 * later edits never go back to the locale. The forms that return text copy their input and run the
 * in-place form on the copy, which keeps both with one set of rules.
 */
#include "UDateLocaleTranslator.h"

#include <langinfo.h>
#include <locale.h>

#include "USysUtils.h"

namespace {

const std::array<std::string, 12> KEnglishMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                    "jul", "aug", "sep", "oct", "nov", "dec"};

// Replaces the first occurrence of from in s; an empty from is never found.
void ReplaceFirstIn(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  const size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

bool ContainsText(std::string_view s, std::string_view what) {
  return !what.empty() && s.find(what) != std::string_view::npos;
}

void LowerAsciiIn(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

TDateLocaleFacts TDateLocaleFacts::Read(const char* localeName) {
  TDateLocaleFacts facts;
  // A separate locale object is opened, so the process-wide locale stays as it is. A null name is
  // read as "", the locale of the environment.
  locale_t loc = newlocale(LC_TIME_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
  if (!loc) return facts;
  auto text = [loc](nl_item item) {
    const char* s = nl_langinfo_l(item, loc);
    // The text is copied because the pointer belongs to the locale object, which is freed before
    // the facts are returned.
    return std::string(s ? s : "");
  };
  // An empty designator does replace the English default here, unlike an empty month name below. A
  // locale without AM/PM words therefore gives two empty texts, which the searches never find.
  facts.AmDesignator = text(AM_STR);
  facts.PmDesignator = text(PM_STR);
  static const nl_item KAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (size_t i = 0; i < 12; ++i) {
    std::string name = text(KAbMon[i]);
    if (!name.empty()) facts.ShortMonthNames[i] = std::move(name);
  }
  freelocale(loc);
  return facts;
}

const TDateLocaleFacts& TDateLocaleFacts::System() {
  static const TDateLocaleFacts facts = Read("");
  return facts;
}

TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(TDateLocaleFacts::System()) {}

TDateLocaleTranslator::TDateLocaleTranslator(const TDateLocaleFacts& facts)
    : FLocalAmPm{facts.AmDesignator, facts.PmDesignator}, FLocalMonths(facts.ShortMonthNames) {}

const std::array<std::string, 12>& TDateLocaleTranslator::EnglishMonthNames() { return KEnglishMonths; }

bool TDateLocaleTranslator::ContainsLocalAmPm(std::string_view value) const {
  return ContainsText(value, FLocalAmPm[0]) || ContainsText(value, FLocalAmPm[1]);
}

void TDateLocaleTranslator::ReplaceLocalAmPmIn(std::string& value) const {
  ReplaceFirstIn(value, FLocalAmPm[0], "AM");
  ReplaceFirstIn(value, FLocalAmPm[1], "PM");
}

std::string TDateLocaleTranslator::ReplaceLocalAmPm(std::string_view value) const {
  std::string s(value);
  ReplaceLocalAmPmIn(s);
  return s;
}

bool TDateLocaleTranslator::ContainsLocalMonthName(std::string_view value) const {
  for (const std::string& m : FLocalMonths)
    if (ContainsText(value, m)) return true;
  return false;
}

void TDateLocaleTranslator::ReplaceLocalMonthNamesIn(std::string& value) const {
  for (size_t i = 0; i < 12; ++i) ReplaceFirstIn(value, FLocalMonths[i], KEnglishMonths[i]);
}

std::string TDateLocaleTranslator::ReplaceLocalMonthNames(std::string_view value) const {
  std::string s(value);
  ReplaceLocalMonthNamesIn(s);
  return s;
}

void TDateLocaleTranslator::MonthNamesToNumbersIn(std::string& value) const {
  // Local names must be replaced before the lower-casing, since a name such as "Mai" would no
  // longer be found as "mai". Lower-casing then lets "JAN" match "jan", but it also changes the
  // rest of the text, so "AM" comes out as "am".
  ReplaceLocalMonthNamesIn(value);
  LowerAsciiIn(value);
  char num[4];
  for (size_t i = 0; i < 12; ++i) {
    const int n = static_cast<int>(i) + 1;
    const size_t len = n < 10 ? 1 : 2;
    // No terminator is written because the length goes along with the buffer: 7 gives "7" with
    // length 1, and 12 gives "12" with length 2. Months below 10 get no leading zero.
    num[0] = n < 10 ? static_cast<char>('0' + n) : '1';
    num[1] = static_cast<char>('0' + n % 10);
    ReplaceFirstIn(value, KEnglishMonths[i], std::string_view(num, len));
  }
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(std::string_view value) const {
  std::string s(value);
  MonthNamesToNumbersIn(s);
  return s;
}
