// Local date words (AM/PM designators, month abbreviations) and their English
// forms, as database string-to-date functions expect them.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The date words of one locale. Read once from the user's locale at program
// start (System), or built by hand in tests.
struct TDateLocaleFacts {
  std::string AmDesignator = "AM";
  std::string PmDesignator = "PM";
  std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

  // The words of a named locale through newlocale/nl_langinfo_l ("" is the
  // user's locale from the environment). A locale that cannot be opened gives
  // the English words.
  static TDateLocaleFacts Read(const char* localeName);
  // The user's locale, read on first use and kept for the rest of the run.
  static const TDateLocaleFacts& System();
};

class TDateLocaleTranslator {
public:
  // Uses the user's locale.
  TDateLocaleTranslator();
  explicit TDateLocaleTranslator(const TDateLocaleFacts& facts);

  // All searches are case-sensitive; each replacement changes only the first
  // occurrence. An empty local designator or month name is never found.
  bool ContainsLocalAmPm(std::string_view value) const;
  std::string ReplaceLocalAmPm(std::string_view value) const;
  bool ContainsLocalMonthName(std::string_view value) const;
  std::string ReplaceLocalMonthNames(std::string_view value) const;
  // Local month names to English, then the text lower-cased and the first
  // English abbreviation of every month replaced by its number (1..12).
  std::string MonthNamesToNumbers(std::string_view value) const;

  // In-place forms of the above for the conversion path (no new text).
  void ReplaceLocalAmPmIn(std::string& value) const;
  void ReplaceLocalMonthNamesIn(std::string& value) const;
  void MonthNamesToNumbersIn(std::string& value) const;

  const std::string& LocalAm() const { return FLocalAmPm[0]; }
  const std::string& LocalPm() const { return FLocalAmPm[1]; }
  const std::array<std::string, 12>& LocalMonthNames() const { return FLocalMonths; }
  static const std::array<std::string, 12>& EnglishMonthNames();

private:
  std::array<std::string, 2> FLocalAmPm;
  std::array<std::string, 12> FLocalMonths;
};
