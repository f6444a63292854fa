/*
 * Keeps the one application object in a static slot and runs it from the command line or with an
 * interface. Start calls Init, then chooses the path by whether SetParams has stored any
 * parameters, so SetParams must come first. The exit status lives in a static and can be read
 * after the object is gone.
 */
#include "UApp.h"

#include "UAppHooks.h"
#include "UFileLogAppender.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
std::vector<std::string>& ParamSlot() {
  static std::vector<std::string> params;
  return params;
}
int& ExitStatusSlot() {
  static int status = 0;
  return status;
}
}  // namespace

TApp*& TApp::Slot() {
  static TApp* app = nullptr;
  return app;
}

std::string TApp::NameFromExeFileName(const std::string& fileName) {
  return StringReplace(fileName, ".exe", "");
}

TApp::TApp() : Name(NameFromExeFileName(ExtractFileName(GetExecutablePath()))) {
  // A throwing constructor runs no ~TApp, so the slot keeps the first object.
  if (Slot()) throw EAbort();
  SetApplicationName(Name);
  Slot() = this;
}

TApp::~TApp() {
  StopExceptionLogging();
  if (Slot() == this) Slot() = nullptr;
}

TApp* TApp::GetInstance() {
  if (!Slot()) throw Exception("TApp not create.");
  return Slot();
}

bool TApp::IsGUIStarted() { return Slot() && Slot()->FGUIStarted; }

void TApp::SetParams(std::vector<std::string> params) { ParamSlot() = std::move(params); }

const std::vector<std::string>& TApp::Params() { return ParamSlot(); }

int TApp::ExitStatus() { return ExitStatusSlot(); }

bool TApp::HasCmdLineParams() { return !Params().empty(); }

void TApp::GetSystemInfo(std::string& text) { text = GetOSName(); }

void TApp::HandleException(const std::string& message) {
  TLog::GetLogger()->Error(message);
  if (FGUIStarted && AppHooks().ShowExceptionReport) AppHooks().ShowExceptionReport(message);
  if (AppHooks().ClearErrorLog) AppHooks().ClearErrorLog();
}

void TApp::Start() {
  TLog::GetLogger()->Debug("Start " + Name);
  Init();
  if (HasCmdLineParams()) {
    bool ok = false;
    try {
      ok = RunCmdLine();
    } catch (const std::exception& e) {
      // ok is still false here, so the exit status becomes 1.
      TLog::GetLogger()->Debug(e.what());
    }
    ExitStatusSlot() = ok ? 0 : 1;
    return;
  }
  FGUIStarted = true;
  StartExceptionLogging();
  try {
    if (AppHooks().RunInterface) AppHooks().RunInterface();
  } catch (const std::exception& e) {
    // An interface failure is reported but the status still ends as 0.
    HandleException(e.what());
  }
  StopExceptionLogging();
  ExitStatusSlot() = 0;
}

void TApp::StartExceptionLogging() {
  FExceptionLogAppender = std::make_unique<TFileLogAppender>(GetExceptionLogFileName());
  FExceptionLogAppender->SetErrorLevel();
  TLog::GetLogger()->AddAppender(FExceptionLogAppender.get());
  if (AppHooks().StartErrorLog) AppHooks().StartErrorLog();
}

void TApp::StopExceptionLogging() {
  // Start and the destructor both call this; the second call finds no appender and returns.
  if (!FExceptionLogAppender) return;
  // The logger was given a raw pointer, so the appender is detached before it is destroyed.
  TLog::GetLogger()->RemoveAppender(FExceptionLogAppender.get());
  FExceptionLogAppender.reset();
  if (AppHooks().StopErrorLog) AppHooks().StopErrorLog();
}
