// Asks the version service for the newest version number: at most once a
// day when the main window is created, and on demand. conf.ini [App] keeps
// "NotNotifyUpdate" and "CheckUpdateDate" ("yyyymmdd").
#pragma once

#include <string>

#include "USysUtils.h"

class TUpdateChecker {
public:
  // The one checker of the program, made when first asked for.
  static TUpdateChecker& GetInstance();

  // Due: on the first run (the "NotNotifyUpdate" key is written "False"),
  // else unless "Do not remind me again" was chosen, when "CheckUpdateDate"
  // lies more than a day from now; a date that is not eight digits counts
  // as due (and the check rewrites it).
  bool ShouldCheck() { return ShouldCheck(Now()); }
  bool ShouldCheck(TDateTime now);
  // Asks the service (GET versioncheck.php?product=&os=&version=); a
  // missing service, a failure or any answer but 200 gives an empty latest
  // version. Writes today as "CheckUpdateDate" whatever the answer.
  // CheckError tells why no version number came back; it is empty when one
  // did.
  void Check();
  void CheckIfDue();

  // The service's version page for this program.
  static std::string VersionCheckUrl();

  bool NewVersion = false;
  bool NotNotifyUpdate = false;
  bool KeyCreated = false;
  std::string CurrentVersion;
  std::string LatestVersion;
  std::string CheckError;
};
