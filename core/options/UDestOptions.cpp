/*
 * Holds a destination's per-column settings and the writer a run uses. Columns enter through
 * AddDestItem or LoadDestItem, which share AddItem and differ only in whether the matcher is
 * asked. Field names are kept by position, while formats, null markers and numeric flags are found
 * by name. PrepareConvert is the step that readies the writer before rows are written.
 */
#include "UDestOptions.h"

#include "UFieldNameUtils.h"

void ClearDestItemInfo(TDestItemInfo& item) { item = TDestItemInfo(); }

TDestOptions::~TDestOptions() = default;

bool TDestOptions::Equals(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestOptions*>(&other);
  return o && DestFieldNames.Equals(o->DestFieldNames) && DateFormats.Equals(o->DateFormats) &&
         NullIfs.Equals(o->NullIfs);
}

void TDestOptions::AfterConstruction() {
  if (FSubObjectsCreated) return;
  // Set before the call, so a repeated or nested call does not create the objects twice.
  FSubObjectsCreated = true;
  CreateSubObjects();
}

TStringList TDestOptions::GetDestFieldNames() { return {}; }

void TDestOptions::FreeSubObjects() {
  // Compared before the reset, which would leave FDataWriter dangling; a writer kept by a subclass
  // stays selected.
  if (FDataWriter == FOwnedDataWriter.get()) FDataWriter = nullptr;
  FOwnedDataWriter.reset();
}

void TDestOptions::SetOwnedDataWriter(std::unique_ptr<TDataWriter> writer) {
  // Destroys the previously owned writer, so pointers to it obtained earlier become invalid.
  FOwnedDataWriter = std::move(writer);
  FDataWriter = FOwnedDataWriter.get();
}

void TDestOptions::ClearDestItems() {
  DestFieldNames.Clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericFields.Clear();
}

namespace {

// Replaces the value of the pair with this name or appends a pair.
void SetFieldPair(TStringList& pairs, const std::string& name, const std::string& value) {
  // Adding the same field again replaces its value, so a name keeps one pair.
  const int i = IndexOfFieldPair(pairs, name);
  if (i >= 0)
    pairs[i] = name + "=" + value;
  else
    pairs.Add(name + "=" + value);
}

}  // namespace

void TDestOptions::AddItem(const TDestItemInfo& item, bool askMatcher) {
  // Added even when the name is empty, so that positions keep matching the destination columns.
  DestFieldNames.Add(item.Name);
  // When the matcher is to be asked but none is set, the date format is dropped.
  if (!item.Name.empty() && !item.DateFormat.empty() &&
      (!askMatcher || (FDateFormatMatcher && FDateFormatMatcher->AcceptsColumn(item.Name))))
    SetFieldPair(DateFormats, item.Name, item.DateFormat);
  if (!item.NullIf.empty()) SetFieldPair(NullIfs, item.Name, item.NullIf);
  if (item.IsNumeric) NumericFields.Add(item.Name);
}

void TDestOptions::AddDestItem(const TDestItemInfo& item) { AddItem(item, true); }

void TDestOptions::LoadDestItem(const TDestItemInfo& item) { AddItem(item, false); }

const std::string& TDestOptions::GetDestFieldName(int index) const { return DestFieldNames[index]; }

// Looked up by name because DateFormats skips columns without a format: if only column 2 has one,
// its pair sits at position 0.
std::string TDestOptions::GetDateFormat(int index) const {
  return FieldPairValue(DateFormats, DestFieldNames[index]);
}

std::string TDestOptions::GetNullIf(int index) const { return FieldPairValue(NullIfs, DestFieldNames[index]); }

bool TDestOptions::IsNumericField(int index) const {
  return IndexOfFieldName(NumericFields, DestFieldNames[index]) >= 0;
}

void TDestOptions::PrepareConvert() {
  // Refresh runs first so that the writer is built from up-to-date state.
  Refresh();
  CreateDataWriter();
}
