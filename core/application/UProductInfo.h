// The product's own facts the interface shows or sends: its name, version,
// addresses, and the base address of its web services (the version check and
// the error report), which conf.ini [App] "ServiceUrl" sets. Without one no
// request is made. The version is the build's project version (the top
// CMakeLists.txt), major.minor.release.build.
#pragma once

#include <string>

struct TProductInfo {
  static constexpr const char* Name = "Tabulon";
  static const char* const MajorVersion;
  static const char* const MinorVersion;
  static const char* const ReleaseVersion;
  static const char* const BuildVersion;
  static constexpr const char* HomePage = "https://www.tabulon.example/";
  static constexpr const char* SupportMail = "support@tabulon.example";
  // The "User-Agent" of every request the program makes over HTTP.
  static constexpr const char* HttpUserAgent = "Mozilla/5.0 (compatible; Tabulon)";
  // Requests to the services give up after this long, so that the start of
  // the program never waits on a slow network.
  static constexpr long ServiceTimeoutMs = 4000;

  // major + "." + minor: the text compared with the version service's answer.
  static std::string CurrentVersion();
  // major.minor.release.build
  static std::string FullVersion();
  // conf.ini [App] "ServiceUrl" without trailing "/"; empty: no service.
  static std::string ServiceUrl();
  // ServiceUrl() + "/" + path, or empty without a service.
  static std::string ServicePage(const std::string& path);
};
