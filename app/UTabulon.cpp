#include "UTabulon.h"

#include "USysUtils.h"

TTabulon* TTabulon::GetInstance() {
  if (!Slot()) Construct<TTabulon>();
  auto* app = dynamic_cast<TTabulon*>(Slot());
  if (!app) throw Exception("TApp not create.");
  return app;
}
