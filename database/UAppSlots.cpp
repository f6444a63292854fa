/*
 * Builds the shared set on first call, whatever the initialization order.
 */
#include "UAppSlots.h"

TAppSlots& AppSlots() {
  static TAppSlots published;
  return published;
}
