// The delimiter and the quote between their one-character form and the text
// stored in session files and shown on the open-file page: "TAB" for the
// tabulator, "WHITESPACE" for the blank. NUL stands for "none".
#pragma once

#include <string>

// "TAB" gives TAB, "WHITESPACE" the blank (both exact, letter case counts),
// any other text its first byte, the empty text NUL.
char DelimiterFromText(const std::string& text);
// TAB gives "TAB", the blank "WHITESPACE", any other character itself (NUL
// included, as a one-character text).
std::string DelimiterToText(char c);
// The first byte of the text, NUL for the empty text.
char QuoteFromText(const std::string& text);

// When s begins with quote: the text up to the matching closing quote, with
// doubled quotes reduced to one (anything after the closing quote goes);
// otherwise s unchanged.
void UnquoteInPlace(std::string& s, char quote);
