/*
 * Decides whether a version check is due, asks the service over HTTP and leaves the outcome in the
 * checker's public fields. ShouldCheck reads the stored flag and date; Check fills the version
 * fields and stores the date that the next ShouldCheck measures from. Failures of the request end
 * up in CheckError and the debug log instead of reaching the caller.
 */
#include "UUpdateChecker.h"

#include <cmath>

#include "UAppConfig.h"
#include "UAppSettings.h"
#include "UHttpClient.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UProductInfo.h"

TUpdateChecker& TUpdateChecker::GetInstance() {
  static TUpdateChecker checker;
  return checker;
}

namespace {

// "yyyymmdd" as midnight of that day; false for any other text.
bool ParseCheckDate(const std::string& text, TDateTime& date) {
  // Length and digits are tested first, so std::stoi below cannot throw; TryEncodeDateTime then
  // has the last word on whether such a day exists.
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return TryEncodeDateTime(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)),
                           0, 0, 0, 0, date);
}

}  // namespace

bool TUpdateChecker::ShouldCheck(TDateTime now) {
  const std::string flag = ReadAppConfig(AppConfigKeys::NotNotifyUpdate);
  // Reset at each call, so KeyCreated tells only whether this call wrote the key.
  KeyCreated = false;
  if (Trim(flag).empty()) {
    WriteAppConfig(AppConfigKeys::NotNotifyUpdate, "False");
    NotNotifyUpdate = false;
    KeyCreated = true;
  } else {
    NotNotifyUpdate = TAppSettings::Current().NotNotifyUpdate;
  }
  if (KeyCreated) return true;
  if (NotNotifyUpdate) return false;
  const std::string text = ReadAppConfig(AppConfigKeys::CheckUpdateDate);
  TDateTime date = now;
  if (!text.empty() && !ParseCheckDate(text, date)) return true;
  // The stored day counts from its midnight: at 18:00 that day the distance is 0.75 and nothing is
  // due, at noon the next day it is 1.5 and a check is. The absolute value makes a date far in the
  // future due as well.
  return std::fabs(date - now) > 1.0;
}

std::string TUpdateChecker::VersionCheckUrl() {
  const std::string page = TProductInfo::ServicePage("versioncheck.php");
  if (page.empty()) return page;
  return page + "?product=" + TProductInfo::Name + "&os=" + GetOSName() + "&version=" + TProductInfo::FullVersion();
}

void TUpdateChecker::Check() {
  CurrentVersion = TProductInfo::CurrentVersion();
  // Cleared first, so a failed request cannot leave an earlier answer standing.
  LatestVersion.clear();
  CheckError.clear();
  const std::string url = VersionCheckUrl();
  bool answered = false;
  if (url.empty()) {
    CheckError = "No update service is configured (\"ServiceUrl\" in conf.ini).";
  } else {
    try {
      THttpClient client;
      client.ConnectTimeoutMs = TProductInfo::ServiceTimeoutMs;
      client.TimeoutMs = TProductInfo::ServiceTimeoutMs;
      client.AddHeader("User-Agent", TProductInfo::HttpUserAgent);
      LatestVersion = Trim(client.Get(url));
      answered = true;
    } catch (const Exception& e) {
      CheckError = "The update service could not be asked: " + e.Message();
    }
  }
  double number = 0;
  // An empty or non-numeric answer becomes 0, which both the error text and NewVersion treat as no
  // version.
  if (!TryStrToFloat(LatestVersion, number)) number = 0;
  if (answered && number == 0)
    CheckError = LatestVersion.empty() ? std::string("The update service answered no version number.")
                                       : "The update service answered no version number: \"" + LatestVersion + "\".";
  if (!CheckError.empty()) TLog::GetLogger()->Debug("Version check: " + CheckError);
  // The number only proves that the answer is usable; the versions are compared as text, so any
  // differing number sets NewVersion.
  NewVersion = number != 0 && LatestVersion != CurrentVersion;
  WriteAppConfig(AppConfigKeys::CheckUpdateDate, FormatDateTime("yyyymmdd", Now()));
}

void TUpdateChecker::CheckIfDue() {
  if (ShouldCheck()) Check();
}
