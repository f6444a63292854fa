/*
 * Turns the process's parameters into name=value lookups, attaches a log file to a shared logger
 * and then runs the overridable Process step.
 */
#include "UCmdLineProcessor.h"

#include <cstdio>

#include "UFileLogAppender.h"
#include "ULog.h"
#include "USysUtils.h"

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> params) : FParams(std::move(params)) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  // The logger outlives this object and holds only a raw pointer, so the appender is detached
  // before FLogAppender frees it.
  if (FLogAppender && FLogger) FLogger->RemoveAppender(FLogAppender.get());
}

bool TCmdLineProcessor::ParseParams() {
  if (FParams.empty()) return false;
  for (const std::string& p : FParams) FParamList.Add(p);
  FLogFile = Param("logfile");
  FLogAppender = std::make_unique<TFileLogAppender>(FLogFile);
  FLogAppender->SetInfoLevel();
  FLogger = TLog::GetLogger("cmdline");
  FLogger->AddAppender(FLogAppender.get());
  return true;
}

std::string TCmdLineProcessor::Param(const std::string& name) const { return Trim(FParamList.Values(name)); }

bool TCmdLineProcessor::Execute() {
  // Outside the try: an exception while the log is being attached reaches the caller, not
  // LogError.
  if (!ParseParams()) return false;
  try {
    return Process();
  } catch (const std::exception& e) {
    LogError(e.what());
    return false;
  }
}

void TCmdLineProcessor::LogError(const std::string& text) {
  FSucceeded = false;
  if (FLogger) FLogger->Error(text);
  std::fprintf(stderr, "%s\n", text.c_str());
}
