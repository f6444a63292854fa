// Regular expressions over PCRE2 (8-bit, UTF-8, JIT-compiled when available).
// Matching searches for the first match and is case-sensitive unless the
// expression says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TRegexGroup {
  int64_t Start = -1;  // byte offset into the subject, -1 when the group did not take part
  int64_t Length = 0;
  bool Matched() const { return Start >= 0; }
};

class TRegex {
public:
  // Raises Exception with PCRE2's message when the pattern does not compile.
  explicit TRegex(std::string_view pattern, bool caseless = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;
  TRegex(TRegex&&) noexcept;
  TRegex& operator=(TRegex&&) noexcept;

  const std::string& Pattern() const { return FPattern; }
  int GroupCount() const { return FGroupCount; }

  // Searches subject from byte offset start. On a match, groups[0] is the
  // whole match and groups[i] the i-th capture group.
  bool Match(std::string_view subject, std::vector<TRegexGroup>& groups, int64_t start = 0) const;
  bool IsMatch(std::string_view subject) const;
  // Whole match, or empty when there is none.
  std::string MatchText(std::string_view subject) const;
  // Replaces every match; "$1".."$9" in replacement name groups.
  std::string ReplaceAll(std::string_view subject, std::string_view replacement) const;

private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::string FPattern;
  int FGroupCount = 0;
};
