/*
 * Holds the one shared hook set, created on first use.
 */
#include "UTextHooks.h"

TTextHooks& TextHooks() {
  static TTextHooks hooks;
  return hooks;
}
