// A progress monitor that shows nothing: for work whose progress no one
// watches, such as a command-line run's download.
#pragma once

#include "UProgressMonitor.h"

class TMockProgressMonitor : public TProgressMonitor {
public:
  void SetMax(int64_t) override {}
  void SetPosition(int64_t) override {}
  void SetFinalPosition(int64_t) override {}
  void Reset() override {}
  void ShowNotice(const std::string&) override {}
  void ShowText(const std::string&) override {}
};
