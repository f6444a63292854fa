/*
 * Holds one spare connection and the identity its server gives it, and uses both to end another
 * session's statement. End compares numbers and servers first and returns the reason as text when
 * a check or the kill fails.
 */
#include "USessionInterrupter.h"

#include <exception>

#include "USessionWorker.h"
#include "USysUtils.h"
#include "UUniConnection.h"

void TSessionInterrupter::Take(std::unique_ptr<TUniConnection> connection) {
  Close();
  FConnection = std::move(connection);
  FUnavailable.clear();
  try {
    // Without this identity End could not compare servers, so a failure here drops the connection
    // and keeps the message for End to give.
    FOwn = FConnection->ServerSession();
  } catch (const std::exception& e) {
    FConnection.reset();
    FUnavailable = e.what();
  }
}

void TSessionInterrupter::Close() noexcept {
  FConnection.reset();
  FOwn = {};
}

std::string TSessionInterrupter::End(const TSessionWorker& worker) {
  const TUniServerSession& target = worker.ServerSession();
  if (target.Number <= 0 || target.Server.empty()) return "its number on the server is not known";
  if (target.Number != worker.ThreadId())
    return "the server numbers its session " + IntToStr(target.Number) + ", its connection was given " +
           IntToStr(worker.ThreadId()) + " at logon: something between answers for the server";
  if (!FConnection) return "no connection to end statements with could be opened (" + FUnavailable + ")";
  if (FOwn.Server != target.Server) return "the connection to end statements with reached another server";
  try {
    FConnection->KillQuery(target.Number);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}
