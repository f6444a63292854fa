// Small HTTP helpers: a URL's body as text, and the file names a URL gives.
#pragma once

#include <string>

// GET with the program's browser-compatible "User-Agent" (TProductInfo); the body when the status is
// 200, otherwise empty. Transfer failures raise.
std::string HttpGetText(const std::string& url);

// The text after the last "/" of url's path, a query or fragment staying
// attached; empty when the URL has no path. The user part and the host are
// never part of it, whatever a password holds. A bare name (no scheme, no
// "/") comes back whole.
std::string GetUrlFileName(const std::string& url);

// name as a file name that stays inside its folder: percent escapes are
// decoded, then every byte other than letters, digits, blanks, ".", "-",
// "_", "+", "(", ")" and valid UTF-8 beyond ASCII becomes "_" (so "/", "\",
// NUL and control characters go); leading dots and blanks are dropped and
// the name is kept under 200 bytes. May be empty.
std::string SafeFileName(const std::string& name);

// The folder that downloads without a file of their own go to: "downloads/"
// in the per-user folder, created (mode 0700) when missing, so that no
// downloaded name can replace a file the program keeps in the per-user
// folder (logs, rejected-rows files, saved lists). Ends with "/".
std::string GetDownloadDir();

// The local file proposed for a download of url, as the open-URL page
// proposes it: the URL's file name without query, "a" when empty, made safe,
// without extension, with "." + the extension of sourceType ("xls" for
// "Excel", else sourceType in lower case), in the download folder.
std::string GetUrlSaveFileName(const std::string& url, const std::string& sourceType);
