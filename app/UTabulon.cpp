/*
 * Creates the product's application object and finds it again through the shared slot.
 */
#include "UTabulon.h"

#include "USysUtils.h"

TConvertApp::TOwner<TTabulon> TTabulon::Create() { return Construct<TTabulon>(); }

TTabulon* TTabulon::GetInstance() {
  // The cast gives null for an empty slot and for an application of another class alike.
  auto* app = dynamic_cast<TTabulon*>(Slot());
  if (!app) throw Exception("TApp not create.");
  return app;
}
