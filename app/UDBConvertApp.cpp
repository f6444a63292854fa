/*
 * Derives the two database kinds from the product's kind text and builds a database factory and a
 * convert factory for each side. CreateDataObjects publishes them in the global slots and
 * FreeDataObjects withdraws them. The sides may share one database factory, so code that needs the
 * destination goes through DestDBObjectFactory rather than the member. RunCmdLine lends the same
 * objects to a command-line processor.
 */
#include "UDBConvertApp.h"

#include "UConvertSessionObjectFactory.h"
#include "UDBConvertCmdLineProcessor.h"
#include "UDBConvertObjectFactory.h"
#include "UAppSlots.h"
#include "UDBKindUtils.h"
#include "UDBObjectFactory.h"
#include "UDBLogon.h"
#include "USysUtils.h"

TDBConvertApp::TDBConvertApp() = default;

// Inside a destructor the call resolves to this class's own FreeDataObjects. It is harmless after
// Finalise has already run it, since clearing the slots and resetting empty pointers changes
// nothing.
TDBConvertApp::~TDBConvertApp() { FreeDataObjects(); }

TDBConvertApp* TDBConvertApp::GetInstance() {
  auto* app = dynamic_cast<TDBConvertApp*>(Slot());
  if (!app) throw Exception("TDBConvertApp not create.");
  return app;
}

std::string TDBConvertApp::SourceCodeOf(const std::string& kindText) {
  // For "MysqlToOracle" the match is at 5: the source is the first 5 characters, "Mysql", and the
  // destination starts at 5 + 2 = 7, "Oracle".
  const size_t at = kindText.find("To");
  return at == std::string::npos ? std::string() : kindText.substr(0, at);
}

std::string TDBConvertApp::DestCodeOf(const std::string& kindText) {
  const size_t at = kindText.find("To");
  return at == std::string::npos ? std::string() : kindText.substr(at + 2);
}

std::string TDBConvertApp::KindOfCode(const std::string& code) {
  return GetDBKindDisplayName(ShortCodeToDBKindCode(code));
}

void TDBConvertApp::InitSourceKind() { FSourceKind = KindOfCode(SourceCodeOf(KindText())); }

void TDBConvertApp::InitDestKind() { FDestKind = KindOfCode(DestCodeOf(KindText())); }

std::unique_ptr<TDBObjectFactory> TDBConvertApp::CreateSourceDBObjectFactory() {
  if (GetSourceKind().empty()) return nullptr;
  return std::make_unique<TDBObjectFactory>(GetSourceKind());
}

std::unique_ptr<TDBObjectFactory> TDBConvertApp::CreateDestDBObjectFactory() {
  // A shared side gets no factory of its own; DestDBObjectFactory then hands out the source's.
  if (IsSameSourceAndDest() || GetDestKind().empty()) return nullptr;
  return std::make_unique<TDBObjectFactory>(GetDestKind());
}

TDBObjectFactory* TDBConvertApp::DestDBObjectFactory() const {
  // Uses the flag stored by CreateDataObjects, not the virtual IsSameSourceAndDest, so the answer
  // stays in step with the factories actually built.
  return FSharedFactory ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
}

void TDBConvertApp::CreateDataObjects() {
  // Both kinds must be set first, because the factory creators read them and build nothing for an
  // empty kind.
  InitSourceKind();
  InitDestKind();
  FSourceDBObjectFactory = CreateSourceDBObjectFactory();
  FDestDBObjectFactory = CreateDestDBObjectFactory();
  // Must be set before the first DestDBObjectFactory call below, or a shared destination would
  // look absent.
  FSharedFactory = IsSameSourceAndDest();
  FSourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  FDestConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  // A side without a database still gets a convert factory, but one that is given no connection.
  if (FSourceDBObjectFactory) FSourceConvertObjectFactory->SetConnection(FSourceDBObjectFactory->GetConnection());
  if (DestDBObjectFactory()) FDestConvertObjectFactory->SetConnection(DestDBObjectFactory()->GetConnection());
  AppSlots().SourceDBObjectFactory = FSourceDBObjectFactory.get();
  AppSlots().DestDBObjectFactory = DestDBObjectFactory();
  AppSlots().DBFDestinationFactory = DestDBObjectFactory();
  AppSlots().SourceConvertObjectFactory = FSourceConvertObjectFactory.get();
  AppSlots().DestConvertObjectFactory = FDestConvertObjectFactory.get();
}

void TDBConvertApp::FreeDataObjects() {
  // The slots hold raw pointers, so they are emptied before the objects behind them are freed.
  AppSlots().SourceDBObjectFactory = nullptr;
  AppSlots().DestDBObjectFactory = nullptr;
  AppSlots().DBFDestinationFactory = nullptr;
  AppSlots().SourceConvertObjectFactory = nullptr;
  AppSlots().DestConvertObjectFactory = nullptr;
  // With a shared factory this pointer is already null and the source reset frees the single
  // object once. Afterwards DestDBObjectFactory returns null in either mode.
  FDestDBObjectFactory.reset();
  FSourceDBObjectFactory.reset();
  FSourceConvertObjectFactory.reset();
  FDestConvertObjectFactory.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() {
  return FSourceDBObjectFactory ? FSourceDBObjectFactory->GetLogon()->GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() {
  TDBObjectFactory* f = DestDBObjectFactory();
  return f ? f->GetLogon()->GetLogonOption() : nullptr;
}

bool TDBConvertApp::RunCmdLine() {
  // The processor lives only for this call and borrows the factories, which stay owned here.
  TDBConvertCmdLineProcessor processor(Params());
  processor.SetSessionObjectFactory(GetSessionObjectFactory());
  processor.SetSourceDBObjectFactory(FSourceDBObjectFactory.get())
      ->SetDestDBObjectFactory(DestDBObjectFactory())
      ->SetSourceConvertObjectFactory(FSourceConvertObjectFactory.get())
      ->SetDestConvertObjectFactory(FDestConvertObjectFactory.get());
  const bool ok = processor.Execute();
  // Execute can return true although a session or script failed, since such failures only clear
  // the success flag; both must hold.
  return ok && processor.Succeeded();
}

void TDBConvertApp::GetSystemInfo(std::string& text) {
  TConvertApp::GetSystemInfo(text);
  if (FSourceDBObjectFactory && FSourceDBObjectFactory->GetConnection()->Connected())
    text += "\r\nSource DB Version: " + FSourceDBObjectFactory->GetConnection()->ServerVersion();
  TDBObjectFactory* dest = DestDBObjectFactory();
  if (dest && dest->GetConnection()->Connected())
    text += "\r\nDest DB Version: " + dest->GetConnection()->ServerVersion();
}

namespace {
std::string DBInfo(TDBObjectFactory* f) {
  if (!f || !f->GetConnection()->Connected()) return {};
  return "DB Type: " + f->GetDBTypeName() + "\r\nVersion: " + f->GetConnection()->ServerVersion();
}
}  // namespace

void TDBConvertApp::GetSourceDBInfo(std::string& text) { text = DBInfo(FSourceDBObjectFactory.get()); }

void TDBConvertApp::GetDestDBInfo(std::string& text) { text = DBInfo(DestDBObjectFactory()); }
