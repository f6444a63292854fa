/*
 * Joins the version constants into text and builds service addresses from the configured base; an
 * empty base carries through to an empty page address.
 */
#include "UProductInfo.h"

#include "UAppConfig.h"
#include "USysUtils.h"

std::string TProductInfo::CurrentVersion() { return std::string(MajorVersion) + "." + MinorVersion; }

std::string TProductInfo::FullVersion() {
  return std::string(MajorVersion) + "." + MinorVersion + "." + ReleaseVersion + "." + BuildVersion;
}

std::string TProductInfo::ServiceUrl() {
  // Dropping the trailing slashes lets ServicePage add exactly one; a value of only blanks or
  // slashes ends up empty.
  std::string url = Trim(ReadAppConfig("ServiceUrl"));
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string TProductInfo::ServicePage(const std::string& path) {
  const std::string base = ServiceUrl();
  return base.empty() ? std::string() : base + "/" + path;
}
