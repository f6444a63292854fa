/*
 * Init stores the cap in a function-local static, so ProgressStepCap can read it without an
 * application object.
 */
#include "UDataApp.h"

#include "USysUtils.h"

namespace {
int64_t& ProgressStepCapSlot() {
  static int64_t cap = 0;
  return cap;
}
}  // namespace

TDataApp* TDataApp::GetInstance() {
  // The cast gives null both for an empty slot and for an object of another class.
  auto* app = dynamic_cast<TDataApp*>(Slot());
  if (!app) throw Exception("TDataApp not create.");
  return app;
}

void TDataApp::Init() { ProgressStepCapSlot() = 1000; }

int64_t TDataApp::ProgressStepCap() { return ProgressStepCapSlot(); }
