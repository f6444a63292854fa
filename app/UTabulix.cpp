#include "UTabulix.h"

#include "UDataConvertModel.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"

void TTabulix::NewSessionObjectFactory() {
  FSessionObjectFactory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
}

void TTabulix::CreateDataObjects() {
  TDBConvertApp::CreateDataObjects();
  TConvertSessionObjectFactory::RegisterDestOptionsMaker("TTableDestOptions", [] {
    return NewModel<TTableDestOptions>(TAppSlots::DestDBObjectFactory(), TAppSlots::DestConvertObjectFactory());
  });
}

void TTabulix::FreeDataObjects() {
  TConvertSessionObjectFactory::RegisterDestOptionsMaker("TTableDestOptions", nullptr);
  TDBConvertApp::FreeDataObjects();
}
