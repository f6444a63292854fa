/*
 * Converts field maps between their text form and a list of items. Writing encodes each name and
 * format before joining the parts, and reading splits on the separators before decoding, so an
 * encoded "|" or "#" cannot break an entry apart. Both directions rest on the same three codes,
 * which must change together.
 */
#include "UFieldsMapItemInfo.h"

#include "UStringList.h"
#include "USysUtils.h"
#include "UTextUtils.h"

bool FieldsMapTextToBool(std::string_view text) {
  // Text that is no boolean comes back as whichever default was passed, so two calls with opposite
  // defaults disagree exactly then: "x" gives true, then false, and raises.
  const bool asTrue = StrToBoolDef(text, true);
  if (asTrue != StrToBoolDef(text, false)) throw Exception("'" + std::string(text) + "' is not a valid boolean value");
  return asTrue;
}

std::string EncodeFieldsMapPart(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The percent sign is encoded too, otherwise a column really named "a%23" would be read back
    // as "a#".
    if (c == '%')
      out += "%25";
    else if (c == '#')
      out += "%23";
    else if (c == '|')
      out += "%7C";
    else
      out += c;
  }
  return out;
}

std::string DecodeFieldsMapPart(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A code needs two characters after the percent sign; a shorter tail such as "50%" is copied
    // as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string code = UpperCase(text.substr(i + 1, 2));
      const char c = code == "25" ? '%' : code == "23" ? '#' : code == "7C" ? '|' : 0;
      // An unknown code leaves c at 0 and the percent sign is kept as plain text. Skipping a known
      // code whole means "%2523" becomes "%23" and is not decoded again.
      if (c != 0) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string FieldsMapEntry(bool include, std::string_view sourceField, std::string_view destField,
                           std::string_view dateFormat, bool isNumeric) {
  return BoolToStr(include) + "#" + EncodeFieldsMapPart(sourceField) + "#" + EncodeFieldsMapPart(destField) + "#" +
         EncodeFieldsMapPart(dateFormat) + "#" + BoolToStr(isNumeric);
}

std::string FieldsMapItemsToString(const TFieldsMapItemInfos& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '|';
    const TFieldsMapItemInfo& item = items[i];
    out += FieldsMapEntry(item.Include, item.SourceField, item.DestField, item.DateFormat, item.IsNumeric);
  }
  return out;
}

TFieldsMapItemInfos ParseFieldsMapItems(std::string_view mapString) {
  TFieldsMapItemInfos items;
  if (Trim(mapString).empty()) return items;
  TStringList entries, parts;
  SplitText(mapString, '|', entries);
  for (int i = 0; i < entries.Count(); ++i) {
    SplitText(entries[i], '#', parts);
    if (parts.Count() < 3)
      throw Exception("Field map entry #" + IntToStr(i + 1) + " has fewer than three parts: " + entries[i]);
    TFieldsMapItemInfo item;
    item.Include = FieldsMapTextToBool(parts[0]);
    item.SourceField = DecodeFieldsMapPart(parts[1]);
    item.DestField = DecodeFieldsMapPart(parts[2]);
    if (parts.Count() >= 4) item.DateFormat = DecodeFieldsMapPart(parts[3]);
    if (parts.Count() >= 5) item.IsNumeric = FieldsMapTextToBool(parts[4]);
    items.push_back(std::move(item));
  }
  return items;
}
