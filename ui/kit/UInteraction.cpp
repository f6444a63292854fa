/*
 * Keeps one process-wide pointer to the service in use: the built-in Qt one, until a
 * TInteractionScope swaps in another and later restores its predecessor.
 */
#include "UInteraction.h"

#include "UQtInteraction.h"

namespace {
TInteraction*& CurrentSlot() {
  static TQtInteraction qt;
  static TInteraction* current = &qt;
  return current;
}
}  // namespace

TInteraction& TInteraction::Current() { return *CurrentSlot(); }

// The service is borrowed, so it must outlive the scope.
TInteractionScope::TInteractionScope(TInteraction& service) : FPrevious(CurrentSlot()) { CurrentSlot() = &service; }

TInteractionScope::~TInteractionScope() { CurrentSlot() = FPrevious; }
