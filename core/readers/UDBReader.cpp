#include "UDBReader.h"

#include <string_view>

#include "ULogFileUtils.h"
#include "USysUtils.h"

namespace {

// Position of the byte that starts UTF-8 character number n (n counted from 0),
// or the text's size when it has fewer characters.
size_t CharOffset(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == 0) return i;
      --n;
    }
  return s.size();
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The text when it has at most maxLength characters; otherwise its first head
// and last tail characters around "   ......   ". Counts characters, not bytes,
// so a multi-byte character is never cut.
std::string ShortenQueryText(std::string_view text, size_t maxLength, size_t head, size_t tail) {
  const size_t count = CharCount(text);
  if (count <= maxLength) return std::string(text);
  std::string out(text.substr(0, CharOffset(text, head)));
  out += "   ......   ";
  out += text.substr(CharOffset(text, count > tail ? count - tail : 0));
  return out;
}

}  // namespace

TDBReader::TDBReader() { FHasHeader = true; }

int64_t TDBReader::GetRecordCount() { return FRecordCount; }

int TDBReader::GetColumnCount() { return FFieldNames.Count(); }

std::string TDBReader::GetDescription() {
  if (FSourceKind == "Table")
    return FSchema.empty() ? "From Table: " + FTableName : "From Table: " + FSchema + "." + FTableName;
  return "From Query: " + ShortenQueryText(FSql, 256, 40, 20);
}

std::string TDBReader::GetBadFileName() { return GetAppDataDir() + LowerCase(FTableName) + "_bad.csv"; }
