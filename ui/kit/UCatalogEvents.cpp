/*
 * Creates one shared notifier on first use and signals through it.
 */
#include "UCatalogEvents.h"

TCatalogEvents& TCatalogEvents::Instance() {
  static TCatalogEvents events;
  return events;
}

void TCatalogEvents::Notify() { emit Instance().Changed(); }
