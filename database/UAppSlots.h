// The objects the application object publishes at start-up for every part of
// the program, the interface included: each database side's object
// factories and the convert-type options of the session being run. Empty
// (null) until the application object fills them.
#pragma once

class TConvertTypeOptions;
class TDBConvertObjectFactory;
class TDBObjectFactory;

struct TAppSlots {
  // The convert-type options of the session being run.
  static TConvertTypeOptions*& CurrentTypeOptions();
  static TDBObjectFactory*& SourceDBObjectFactory();
  static TDBObjectFactory*& DestDBObjectFactory();
  static TDBConvertObjectFactory*& SourceConvertObjectFactory();
  static TDBConvertObjectFactory*& DestConvertObjectFactory();
};
