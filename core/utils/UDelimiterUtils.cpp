#include "UDelimiterUtils.h"

char DelimiterFromText(const std::string& text) {
  if (text == "TAB") return '\t';
  if (text == "WHITESPACE") return ' ';
  return text.empty() ? '\0' : text[0];
}

std::string DelimiterToText(char c) {
  if (c == '\t') return "TAB";
  if (c == ' ') return "WHITESPACE";
  return std::string(1, c);
}

char QuoteFromText(const std::string& text) { return text.empty() ? '\0' : text[0]; }

void UnquoteInPlace(std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return;
  size_t out = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        s[out++] = quote;
        ++i;
        continue;
      }
      break;
    }
    s[out++] = s[i];
  }
  s.resize(out);
}
