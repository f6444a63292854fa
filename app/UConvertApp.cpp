#include "UConvertApp.h"

#include <cstdio>

#include "UAppHooks.h"
#include "UConvertSessionObjectFactory.h"
#include "ULogonBatchFileCreator.h"
#include "USessionManager.h"
#include "ULogFileUtils.h"
#include "USysUtils.h"

namespace {
bool& UseIsoDateTextSlot() {
  static bool value = false;
  return value;
}
}  // namespace

TConvertApp* TConvertApp::GetInstance() {
  auto* app = dynamic_cast<TConvertApp*>(Slot());
  if (!app) throw Exception("TConvertApp not create.");
  return app;
}

bool TConvertApp::UseIsoDateTextFlag() { return UseIsoDateTextSlot(); }

void TConvertApp::Initialise() {
  try {
    NewSessionObjectFactory();
    FInitialised = true;
    CreateDataObjects();
    SetSessionObjectFactory(FSessionObjectFactory.get());
    UseIsoDateTextSlot() = UseIsoDateText();
    FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->SetBatchFileCreator(FBatchFileCreator.get());
    TSessionManager* manager = FSessionManager.get();
    AppHooks().SaveSession = [manager](TTaskSession* session) { return manager->SaveSession(session); };
    AppHooks().AskSaveChangedSession = [manager](TTaskSession* session) {
      return manager->AskSaveChangedSession(session);
    };
    TBatchFileCreator* creator = FBatchFileCreator.get();
    AppHooks().ShowBatchFileDialog = [creator] { creator->ShowBatchFileDialog(); };
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (HasCmdLineParams() || !AppHooks().ShowExceptionReport) {
      // No window on the command line: the message goes where a scheduler
      // and the user can find it.
      std::fprintf(stderr, "%s\n", message.c_str());
      try {
        AppendLogLine(GetExceptionLogFileName(), "[error]\t" + message);
      } catch (const std::exception&) {
      }
    } else {
      AppHooks().ShowExceptionReport(message);
    }
    // The owner Construct made frees the object as this unwinds.
    Finalise();
    throw EAbort();
  }
}

void TConvertApp::Finalise() {
  if (FFinalised) return;
  FFinalised = true;
  // The factory empties the slot when it goes.
  FSessionObjectFactory.reset();
  if (FInitialised) FreeDataObjects();
  AppHooks().SaveSession = nullptr;
  AppHooks().AskSaveChangedSession = nullptr;
  AppHooks().ShowBatchFileDialog = nullptr;
  FSessionManager.reset();
  FBatchFileCreator.reset();
  if (Slot() == this) Slot() = nullptr;
}

TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() {
  // A subclass's data objects are freed by Finalise, which the owner's
  // deleter calls while the object is still whole.
  FFinalised = true;
  if (Slot() == this) Slot() = nullptr;
}

void TConvertApp::TDeleter::operator()(TConvertApp* app) const {
  app->Finalise();
  delete app;
}

void TConvertApp::Start() {
  TDataApp::Start();
  Finalise();
}
