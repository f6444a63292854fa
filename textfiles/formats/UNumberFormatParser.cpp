/*
 * Recognises how a number text is written and turns it into a plain number text. Classify picks
 * the kind and ToSqlNumber rewrites by it, so both belong on the same text: the rewriting of a
 * kind relies on what Classify has checked. Classifying uses the system separator, rewriting also
 * the configured one, both read at construction. ReadSeparatedNumber stands apart: it needs no
 * parser object, is told the decimal separator and refuses a text that does not fit.
 */
#include "UNumberFormatParser.h"

#include "UDelimiterUtils.h"

#include <cstdint>
#include <utility>

#include "ULogFileUtils.h"
#include "UCharUtils.h"
#include "UTextHooks.h"
#include "USysUtils.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void ReplaceChar(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

// Compacts in place: k never passes the reading position, so no unread character is overwritten.
void RemoveChar(std::string& s, char what) {
  size_t k = 0;
  for (char c : s)
    if (c != what) s[k++] = c;
  s.resize(k);
}

// A "," with a "." somewhere after it: the commas group thousands (1,234.50).
bool CommasGroupThousands(std::string_view s) {
  // Only the order is tested, not the group size: 1,234.50 passes, 1.234,50 does not, since no
  // full stop follows its comma.
  const size_t comma = s.find(',');
  return comma != std::string_view::npos && s.find('.', comma) != std::string_view::npos;
}

// [+-]d{1,3}(Gddd)+ then optionally the decimal separator and digits: the
// group separators G group thousands and nothing else.
bool IsThousandsGrouped(std::string_view s, char group, char decimal) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t lead = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++lead;
  // 1234,567 fails here with a lead of four, and so does a text without a leading digit.
  if (lead < 1 || lead > 3) return false;
  int groups = 0;
  while (i < s.size() && s[i] == group) {
    // A separator needs three digits behind it, so 1,23 fails. In 1,2345 the group passes, but the
    // 5 left over fails the final length check.
    if (i + 4 > s.size() || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2]) || !IsDigit(s[i + 3])) return false;
    i += 4;
    ++groups;
  }
  // Without this, a plain 123 would count as grouped.
  if (groups == 0) return false;
  if (i < s.size() && s[i] == decimal) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return i == s.size();
}

// Digits, an optional fraction, "E" or "e", an optional sign and digits.
bool IsScientific(std::string_view s) {
  size_t i = 0, d = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++d;
  if (d == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  d = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++d;
  return d > 0 && i == s.size();
}

// A trailing minus moves to the front; then the separators become a plain
// number with "." as decimal separator: commas that group thousands go
// (1,234.50), otherwise full stops go and the comma is the decimal one
// (1.234,50); without a comma the text keeps its full stops (12.50).
void NormalizeCommaNumber(std::string& s) {
  // Turns 1.234,50- into -1.234,50, which the steps below make -1234.50.
  if (!s.empty() && s.back() == '-') {
    const size_t minus = s.find('-');
    s = "-" + s.substr(0, minus);
  }
  if (CommasGroupThousands(s)) {
    RemoveChar(s, ',');
  } else if (s.find(',') != std::string::npos) {
    // The full stops must go before the comma becomes one, or the decimal point would be removed
    // with them.
    RemoveChar(s, '.');
    ReplaceChar(s, ',', '.');
  }
}


// Expects only 0-9 and A-F, which IsHex has checked; nothing is checked again here. 1F gives 1 *
// 16 + 15 = 31.
std::string HexToDecimal(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    const int d = IsDigit(c) ? c - '0' : c - 'A' + 10;
    // Tested before the shift, which would otherwise push set bits off the top. Sixteen
    // significant digits fit, a seventeenth throws; leading zeros do not count.
    if (v > (UINT64_MAX >> 4)) throw Exception("'" + std::string(s) + "' is not a valid integer value");
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return std::to_string(v);
}

// The part after the first opening text, without one trailing ")".
std::string Unwrap(std::string_view s, std::string_view opening) {
  // NumberInt(42) gives 42; a text without the opening gives an empty result.
  const size_t p = s.find(opening);
  std::string_view rest = p == std::string_view::npos ? std::string_view() : s.substr(p + opening.size());
  if (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

// One pass from left to right that succeeds only if nothing is left over. With a decimal comma,
// 1.234,5- first loses its minus, then drops the full stop after a run of one digit, finds a run
// of three before the comma and ends as -1234.5.
bool TNumberFormatParser::ReadSeparatedNumber(std::string_view s, char decimalSeparator, std::string& out) {
  const char decimal = decimalSeparator == ',' ? ',' : '.';
  const char group = decimal == ',' ? '.' : ',';
  out.clear();
  size_t i = 0;
  bool negative = false;
  // A minus right after the e belongs to an exponent, so 5e- is not taken for a negative number
  // and fails below for want of exponent digits.
  if (!s.empty() && s.back() == '-' && (s.size() < 2 || (s[s.size() - 2] != 'e' && s[s.size() - 2] != 'E'))) {
    negative = true;
    s.remove_suffix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return false;
  } else if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    ++i;
  }
  if (negative) out += '-';
  // digits counts the whole part and the fraction together, so .5 and 5. both pass but a lone
  // separator fails; run counts the digits since the last group separator.
  size_t digits = 0, run = 0;
  bool grouped = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      out += c;
      ++digits;
      ++run;
    } else if (c == group) {
      // Groups of exactly three digits after a first run of one to three.
      if (run == 0 || run > 3 || (grouped && run != 3)) return false;
      grouped = true;
      run = 0;
    } else {
      break;
    }
  }
  // No separator follows the last group, so the loop has not checked its length: 1,23 is refused
  // here.
  if (grouped && run != 3) return false;
  if (i < s.size() && s[i] == decimal) {
    out += '.';
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) out += s[i];
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) out += s[i++];
    size_t e = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++e) out += s[i];
    if (e == 0) return false;
  }
  return i == s.size();
}

const char* NumberFormatName(TNumberFormat kind) {
  switch (kind) {
    case TNumberFormat::nfUndefined: return "nfUndefined";
    case TNumberFormat::nfNethedland: return "nfNethedland";
    case TNumberFormat::nfBoolean: return "nfBoolean";
    case TNumberFormat::nfHex: return "nfHex";
    case TNumberFormat::nfDollar: return "nfDollar";
    case TNumberFormat::nfNumberInt: return "nfNumberInt";
    case TNumberFormat::nfNumberLong: return "nfNumberLong";
    case TNumberFormat::nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

// The hook is asked once, here; setting it later does not reach a parser that already exists.
TNumberFormatParser::TNumberFormatParser() : FSystemSeparator(GetDecimalSeparator()) {
  const auto& setting = TextHooks().DecimalSeparator;
  FConfiguredSeparator = setting ? setting(FSystemSeparator) : FSystemSeparator;
}

TNumberFormatParser::TNumberFormatParser(char systemSeparator, char configuredSeparator)
    : FSystemSeparator(systemSeparator), FConfiguredSeparator(configuredSeparator) {}

bool TNumberFormatParser::IsCommaNumber(std::string_view text) const {
  if (!text.empty() && text.back() == '-') return true;
  // A dollar amount groups thousands with commas; so does a comma followed
  // later by a full stop.
  if (IsDollar(text) || CommasGroupThousands(text)) return false;
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma + 1 >= text.size()) return false;
  const std::string_view after = text.substr(comma + 1);
  // Three digits after a single comma may be a fraction or a group. 0,123 can only be a fraction;
  // 1,234 counts as one only under a system comma, otherwise ToSqlNumber reads it as 1234.
  if (after.size() == 3) return text.substr(0, comma) == "0" || FSystemSeparator == ',';
  return after.find(',') == std::string_view::npos;
}

bool TNumberFormatParser::IsBoolean(std::string_view text) {
  const std::string s = LowerCase(TrimView(text));
  return s == "true" || s == "false" || s == "y" || s == "n" || s == "yes" || s == "no" ||
         s == "\xE6\x98\xAF" /* U+662F */ || s == "\xE5\x90\xA6" /* U+5426 */;
}

bool TNumberFormatParser::IsHex(std::string_view text) {
  // 1E5 also consists of hexadecimal digits but is read as a power of ten; 1E lacks exponent
  // digits and stays hexadecimal.
  if (text.empty() || IsScientific(text)) return false;
  bool letter = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'F')
      letter = true;
    else if (!IsDigit(c))
      return false;
  }
  return letter;
}

bool TNumberFormatParser::IsDollar(std::string_view text) {
  const std::string_view s = TrimView(text);
  return StartsWith(s, "$") || StartsWith(s, "US$");
}

// The first match wins and nfUndefined is never returned: 12,5 is nfNethedland, 1F is nfHex, 1E5
// is nfNormal.
TNumberFormat TNumberFormatParser::Classify(std::string_view text) const {
  const std::string_view s = TrimView(text);
  if (IsCommaNumber(s)) return TNumberFormat::nfNethedland;
  if (IsBoolean(s)) return TNumberFormat::nfBoolean;
  if (IsHex(s)) return TNumberFormat::nfHex;
  if (IsDollar(s)) return TNumberFormat::nfDollar;
  if (StartsWith(s, "NumberInt")) return TNumberFormat::nfNumberInt;
  if (StartsWith(s, "NumberLong")) return TNumberFormat::nfNumberLong;
  return TNumberFormat::nfNormal;
}

std::string TNumberFormatParser::ToSqlNumber(std::string_view value, TNumberFormat kind,
                                             std::string_view mode) const {
  std::string out;
  ToSqlNumber(value, kind, mode, out);
  return out;
}

void TNumberFormatParser::ToSqlNumber(std::string_view value, TNumberFormat kind, std::string_view mode,
                                      std::string& out) const {
  const bool db = mode == "DB";
  out.assign(TrimView(value));
  // A plain number with "." as decimal separator, in the system's form for
  // the "DB" mode.
  auto toSystem = [&] {
    if (!db || FSystemSeparator == '.') return;
    // A comma left in the text could not be told from the new decimal comma.
    RemoveChar(out, ',');
    ReplaceChar(out, '.', FSystemSeparator);
  };
  switch (kind) {
    case TNumberFormat::nfNethedland:
      NormalizeCommaNumber(out);
      toSystem();
      break;
    case TNumberFormat::nfBoolean: {
      const std::string s = LowerCase(out);
      out = (s == "true" || s == "y" || s == "yes" || s == "\xE6\x98\xAF") ? "1" : "0";
      break;
    }
    case TNumberFormat::nfHex:
      out = HexToDecimal(out);
      break;
    case TNumberFormat::nfDollar: {
      const size_t p = out.find('$');
      // Skips the US of US$ as well: US$1,234.50 becomes 1,234.50, then 1234.50.
      out = p == std::string::npos ? out : out.substr(p + 1);
      RemoveChar(out, ',');  // thousands groups of a dollar amount
      toSystem();
      break;
    }
    case TNumberFormat::nfNumberInt:
      out = Unwrap(out, "NumberInt(");
      break;
    case TNumberFormat::nfNumberLong:
      out = Unwrap(out, "NumberLong(");
      break;
    case TNumberFormat::nfUndefined:
    case TNumberFormat::nfNormal:
      // Commas go only where they group thousands; any other comma stays,
      // and the text is no plain number.
      if (IsThousandsGrouped(out, ',', '.')) {
        // 1,234.5 becomes 1234.5, or 1234,5 in the DB mode under a system comma.
        RemoveChar(out, ',');
        toSystem();
      } else if (db && FSystemSeparator == ',') {
        ReplaceChar(out, '.', ',');
      } else if (FConfiguredSeparator == ',') {
        // Full stops go only where they group: 1.234,5 becomes 1234.5, while 1234.5 keeps its
        // decimal point.
        if (IsThousandsGrouped(out, '.', ',')) RemoveChar(out, '.');
        ReplaceChar(out, ',', '.');
        toSystem();
      } else if (out.find(',') == std::string::npos) {
        toSystem();
      }
      break;
  }
  // The content of NumberLong("42") still has its quotes at this point; trimming comes last to
  // catch blanks inside them.
  UnquoteInPlace(out, '\'');
  UnquoteInPlace(out, '"');
  out = Trim(out);
}
