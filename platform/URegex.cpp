// Compiles a pattern once and searches subjects with it through PCRE2, giving matches as byte
// offsets. The constructor makes the compiled code and one match-data block sized for the
// pattern's groups. Match and IsMatch overwrite that block on each call although they are const,
// so two threads must not use one object at once. MatchText and ReplaceAll work through Match.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "URegex.h"

#include <pcre2.h>

#include "USysUtils.h"

struct TRegex::Impl {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  ~Impl() {
    if (Data) pcre2_match_data_free(Data);
    if (Code) pcre2_code_free(Code);
  }
};

TRegex::TRegex(std::string_view pattern, bool caseless) : FImpl(std::make_unique<Impl>()), FPattern(pattern) {
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  // With PCRE2_MATCH_INVALID_UTF, malformed UTF-8 in a subject just never matches instead of
  // making the whole search fail.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (caseless) options |= PCRE2_CASELESS;
  FImpl->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err,
                              &errOffset, nullptr);
  if (!FImpl->Code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw Exception("Invalid regular expression \"" + FPattern + "\" at " + std::to_string(errOffset) + ": " +
                    reinterpret_cast<char*>(msg));
  }
  pcre2_jit_compile(FImpl->Code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is unavailable
  uint32_t n = 0;
  pcre2_pattern_info(FImpl->Code, PCRE2_INFO_CAPTURECOUNT, &n);
  FGroupCount = static_cast<int>(n);
  FImpl->Data = pcre2_match_data_create_from_pattern(FImpl->Code, nullptr);
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

bool TRegex::Match(std::string_view subject, std::vector<TRegexGroup>& groups, int64_t start) const {
  groups.clear();
  if (start < 0 || static_cast<size_t>(start) > subject.size()) return false;
  int rc = pcre2_match(FImpl->Code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                       static_cast<PCRE2_SIZE>(start), 0, FImpl->Data, nullptr);
  // Negative codes cover both "no match" and errors raised while matching, such as an exceeded
  // match limit.
  if (rc < 0) return false;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FImpl->Data);
  groups.resize(static_cast<size_t>(FGroupCount) + 1);
  for (int i = 0; i <= FGroupCount; ++i) {
    // rc is the highest matched group number plus one. For "(a)|(b)|(c)" on "b" it is 3: group 1
    // is unset, group 3 lies beyond rc, and both keep Start at -1.
    if (i < rc && ov[2 * i] != PCRE2_UNSET) {
      groups[i].Start = static_cast<int64_t>(ov[2 * i]);
      groups[i].Length = static_cast<int64_t>(ov[2 * i + 1] - ov[2 * i]);
    }
  }
  return true;
}

bool TRegex::IsMatch(std::string_view subject) const {
  return pcre2_match(FImpl->Code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                     FImpl->Data, nullptr) >= 0;
}

std::string TRegex::MatchText(std::string_view subject) const {
  std::vector<TRegexGroup> g;
  if (!Match(subject, g)) return std::string();
  return std::string(subject.substr(static_cast<size_t>(g[0].Start), static_cast<size_t>(g[0].Length)));
}

std::string TRegex::ReplaceAll(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::vector<TRegexGroup> g;
  int64_t pos = 0;
  while (pos <= static_cast<int64_t>(subject.size()) && Match(subject, g, pos)) {
    out.append(subject.substr(static_cast<size_t>(pos), static_cast<size_t>(g[0].Start - pos)));
    for (size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      // One digit is read, so "$12" is group 1 followed by "2"; "$0" is the whole match, and a
      // group that is absent or unmatched inserts nothing.
      if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
        int k = replacement[i + 1] - '0';
        if (k <= FGroupCount && g[k].Matched())
          out.append(subject.substr(static_cast<size_t>(g[k].Start), static_cast<size_t>(g[k].Length)));
        ++i;
      } else {
        out += c;
      }
    }
    int64_t next = g[0].Start + g[0].Length;
    // An empty match must still move on, or the loop would find it again forever. "x*" replaced by
    // "-" in "ab" gives "-a-b-".
    if (g[0].Length == 0) {
      if (next < static_cast<int64_t>(subject.size())) out += subject[static_cast<size_t>(next)];
      ++next;
    }
    pos = next;
  }
  if (pos < static_cast<int64_t>(subject.size())) out.append(subject.substr(static_cast<size_t>(pos)));
  return out;
}
