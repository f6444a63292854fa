/*
 * Builds the session, outputer and executor for one session file through the factory, runs the
 * executor and tears everything down in dependency order.
 */
#include "UConvertSessionCmdHandler.h"

#include "UConvertSession.h"
#include "UConvertSessionExecutor.h"
#include "UConvertSessionObjectFactory.h"
#include "UDBConvertApp.h"
#include "UOutputer.h"
#include "USysUtils.h"

bool TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile) {
  if (!FFactory) throw Exception("No session object factory.");
  std::unique_ptr<TConvertSession> session = FFactory->NewSessionFromFile(sessionFile);
  std::unique_ptr<TOutputer> outputer = FFactory->NewSessionOutputer(sessionFile, logFile);
  std::unique_ptr<TSessionExecutor> executor = FFactory->NewSessionExecutor(sessionFile);
  // Points into the session, so both the normal and the exception path clear it before the session
  // is freed.
  AppSlots().CurrentTypeOptions = &session->TypeOptions();
  auto* convertExecutor = dynamic_cast<TConvertSessionExecutor*>(executor.get());
  bool ok = false;
  try {
    executor->SetSession(session.get());
    if (convertExecutor) convertExecutor->SetOutputer(outputer.get());
    // An executor of another type is judged by Execute alone.
    ok = executor->Execute() && (!convertExecutor || convertExecutor->AllSucceeded());
  } catch (...) {
    AppSlots().CurrentTypeOptions = nullptr;
    throw;
  }
  AppSlots().CurrentTypeOptions = nullptr;
  // The executor goes first because it was given raw pointers to the other two.
  executor.reset();
  outputer.reset();
  session.reset();
  return ok;
}
