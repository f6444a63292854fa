/*
 * Maps included source items to destinations through two sides that share one entry list. The run
 * counts only included entries, so SelectItem first turns its index into a position in Items, then
 * selects the source, settles the destination name and selects the destination. Both sets must be
 * assigned before that.
 */
#include "UNToNItemMapOptions.h"

#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UDestSetOptions.h"
#include "UNItemSourceSetOptions.h"
#include "USysUtils.h"

TNToNItemMapOptions::TNToNItemMapOptions(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& options)
    : FItemSourceSide(factory.NewSourceItemsOptions(options.SourceType)),
      FItemDestSide(factory.NewDestItemsOptions(options.DestType)) {
  // The sides keep a pointer to Items, a member of this object, so they must not be used after it
  // is gone.
  FItemSourceSide->SetItems(&Items);
  FItemDestSide->SetItems(&Items);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  FItemSourceSide->SaveToFile(fileName, section);
  FItemDestSide->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FItemSourceSide->LoadFromFile(fileName, section);
  FItemDestSide->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  if (!o || Items.size() != o->Items.size()) return false;
  for (size_t i = 0; i < Items.size(); ++i)
    if (!Items[i]->Equals(*o->Items[i])) return false;
  // The source sides are not compared. As entry equality is one-sided, swapping the two maps can
  // change the result.
  return FItemDestSide->Equals(*o->FItemDestSide);
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* set) {
  TItemMapOptions::SetSourceSet(set);
  // Only the destination side is told about the sets; the source side is not.
  FItemDestSide->SetSourceSet(set);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* set) {
  TItemMapOptions::SetDestSet(set);
  FItemDestSide->SetDestSet(set);
}

int TNToNItemMapOptions::GetItemCount() const {
  int n = 0;
  for (const auto& item : Items)
    if (item->Include) ++n;
  return n;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int seen = 0;
  for (size_t k = 0; k < Items.size(); ++k) {
    if (!Items[k]->Include) continue;
    // With the entries included, excluded, included, index 1 gives position 2. A negative index
    // matches nothing and ends in the exception.
    if (seen == index) return static_cast<int>(k);
    ++seen;
  }
  throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

void TNToNItemMapOptions::SelectItem(int index) {
  const int k = GetOriginIndex(index);
  const std::string sourceName = Items[k]->SourceItem;
  std::string destName = FItemDestSide->GetDestItem(k);
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(FSourceSet);
  if (!sourceSet) throw Exception("TNToNItemMapOptions.SelectItem: the source set is not a set of items.");
  sourceSet->SelectItem(sourceSet->IndexOfItem(sourceName));
  // The placeholder, in any letter case, gives way to the source item's display name.
  if (SameText(destName, "To Be Created")) destName = sourceSet->GetItemDisplayName(sourceName);
  destName = FItemDestSide->NormaliseDestName(destName);
  // The final name is stored in the entry, so later readers see the real destination instead of
  // the placeholder.
  Items[k]->DestItem = destName;
  // The source item must already be selected, because the default table name comes from the
  // current source.
  FDestSet->SelectItem({destName, sourceSet->CurrentSource().DefaultTableName});
  FDestSet->CurrentDest().IsNToN = true;
  FItemDestSide->SetSelectedSourceItem(sourceName);
}
