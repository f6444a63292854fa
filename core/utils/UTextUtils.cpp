#include "UTextUtils.h"

#include <algorithm>

#include "UStringList.h"
#include "USysUtils.h"

namespace {
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

void SplitText(std::string_view text, char separator, TStringList& list) {
  list.Clear();
  const std::string trimmed = Trim(text);
  std::string_view rest = trimmed;
  for (size_t at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
    list.Add(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  list.Add(rest);
}

std::string DequoteText(std::string_view text, char quoteChar) {
  std::string result;
  if (!text.empty() && text.front() == quoteChar) {
    size_t i = 1;
    for (; i < text.size(); ++i) {
      if (text[i] != quoteChar) {
        result += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == quoteChar) {
        result += quoteChar;  // a doubled quote stands for one
        ++i;
      } else {
        break;  // the closing quote: anything behind it is dropped
      }
    }
  } else {
    result.assign(text);
  }
  if (!result.empty() && result.front() == quoteChar && result.back() != quoteChar) result.erase(0, 1);
  if (!result.empty() && result.back() == quoteChar && result.front() != quoteChar) result.pop_back();
  if ((quoteChar == '"' && result == "\"\"") || (quoteChar == '\'' && result == "''")) result.clear();
  return result;
}

int64_t CountOccurrences(std::string_view subText, std::string_view text) {
  if (subText.empty()) return 0;
  int64_t n = 0;
  for (size_t at = text.find(subText); at != std::string_view::npos; at = text.find(subText, at + subText.size()))
    ++n;
  return n;
}

bool ContainsText(std::string_view text, std::string_view subText) {
  return !subText.empty() && text.find(subText) != std::string_view::npos;
}

std::string TextAfter(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  const size_t at = text.find(marker);
  return at == std::string_view::npos ? std::string() : std::string(text.substr(at + marker.size()));
}

std::string TextBefore(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  const size_t at = text.find(marker);
  return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  return TextBefore(TextAfter(text, startMarker), endMarker);
}

std::string PadLeft(std::string_view text, int64_t width, char padChar) {
  const int64_t len = static_cast<int64_t>(text.size());
  if (len >= width) return std::string(text);
  std::string out(static_cast<size_t>(width - len), padChar);
  out.append(text);
  return out;
}

std::string ReplaceLineBreaks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string RightText(std::string_view text, int64_t count) {
  if (count <= 0) return {};
  if (count >= static_cast<int64_t>(text.size())) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<size_t>(count)));
}

std::string DropRight(std::string_view text, int64_t count) {
  if (count <= 0) return std::string(text);
  if (count >= static_cast<int64_t>(text.size())) return {};
  return std::string(text.substr(0, text.size() - static_cast<size_t>(count)));
}

std::string RemoveTrailingChar(std::string_view text, char ch) {
  if (!text.empty() && text.back() == ch) text.remove_suffix(1);
  return std::string(text);
}

std::string_view Utf8Head(std::string_view text, int64_t maxBytes) {
  if (maxBytes <= 0) return {};
  if (maxBytes >= static_cast<int64_t>(text.size())) return text;
  size_t n = static_cast<size_t>(maxBytes);
  // text[n] is the first byte left out: step back while it continues a character.
  while (n > 0 && IsContinuationByte(text[n])) --n;
  return text.substr(0, n);
}

std::string_view Utf8Tail(std::string_view text, int64_t maxBytes) {
  if (maxBytes <= 0) return {};
  if (maxBytes >= static_cast<int64_t>(text.size())) return text;
  size_t from = text.size() - static_cast<size_t>(maxBytes);
  while (from < text.size() && IsContinuationByte(text[from])) ++from;
  return text.substr(from);
}

std::string ShortenMiddle(std::string_view text, int64_t maxLength, int64_t headCount, int64_t tailCount) {
  if (static_cast<int64_t>(text.size()) <= maxLength) return std::string(text);
  std::string out(Utf8Head(text, headCount));
  out.append(ShortenMarker);
  out.append(Utf8Tail(text, tailCount));
  return out;
}

std::string ByteToHex(uint8_t b) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string{digits[b >> 4], digits[b & 0x0F]};
}

std::string TextToHex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string TextToHex(std::string_view bytes) {
  return TextToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

// True for "host", "host:", "host:8080", "[::1]:8080": what may stand between
// the user part and the path.
bool IsHostAndPort(std::string_view text) {
  size_t colon = text.find(':');
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    colon = close + 1 < text.size() ? close + 1 : std::string_view::npos;
    if (colon != std::string_view::npos && text[colon] != ':') return false;
  }
  if (colon == std::string_view::npos) return true;
  for (size_t i = colon + 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

TUrlParts SplitUrl(std::string_view url) {
  TUrlParts parts;
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  parts.Scheme = url.substr(0, start);
  const std::string_view rest = url.substr(start);
  const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  size_t at = authority.rfind('@');  // a password may hold an unescaped "@"
  if (at == std::string_view::npos && authority.find(':') != std::string_view::npos) {
    // "user:pa/ss@host", "user:pa#ss@host", "user:12?34@host": a password
    // holding "/", "?" or "#" unescaped ends the authority early. Where what
    // stands before the first of them is no host and port, or the text
    // behind it holds an "@" before the next "/", "?" or "#", the user part
    // runs on to that "@" (to the last "@" before the host). Only the first
    // is no URL at all; the second may be one ("host:8080/name@x/file"), and
    // is then taken apart this way only to be shown and named safely.
    const size_t next = rest.find('@', authorityEnd);
    if (next != std::string_view::npos) {
      const size_t segmentEnd = std::min(rest.find_first_of("/?#", authorityEnd + 1), rest.size());
      const bool noHost = !IsHostAndPort(authority);
      if (noHost || next < segmentEnd) {
        const size_t hostEnd = std::min(rest.find_first_of("/?#", next + 1), rest.size());
        at = rest.substr(0, hostEnd).rfind('@');
        parts.UserInfoUnescaped = noHost;
      }
    }
  }
  if (at == std::string_view::npos) {
    parts.HostPort = authority;
    parts.Rest = rest.substr(authorityEnd);
    return parts;
  }
  parts.UserInfo = rest.substr(0, at);
  const std::string_view tail = rest.substr(at + 1);
  const size_t hostEnd = std::min(tail.find_first_of("/?#"), tail.size());
  parts.HostPort = tail.substr(0, hostEnd);
  parts.Rest = tail.substr(hostEnd);
  return parts;
}

std::string MaskUrlPassword(std::string_view url) {
  const TUrlParts parts = SplitUrl(url);
  const size_t colon = parts.UserInfo.find(':');
  if (colon == std::string_view::npos) {
    // A user part without a password: nothing to hide, unless it holds
    // characters that only a password beside it could explain.
    if (parts.UserInfo.find_first_of("/?#") == std::string_view::npos) return std::string(url);
    std::string masked(parts.Scheme);
    masked += "***@";
    masked += parts.HostPort;
    masked += parts.Rest;
    return masked;
  }
  std::string masked(parts.Scheme);
  masked += parts.UserInfo.substr(0, colon + 1);
  masked += "***@";
  masked += parts.HostPort;
  masked += parts.Rest;
  return masked;
}
