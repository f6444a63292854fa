#include "UMainHooks.h"

TMainHooks& MainHooks() {
  // Built at the first call, whatever order other statics initialise in.
  static TMainHooks hooks;
  return hooks;
}
