#include "UTabulix.h"

#include "UDataConvertModel.h"
#include "UFileDownloader.h"
#include "UFileSourceOptions.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"

void TTabulix::NewSessionObjectFactory() {
  FSessionObjectFactory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
}

void TTabulix::CreateDataObjects() {
  TDBConvertApp::CreateDataObjects();
  TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, [] {
    return NewModel<TTableDestOptions>(TAppSlots::DestDBObjectFactory(), TAppSlots::DestConvertObjectFactory());
  });
  // A session's URL source is fetched over HTTP when the session is loaded.
  TFileSourceOptions::Downloader() = DownloadSourceFile;
}

void TTabulix::FreeDataObjects() {
  TFileSourceOptions::Downloader() = nullptr;
  TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
  TDBConvertApp::FreeDataObjects();
}
