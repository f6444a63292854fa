// Character classes and trimming over bytes of UTF-8 text, building no text:
// the small helpers every layer's scanners and value readers share.
#pragma once

#include <string_view>

// A blank in the trimming sense: a space or any control character (bytes up
// to 0x20).
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// 0-9, a-f and A-F.
inline bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The text without blanks at its start, at its end, or at either end (views
// into the same text).
inline std::string_view TrimLeftView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
inline std::string_view TrimRightView(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
inline std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }
