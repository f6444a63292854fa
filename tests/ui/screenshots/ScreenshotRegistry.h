// The forms tabulon_screenshots renders. Each file of this folder registers
// its own forms with a static TScreenshots object:
//   static TScreenshots shots({{"LogonForm", [] { return MakeLogon(); }}});
// Forms that need a server read TABULON_TEST_DB_* (scripts/screenshots.sh
// starts a throwaway MariaDB and sets them).
#pragma once

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

struct TScreenshot {
  const char* Name;
  std::function<std::unique_ptr<QWidget>()> Make;
};

// Every registered form, in the order the files registered them.
std::vector<TScreenshot>& RegisteredScreenshots();

struct TScreenshots {
  TScreenshots(std::initializer_list<TScreenshot> shots) {
    for (const TScreenshot& s : shots) RegisteredScreenshots().push_back(s);
  }
};
