/*
 * Creates sessions together with the option models, wizard pages, executors and outputers they
 * use. The type options decide which item map, source set and destination set belong together: one
 * to one, many to one or many to many. Folder choices and table destinations come from maker
 * tables that are filled at run time through the Register methods. To open a session file, the
 * type options are settled first, because they determine which models the session is built with,
 * and only then does the session load its keys.
 */
#include "UConvertSessionObjectFactory.h"

#include "UConvertSessionExecutor.h"
#include "ConvertFileUtils.h"
#include "U1ItemDestSetOptions.h"
#include "U1ItemSourceSetOptions.h"
#include "U1To1ItemMapOptions.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetChoiceOptions.h"
#include "UFileDestTarget.h"
#include "UItemMapSide.h"
#include "ULogConvertOutputer.h"
#include "UNItemDestSetOptions.h"
#include "UNItemSourceSetOptions.h"
#include "UNTo1ItemMapOptions.h"
#include "UNToNItemMapOptions.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// The slot is returned by reference so that callers can assign it. As a local static it exists
// from the first call on, even when that call comes during the start-up of another unit.
TConvertSessionObjectFactory*& FactorySlot() {
  static TConvertSessionObjectFactory* factory = nullptr;
  return factory;
}

// The table belongs to the program and not to one factory object, so a maker registered once
// serves whichever factory is in use and outlasts it.
std::map<TSourceSetChoiceKind, TConvertSessionObjectFactory::TSourceSetChoiceMaker>& ChoiceMakers() {
  static std::map<TSourceSetChoiceKind, TConvertSessionObjectFactory::TSourceSetChoiceMaker> makers;
  return makers;
}

std::map<TDestOptionsKind, TConvertSessionObjectFactory::TDestOptionsMaker>& DestMakers() {
  static std::map<TDestOptionsKind, TConvertSessionObjectFactory::TDestOptionsMaker> makers;
  return makers;
}

template <class TKind, class TMaker>
void Register(std::map<TKind, TMaker>& makers, TKind kind, TMaker maker) {
  // An empty maker withdraws the registration. Make then reports the kind as missing instead of
  // calling an empty maker.
  if (maker)
    makers[kind] = std::move(maker);
  else
    makers.erase(kind);
}

template <class TKind, class TMaker>
auto Make(const std::map<TKind, TMaker>& makers, TKind kind) {
  const auto it = makers.find(kind);
  // The type of kind selects the ModelClassName overload, so a missing table maker raises "No
  // maker is registered for TTableDestOptions."
  if (it == makers.end()) throw Exception("No maker is registered for " + ModelClassName(kind) + ".");
  return it->second();
}
}  // namespace

std::string ModelClassName(TSourceSetChoiceKind kind) {
  switch (kind) {
    case TSourceSetChoiceKind::Folder:
      return "TFolderChoiceOptions";
  }
  // A kind without a case yields an empty name, which would leave the error text of Make without a
  // class; a new kind needs its own case above.
  return {};
}

std::string ModelClassName(TDestOptionsKind kind) {
  switch (kind) {
    case TDestOptionsKind::Table:
      return "TTableDestOptions";
  }
  return {};
}

TConvertSessionObjectFactory* GetSessionObjectFactory() {
  // A factory must have been installed with SetSessionObjectFactory before this call; callers get
  // an exception and not a null pointer.
  if (!FactorySlot()) throw Exception("The session object factory is not created.");
  return FactorySlot();
}

// The slot does not own the factory. Installing another one, or null, leaves the previous object
// alive.
void SetSessionObjectFactory(TConvertSessionObjectFactory* factory) { FactorySlot() = factory; }

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;

TConvertSessionObjectFactory::~TConvertSessionObjectFactory() {
  // The slot is cleared only while it still points here, so destroying a replaced factory does not
  // remove its successor.
  if (FactorySlot() == this) FactorySlot() = nullptr;
}

void TConvertSessionObjectFactory::Initialise() {
  if (FInitialised) return;
  // The flag is set before the registrations run, so a repeated or nested call returns at once.
  FInitialised = true;
  RegisterConvertTypes();
  RegisterSessionFileSettings();
}

void TConvertSessionObjectFactory::RegisterSourceSetChoiceMaker(TSourceSetChoiceKind kind,
                                                                TSourceSetChoiceMaker maker) {
  Register(ChoiceMakers(), kind, std::move(maker));
}

void TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind kind, TDestOptionsMaker maker) {
  Register(DestMakers(), kind, std::move(maker));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::MakeSourceSetChoice(
    TSourceSetChoiceKind kind) {
  return Make(ChoiceMakers(), kind);
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::MakeDestOptions(TDestOptionsKind kind) {
  return Make(DestMakers(), kind);
}

std::unique_ptr<TWizardPageObject> TConvertSessionObjectFactory::MakePage(TWizardPageKind kind,
                                                                          const TConvertTypeOptions* options) {
  TWizardPageRequest request(kind);
  request.Options = options;
  return NewWizardPage(request);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string ext = ExtractFileExt(fileName);
  for (int i = 0; i < ConvertTypes.Count(); ++i)
    if (ConvertTypes.Names(i) == ext) return true;
  return false;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSessionFromFile(const std::string& fileName) {
  std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::CreateFromFile(fileName);
  if (!options) {
    // When the file yields no options, the convert type comes from its extension.
    // AfterConstruction is called explicitly because make_unique itself only runs the constructor.
    options = std::make_unique<TConvertTypeOptions>(GetConvertTypeOfExt(ExtractFileExt(fileName)));
    options->AfterConstruction();
  }
  // The two placeholder types are replaced before NewSession, because the session's constructor
  // already picks the destination set by DestType. If the file's type reads as "Txt", "SelectFile"
  // becomes "Txt" and "SelectFileSet" becomes "TxtSet".
  if (options->DestType == "SelectFile")
    options->DestType = TConvertTypeOptions::ReadLegacyDestType(fileName);
  else if (options->DestType == "SelectFileSet")
    options->DestType = TConvertTypeOptions::ReadLegacyDestType(fileName) + "Set";
  std::unique_ptr<TConvertSession> session = NewSession(std::move(options));
  // NewSession has already applied the registered file setting, so loading uses its section name
  // if there is one and detects the section otherwise.
  session->LoadFromFile(fileName);
  return session;
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewSessionExecutor(const std::string&) {
  return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewSessionOutputer(const std::string& fileName,
                                                                            const std::string& logFileName) {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFileName(logFileName);
  return outputer;
}

std::unique_ptr<TFileDestTarget> TConvertSessionObjectFactory::NewDestFileFormat(const std::string& text) {
  return nullptr;
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const std::string& convertType) const {
  const auto it = SessionFileSettings.find(convertType);
  // An unregistered type gets a default-made setting. Where the section name is empty, the session
  // detects it on loading and falls back on "Convert" on saving.
  return it == SessionFileSettings.end() ? TSessionFileSetting() : it->second;
}

std::string TConvertSessionObjectFactory::GetConvertTypeOfExt(const std::string& ext) const {
  const int i = ConvertTypes.IndexOfName(ext);
  // An empty extension is given no type even if the list has an entry with an empty name. The
  // index is tested first, so a failed search does not reach ValueFromIndex.
  return i < 0 || ext.empty() ? std::string() : ConvertTypes.ValueFromIndex(i);
}

bool TConvertSessionObjectFactory::IsFileSourceType(const std::string& sourceType) {
  // The whole name is compared, including case: "Csv" matches, while "CsvSet" and "csv" do not.
  static const char* const types[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
  for (const char* t : types)
    if (sourceType == t) return true;
  return false;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    std::unique_ptr<TConvertTypeOptions> options) {
  // The setting is looked up before options is moved into the session, since the pointer is null
  // afterwards.
  const TSessionFileSetting setting = GetSessionFileSetting(options->ConvertType);
  // The session keeps this factory's address and uses it again in LoadFromFile and NewEmptyCopy,
  // so the factory must outlive it.
  auto session = std::make_unique<TConvertSession>(*this, std::move(options));
  session->SetFileSetting(setting);
  return session;
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& options) {
  // NewSourceSetOptions and NewDestSetOptions make the same distinctions, and the three must
  // agree, because the session links the item map to the sets they return. A type that fits none
  // of them raises an exception.
  if (options.Is1To1()) return NewModel<T1To1ItemMapOptions>();
  if (options.IsNTo1()) return NewModel<TNTo1ItemMapOptions>();
  if (options.IsNToN()) return NewModel<TNToNItemMapOptions>(*this, options);
  throw Exception("TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " +
                  options.GetTypeDescription());
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& options) {
  if (options.Is1To1()) return NewModel<T1ItemSourceSetOptions>(*this, options.SourceType);
  if (options.IsNTo1())
    return NewModel<TNItemSourceSetOptions>(*this, RemoveSetSuffix(options.SourceType), "SetTypeNTo1");
  if (options.IsNToN())
    return NewModel<TNItemSourceSetOptions>(*this, RemoveSetSuffix(options.SourceType), "SetTypeNToN");
  throw Exception("TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " +
                  options.GetTypeDescription());
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& options) {
  // Many sources loaded into one destination still need a single destination item, so both cases
  // share a class and pass DestType on unchanged. Only many to many needs a destination for each
  // item and removes the suffix.
  if (options.Is1To1() || options.IsNTo1()) return NewModel<T1ItemDestSetOptions>(*this, options.DestType);
  if (options.IsNToN()) return NewModel<TNItemDestSetOptions>(*this, RemoveSetSuffix(options.DestType));
  throw Exception("TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " +
                  options.GetTypeDescription());
}

std::unique_ptr<TWizardPageObject> TConvertSessionObjectFactory::NewItemMapDlg(const TConvertTypeOptions& options) {
  return MakePage(TWizardPageKind::ItemMap, &options);
}

std::unique_ptr<TWizardPageObject> TConvertSessionObjectFactory::NewSummaryDlg(const TConvertTypeOptions& options) {
  // The whole type must equal "Table" to get the preview page; a type with a set suffix gets the
  // simple summary.
  return MakePage(options.DestType == "Table" ? TWizardPageKind::PreviewSummary : TWizardPageKind::SimpleSummary,
                  &options);
}

std::unique_ptr<TWizardPageObject> TConvertSessionObjectFactory::NewOutputDlg(const TConvertTypeOptions& options) {
  // Both modes with many sources share the OutputAll page, even when they write to one
  // destination.
  return MakePage(options.Is1To1() ? TWizardPageKind::Output : TWizardPageKind::OutputAll, &options);
}
