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
