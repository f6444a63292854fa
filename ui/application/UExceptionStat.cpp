/*
 * All methods share one appender kept in a function-local static; while it is empty, they do
 * nothing and HasError is false.
 */
#include "UExceptionStat.h"

#include <memory>

#include "UAppHooks.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"

namespace {
std::unique_ptr<TMemoryLogAppender>& Appender() {
  static std::unique_ptr<TMemoryLogAppender> appender;
  return appender;
}
}  // namespace

void TExceptionStat::Init() {
  if (Appender()) return;
  Appender() = std::make_unique<TMemoryLogAppender>();
  Appender()->Capacity = 1024;
  Appender()->SetErrorLevel();
  TLog::GetLogger()->AddAppender(Appender().get());
}

void TExceptionStat::Done() {
  if (!Appender()) return;
  // The logger was given a bare pointer, so it must let go before the reset frees the object.
  TLog::GetLogger()->RemoveAppender(Appender().get());
  Appender().reset();
}

bool TExceptionStat::HasError() { return Appender() && !Appender()->GetText().empty(); }

void TExceptionStat::Clear() {
  if (Appender()) Appender()->Clear();
}

void TExceptionStat::ShowReportIfError(const std::string& text) {
  if (!HasError()) return;
  if (AppHooks().ShowExceptionReport) AppHooks().ShowExceptionReport(text);
  // Clears even when no report hook is set.
  Clear();
}
