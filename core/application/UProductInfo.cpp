/*
 * Joins the build's version parts into texts and the configured base address into page addresses.
 * The settings are read at each call, and an empty base carries through ServicePage as an empty
 * result.
 */
#include "UProductInfo.h"

#include "UAppSettings.h"
#include "USysUtils.h"

// The build passes the project version's four parts.
#if !defined(TABULON_VERSION_MAJOR) || !defined(TABULON_VERSION_MINOR) || !defined(TABULON_VERSION_PATCH) || \
    !defined(TABULON_VERSION_TWEAK)
#error "The build passes TABULON_VERSION_MAJOR, _MINOR, _PATCH and _TWEAK."
#endif

// The macros must expand to string literals, since they initialise character pointers.
const char* const TProductInfo::MajorVersion = TABULON_VERSION_MAJOR;
const char* const TProductInfo::MinorVersion = TABULON_VERSION_MINOR;
const char* const TProductInfo::ReleaseVersion = TABULON_VERSION_PATCH;
const char* const TProductInfo::BuildVersion = TABULON_VERSION_TWEAK;

std::string TProductInfo::CurrentVersion() { return std::string(MajorVersion) + "." + MinorVersion; }

std::string TProductInfo::FullVersion() {
  return std::string(MajorVersion) + "." + MinorVersion + "." + ReleaseVersion + "." + BuildVersion;
}

std::string TProductInfo::ServiceUrl() {
  // Blanks go first so that the loop meets the slashes: "base// " becomes "base", and a text of
  // slashes alone becomes empty.
  std::string url = Trim(TAppSettings::Current().ServiceUrl);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string TProductInfo::ServicePage(const std::string& path) {
  const std::string base = ServiceUrl();
  return base.empty() ? std::string() : base + "/" + path;
}
