/*
 * Proposes a field map by matching source column names to destination names regardless of case,
 * and checks a map string before use. The check returns a message for the first problem found or
 * an empty string when there is none, but a malformed map still raises from the parser.
 */
#include "UFieldsMapper.h"

#include "UDestOptions.h"
#include "UFieldsMapItemInfo.h"
#include "USourceOptions.h"
#include "UStringList.h"
#include "USysUtils.h"

void TFieldsMapper::BuildAutoMap() {
  if (!SourceOptions || !DestOptions) throw Exception("The field mapper has no source or no destination");
  const TStringList destNames = DestOptions->GetDestFieldNames();
  TStringList lowerNames;
  for (int k = 0; k < destNames.Count(); ++k) lowerNames.Add(LowerCase(destNames[k]));
  TDateFormatMatcher* matcher = DestOptions->DateFormatMatcher();
  // Source names are taken over as new destination fields only when the destination lists no
  // fields at all; otherwise an unmatched column is left out.
  const bool newFields = DestOptions->AllowsNewFields() && destNames.Empty();

  const TStringList& columns = SourceOptions->ColumnNames;
  std::string map;
  for (int i = 0; i < columns.Count(); ++i) {
    const std::string& source = columns[i];
    const std::string lower = LowerCase(source);
    int found = -1;
    // The first match wins and stays available, so "Id" and "ID" can both map to one field, which
    // CheckMapString then reports.
    for (int k = 0; k < lowerNames.Count() && found < 0; ++k)
      if (lowerNames[k] == lower) found = k;
    bool include = false;
    std::string dest, dateFormat;
    if (found >= 0) {
      include = true;
      dest = destNames[found];
      if (matcher) dateFormat = matcher->MatchColumnFormat(dest, i, SourceOptions->SampleRows);
    } else if (newFields) {
      include = true;
      dest = source;
    }
    if (i > 0) map += '|';
    // Unmatched columns get an entry too, because an entry's position is what identifies its
    // source column.
    map += FieldsMapEntry(include, source, dest, dateFormat, false);
  }
  MapString = map;
}

std::string TFieldsMapper::CheckMapString(const std::string& mapString) const {
  const TFieldsMapItemInfos items = ParseFieldsMapItems(mapString);
  std::vector<size_t> included;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Include) continue;
    if (items[i].DestField.empty()) return "please config field #" + IntToStr(static_cast<int64_t>(i) + 1);
    included.push_back(i);
  }
  if (included.empty()) return "please select fields";
  // Positions are those in the whole map, counted from 1. For destinations "A", "b", "a", k is 0
  // and l is 2, so field #3 is reported against field #1.
  for (size_t k : included)
    for (size_t l : included)
      if (l != k && SameText(items[l].DestField, items[k].DestField))
        return "Destination field #" + IntToStr(static_cast<int64_t>(l) + 1) + " should not same as destination field #" +
               IntToStr(static_cast<int64_t>(k) + 1) + " please change it";
  return {};
}
