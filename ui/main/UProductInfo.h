// The product's own facts the interface shows or sends: its name, version,
// addresses, and the base address of its web services (the version check and
// the error report), which conf.ini [App] "ServiceUrl" sets. Without one no
// request is made.
#pragma once

#include <string>

struct TProductInfo {
  static constexpr const char* Name = "Tabulon";
  static constexpr const char* MajorVersion = "1";
  static constexpr const char* MinorVersion = "0";
  static constexpr const char* ReleaseVersion = "0";
  static constexpr const char* BuildVersion = "1";
  static constexpr const char* HomePage = "https://www.tabulon.example/";
  static constexpr const char* SupportMail = "support@tabulon.example";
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
