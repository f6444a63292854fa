/*
 * Fetches small texts over HTTP and derives local file names for downloads. GetUrlSaveFileName
 * runs the chain: GetUrlFileName takes the last part of the URL's path, SafeFileName makes it fit
 * for the disk, and GetDownloadDir supplies the folder.
 */
#include "UHttpUtils.h"

#include <algorithm>

#include "ConvertFileUtils.h"
#include "UHttpClient.h"
#include "UPaths.h"
#include "UProductInfo.h"
#include "ULogFileUtils.h"
#include "UStringStream.h"
#include "USysUtils.h"
#include "UTextEncoding.h"
#include "UTextUtils.h"

std::string HttpGetText(const std::string& url) {
  THttpClient client;
  client.AddHeader("User-Agent", TProductInfo::HttpUserAgent);
  TStringStream body;
  client.HTTPMethod("GET", url, &body, {});
  // Any status but 200 gives an empty text, which the caller cannot tell from an empty body.
  return client.ResponseStatusCode() == 200 ? body.DataString() : std::string();
}

std::string GetUrlFileName(const std::string& url) {
  // Only the path (with what follows it) names the file: the user part and
  // the host never do.
  const TUrlParts parts = SplitUrl(url);
  if (parts.Scheme.empty() && parts.UserInfo.empty() && parts.Rest.empty()) return url;  // a bare name
  const std::string_view rest = parts.Rest;
  const size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  // The search ends before "?" or "#", so a "/" in the query does not count, yet the query stays
  // in the result: "/a/b.csv?p=x/y" gives "b.csv?p=x/y".
  const size_t slash = rest.substr(0, pathEnd).rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1));
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex sequence stays as it is; "%2F" gives 2 * 16 + 15 = 47, a "/".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool SafeAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
         c == '-' || c == '_' || c == '+' || c == '(' || c == ')';
}

constexpr size_t kMaxFileNameBytes = 200;

}  // namespace

// Decoding comes before the replacement, so an encoded "/" becomes "_" as well: "..%2Fa" turns
// into ".._a" and then "_a". The result may be empty.
std::string SafeFileName(const std::string& name) {
  std::string decoded = PercentDecode(name);
  // Bytes from 0x80 up are kept only when the whole decoded name is valid UTF-8.
  const bool utf8 = IsValidUtf8(decoded.data(), decoded.size());
  std::string out;
  out.reserve(decoded.size());
  for (const char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    out += (SafeAscii(c) || (c >= 0x80 && utf8)) ? ch : '_';
  }
  const size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  if (out.size() > kMaxFileNameBytes) {
    // out[cut] is the first byte dropped: a two-byte character at 199 and 200 moves the cut to
    // 199.
    size_t cut = kMaxFileNameBytes;
    // Never split a character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string GetDownloadDir() {
  const std::string dir = GetAppDataDir() + "downloads/";
  // A folder created here is open to its owner alone.
  if (!DirectoryExists(dir) && !ForceDirectories(dir, 0700))
    throw Exception("Cannot create the download folder \"" + dir + "\".");
  return dir;
}

std::string GetUrlSaveFileName(const std::string& url, const std::string& sourceType) {
  std::string name = GetUrlFileName(url);
  const size_t query = name.find_first_of("?#");
  if (query != std::string::npos) name = name.substr(0, query);
  name = SafeFileName(name);
  name = GetFileNameWithoutExt(name);
  // A name with nothing left still needs a base, so it becomes "a".
  if (Trim(name).empty()) name.assign(1, 'a');
  const std::string extension = sourceType == "Excel" ? "xls" : LowerCase(sourceType);
  // URLs that reduce to the same name and type share one path.
  return GetDownloadDir() + name + "." + extension;
}
