// Small HTTP helpers: a URL's body as text, and the file names a URL gives.
#pragma once

#include <string>

// The "User-Agent" that HttpGetText sends.
extern const char* const kHttpUserAgent;

// GET with the browser-compatible "User-Agent"; the body when the status is
// 200, otherwise empty. Transfer failures raise.
std::string HttpGetText(const std::string& url);

// The text after the last "/" of url (all of it without one); a query part
// stays attached.
std::string GetUrlFileName(const std::string& url);

// name as a file name that stays inside its folder: percent escapes are
// decoded, then every byte other than letters, digits, blanks, ".", "-",
// "_", "+", "(", ")" and valid UTF-8 beyond ASCII becomes "_" (so "/", "\",
// NUL and control characters go); leading dots and blanks are dropped and
// the name is kept under 200 bytes. May be empty.
std::string SafeFileName(const std::string& name);

// The local file proposed for a download of url, as the open-URL page
// proposes it: the URL's file name without query, "a" when empty, made safe,
// without extension, with "." + the extension of sourceType ("xls" for
// "Excel", else sourceType in lower case), in the per-user folder.
std::string GetUrlSaveFileName(const std::string& url, const std::string& sourceType);
