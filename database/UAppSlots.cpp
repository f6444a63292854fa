#include "UAppSlots.h"

TConvertTypeOptions*& TAppSlots::CurrentTypeOptions() {
  static TConvertTypeOptions* slot = nullptr;
  return slot;
}

TDBObjectFactory*& TAppSlots::SourceDBObjectFactory() {
  static TDBObjectFactory* slot = nullptr;
  return slot;
}

TDBObjectFactory*& TAppSlots::DestDBObjectFactory() {
  static TDBObjectFactory* slot = nullptr;
  return slot;
}

TDBConvertObjectFactory*& TAppSlots::SourceConvertObjectFactory() {
  static TDBConvertObjectFactory* slot = nullptr;
  return slot;
}

TDBConvertObjectFactory*& TAppSlots::DestConvertObjectFactory() {
  static TDBConvertObjectFactory* slot = nullptr;
  return slot;
}
