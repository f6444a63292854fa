#include "UGuardedSlot.h"

#include "UApp.h"
#include "ULog.h"

namespace {
// Set while an exception is being handled. One raised meanwhile (by the error
// report itself, or by a repaint under it) is only logged: handling it too
// could open report upon report.
bool& Handling() {
  static bool handling = false;
  return handling;
}

struct THandlingScope {
  THandlingScope() { Handling() = true; }
  ~THandlingScope() { Handling() = false; }
};
}  // namespace

void RouteException(const std::string& message) noexcept {
  try {
    if (Handling()) {
      TLog::GetLogger()->Error(message);
      return;
    }
    THandlingScope scope;
    TApp* app = nullptr;
    try {
      app = TApp::GetInstance();
    } catch (const std::exception&) {
      // no application object: only the log
    }
    if (app)
      app->HandleException(message);
    else
      TLog::GetLogger()->Error(message);
  } catch (...) {
    // The handler itself failed (the error report could not open): there is
    // nowhere left to report to, and the event loop must go on.
  }
}

std::string CurrentExceptionMessage() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}
