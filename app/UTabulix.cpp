/*
 * Plugs the text-file product into the shared conversion application. It supplies the session
 * object factory and, from CreateDataObjects until FreeDataObjects, a maker for table destinations
 * and the hook that downloads URL sources.
 */
#include "UTabulix.h"

#include "UAppHooks.h"
#include "UAppSlots.h"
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
  // The two factories are looked up in AppSlots at each call, so the lambda captures nothing.
  TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, [] {
    return NewModel<TTableDestOptions>(AppSlots().DestDBObjectFactory, AppSlots().DestConvertObjectFactory);
  });
  // A session's URL source is fetched over HTTP when the session is loaded.
  AppHooks().DownloadSource = DownloadSourceFile;
}

void TTabulix::FreeDataObjects() {
  // Undone in the reverse order of CreateDataObjects, the base class last.
  AppHooks().DownloadSource = nullptr;
  TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
  TDBConvertApp::FreeDataObjects();
}
