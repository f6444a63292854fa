// Class-less string helpers: split, dequote, count, text around a marker, pad,
// shorten and hexadecimal text.
//
// Positions and lengths count bytes of the UTF-8 text. Searches compare
// letter case exactly and use the first occurrence.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TStringList;

// Clears list, trims blanks and control characters from both ends of text and
// adds the pieces between separators (pieces themselves are not trimmed). An
// empty text gives one empty item; a trailing separator a last empty item.
void SplitText(std::string_view text, char separator, TStringList& list);

// Removes one level of quoting: a leading quote runs to the next single quote
// (doubled quotes inside become one, text behind the closing quote is
// dropped); an unbalanced leading or trailing quote goes; two quotes alone
// give the empty text.
std::string DequoteText(std::string_view text, char quoteChar);

// Non-overlapping occurrences of subText in text (note the argument order);
// 0 for an empty subText.
int64_t CountOccurrences(std::string_view subText, std::string_view text);

// True when subText occurs in text, letter case significant; never for an
// empty subText.
bool ContainsText(std::string_view text, std::string_view subText);

// The text behind / before the first occurrence of marker; empty when the
// marker is missing or empty.
std::string TextAfter(std::string_view text, std::string_view marker);
std::string TextBefore(std::string_view text, std::string_view marker);
// TextBefore(TextAfter(text, startMarker), endMarker).
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// padChar repeated up to width bytes in front of text; text unchanged when it
// is already that long.
std::string PadLeft(std::string_view text, int64_t width, char padChar);

// Every CR and every LF becomes one blank.
std::string ReplaceLineBreaks(std::string_view text);

// The last count bytes (the whole text when count exceeds its length, empty
// for count <= 0).
std::string RightText(std::string_view text, int64_t count);
// Text without its last count bytes (empty when count >= length).
std::string DropRight(std::string_view text, int64_t count);
// Text without its last character when that is ch; at most one goes.
std::string RemoveTrailingChar(std::string_view text, char ch);

// The marker between head and tail of a shortened text: three blanks, six
// full stops, three blanks.
inline constexpr std::string_view ShortenMarker = "   ......   ";
// Text when it is at most maxLength bytes; otherwise its first headCount and
// last tailCount bytes around ShortenMarker. Head and tail never end or begin
// inside a UTF-8 character (they lose the partial character instead).
std::string ShortenMiddle(std::string_view text, int64_t maxLength, int64_t headCount, int64_t tailCount);

// Two upper-case hexadecimal digits, high nibble first.
std::string ByteToHex(uint8_t b);
// ByteToHex of every byte, no separators.
std::string TextToHex(std::span<const uint8_t> bytes);
std::string TextToHex(std::string_view bytes);

// The longest prefix of text of at most maxBytes bytes that does not end
// inside a UTF-8 character.
std::string_view Utf8Head(std::string_view text, int64_t maxBytes);
// The longest suffix of text of at most maxBytes bytes that does not begin
// inside a UTF-8 character.
std::string_view Utf8Tail(std::string_view text, int64_t maxBytes);

// A URL cut into the parts that may be shown or used apart: Scheme (with
// "://"; empty without one), UserInfo (before the "@"; empty without one),
// HostPort, and Rest (path, query and fragment). The user part ends at the
// last "@" of the authority; a password holding "/", "?" or "#" unescaped is
// still found, so that it is never taken for a host, a path or a file name.
// UserInfoUnescaped: such a password leaves no host and port before its
// "/", "?" or "#", so the text is no URL an HTTP library can take.
struct TUrlParts {
  std::string_view Scheme;
  std::string_view UserInfo;
  std::string_view HostPort;
  std::string_view Rest;
  bool UserInfoUnescaped = false;
};
TUrlParts SplitUrl(std::string_view url);

// url as every log line, message and error report shows it: a password in
// its user part is replaced by "***" ("http://user:***@host/..."), whatever
// it holds; a URL without one comes back as it is.
std::string MaskUrlPassword(std::string_view url);
