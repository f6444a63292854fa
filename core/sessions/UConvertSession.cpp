/*
 * Keeps one conversion task together as a list of option models. The constructor obtains the
 * models, links the item map to both sets and keeps plain pointers beside the owning list FModels;
 * saving, loading, comparing and logging walk that list in order. ConfigOne prepares a run of one
 * item by selecting it in the item map and then pointing the shared convert item at the current
 * source and destination.
 */
#include "UConvertSession.h"

#include "UConvertItem.h"
#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UFileSourceOptions.h"
#include "UItemMapOptions.h"
#include "ULog.h"
#include "UPaths.h"
#include "USourceSetOptions.h"
#include "USysUtils.h"

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory, std::unique_ptr<TConvertTypeOptions> options)
    : FFactory(&factory) {
  // The plain pointers are taken before the owners are moved into FModels. Moving a unique_ptr
  // leaves the object where it is, so they stay valid as long as the list holds the models.
  FTypeOptions = options.get();
  std::unique_ptr<TSourceSetOptions> sourceSet = factory.NewSourceSetOptions(*options);
  std::unique_ptr<TDestSetOptions> destSet = factory.NewDestSetOptions(*options);
  std::unique_ptr<TItemMapOptions> itemMap = factory.NewItemMapOptions(*options);
  auto rowsSelect = NewModel<TConvertRowsSelectOptions>();
  auto misc = NewModel<TConvertMiscOptions>();
  itemMap->SetSourceSet(sourceSet.get());
  itemMap->SetDestSet(destSet.get());
  FSourceSet = sourceSet.get();
  FDestSet = destSet.get();
  FItemMap = itemMap.get();
  FRowsSelect = rowsSelect.get();
  FMisc = misc.get();
  // Equals compares models by position, so this order must be the same for every session. The item
  // map must also stay behind the two sets, because the destructor frees from the end.
  FModels.push_back(std::move(options));
  FModels.push_back(std::move(sourceSet));
  FModels.push_back(std::move(destSet));
  FModels.push_back(std::move(itemMap));
  FModels.push_back(std::move(rowsSelect));
  FModels.push_back(std::move(misc));
  FConvertItem = std::make_unique<TConvertItem>();
}

TConvertSession::~TConvertSession() {
  // The convert item goes first because ConfigOne has given it pointers to the models.
  FConvertItem.reset();
  // The item map refers to the sets: free the models from the last.
  while (!FModels.empty()) FModels.pop_back();
}

int TConvertSession::GetItemCount() const { return FItemMap->GetItemCount(); }

void TConvertSession::ConfigOne(int i) {
  // A run starts at item 0: whatever an earlier run prepared is not this
  // run's.
  if (i == 0) FConvertItem->ResetRunState();
  // The item is selected before the current source and destination are read below.
  FItemMap->SelectItem(i);
  LogModels();
  TConvertItem& item = *FConvertItem;
  item.HasManyItems = GetItemCount() > 1;
  item.TypeOptions = FTypeOptions;
  item.SourceOptions = &FSourceSet->CurrentSource();
  item.DestOptions = &FDestSet->CurrentDest();
  item.RowsSelect = FRowsSelect;
  item.Misc = FMisc;
  // The check is made per item, since each item may read another file; it is passed over for other
  // kinds of source and when no log file is set.
  if (const auto* fileSource = dynamic_cast<const TFileSourceOptions*>(item.SourceOptions))
    if (!FMisc->LogFile.empty() && fileSource->GetSourceName() == FMisc->LogFile)
      throw Exception("Log File can not set to Source Data File.");
}

bool TConvertSession::NeedConvertData() const { return FDestSet->CurrentDest().NeedConvertData(); }

void TConvertSession::AfterConvertOne(int i) { FItemMap->AfterConvertOne(); }

void TConvertSession::LogModels() const {
  TLogger* log = TLog::GetLogger();
  for (const auto& model : FModels) log->Debug(model->Describe());
}

std::string TConvertSession::GetSourceItemName() const { return FSourceSet->CurrentSource().GetItemName(); }

std::string TConvertSession::GetDestItemName() const { return FDestSet->CurrentDest().GetDestItemName(); }

void TConvertSession::SaveToFile(const std::string& fileName) {
  TTaskSession::SaveToFile(fileName);
  SaveModels(fileName);
}

void TConvertSession::SaveModels(const std::string& fileName) {
  // The default is stored in FileSetting, so later saves and loads of this session use the same
  // section.
  if (FileSetting.SectionName.empty()) FileSetting.SectionName = "Convert";
  for (const auto& model : FModels) model->SaveToFile(fileName, FileSetting.SectionName);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  // A section name that is already set takes precedence over the one detected in the file.
  if (FileSetting.SectionName.empty()) FileSetting.SectionName = DetectSessionSection(fileName);
  for (const auto& model : FModels) {
    model->LoadFromFile(fileName, FileSetting.SectionName);
    model->Refresh();
  }
  // This runs after the models have loaded, so a stored type wins over the extension. An extension
  // that is not registered leaves the type empty.
  if (FTypeOptions->ConvertType.empty())
    FTypeOptions->ConvertType = FFactory->GetConvertTypeOfExt(ExtractFileExt(fileName));
}

bool TConvertSession::Equals(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  // The size test keeps the indexed access to the other session's models in range.
  if (!o || FModels.size() != o->FModels.size()) return false;
  for (size_t i = 0; i < FModels.size(); ++i)
    if (!FModels[i]->Equals(*o->FModels[i])) return false;
  return true;
}

bool TConvertSession::IsBlank() const {
  // A session with a file name is not blank, whatever it holds; one without is blank until it has
  // both a destination name and at least one item.
  return FileName.empty() && (FDestSet->GetDestName().empty() || GetItemCount() == 0);
}

std::unique_ptr<TTaskSession> TConvertSession::NewEmptyCopy() const {
  // Going through the factory gives the copy its own models and the file setting registered for
  // its convert type; only the type options are derived from this session.
  return FFactory->NewSession(FTypeOptions->CloneWithDefaults());
}

std::string TConvertSession::Describe() const {
  return "From : " + FSourceSet->GetSourceName() + "\r\n" + "To : " + FDestSet->GetDestName();
}
