#include "UGuardedSlot.h"

#include "UApp.h"
#include "ULog.h"

void RouteException(const std::string& message) noexcept {
  try {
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
