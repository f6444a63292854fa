// The field-map string and its parsed form.
//
// A field map says, for every column of a source, whether it is converted,
// into which destination field, with which date format and whether the
// value is written as a number. As text it has one entry per source column,
// in source column order, joined by "|"; each entry holds Include, source
// field, destination field, date format and numeric flag joined by "#":
//   -1#a#b#yyyy-mm-dd#0|0#c###0
// Include and the numeric flag are written "-1" / "0" and read as booleans
// ("-1", "1" and other non-zero numbers, "True", "False", "0"); the date
// format and the numeric flag may be missing. A name or format holding "|",
// "#" or "%" is written with these three characters as "%7C", "%23" and
// "%25", and read back to them, so a column such as "Item #" keeps its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TFieldsMapItemInfo {
  bool Include = false;
  std::string SourceField;
  std::string DestField;
  std::string DateFormat;  // empty when none
  std::string NullIf;      // not carried by the map string
  bool IsNumeric = false;
};

using TFieldsMapItemInfos = std::vector<TFieldsMapItemInfo>;

// The entries of a map string, in order. An empty (or blank) string is a
// map without entries. Raises Exception for an Include or numeric part that
// is no boolean text ("'x' is not a valid boolean value") and for an entry of
// fewer than three parts.
TFieldsMapItemInfos ParseFieldsMapItems(std::string_view mapString);
// The map string of the entries (NullIf is not written).
std::string FieldsMapItemsToString(const TFieldsMapItemInfos& items);
// One entry: Include, source, destination, date format and numeric flag.
std::string FieldsMapEntry(bool include, std::string_view sourceField, std::string_view destField,
                           std::string_view dateFormat, bool isNumeric);

// A name or format as it stands in a map string, and back.
std::string EncodeFieldsMapPart(std::string_view text);
std::string DecodeFieldsMapPart(std::string_view text);
// The map string's boolean conversion; raises Exception for any other text.
bool FieldsMapTextToBool(std::string_view text);
