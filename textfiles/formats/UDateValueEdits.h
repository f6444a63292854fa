// Text edits shared by the date converters of the kinds that read date
// values without a format (Access, DBF, SQL Server): rewrites of a value of
// a known generic format into year-first or otherwise accepted text.
#pragma once

#include <string>
#include <string_view>

namespace DateValueEdits {

// Characters a..b of v, 1-based and inclusive, clipped to the text.
std::string Chars(std::string_view v, size_t a, size_t b);
// Characters a to the end, 1-based.
std::string CharsFrom(std::string_view v, size_t a);
// The parts before and after the first occurrence of x (empty when absent).
std::string Before(std::string_view v, std::string_view x);
std::string After(std::string_view v, std::string_view x);
std::string ReplaceAll(std::string_view v, std::string_view from, std::string_view to);
std::string ReplaceFirst(std::string_view v, std::string_view from, std::string_view to);
// "d" + sep + "m" + sep + "y" split into three parts, written year "-"
// month "-" day; false (v unchanged) when v has fewer than three parts.
bool DayMonthYearToIso(std::string& v, char sep);
// "dy mon dd hh24:mi:ss TZR yyyy": rest ("dy mon dd hh24:mi:ss"), zone
// and year, taken as the last two words, whatever the zone's length; false
// when the text has fewer than three words.
bool SplitZoneAndYear(std::string_view v, std::string& rest, std::string& zone, std::string& year);

// The rewrite of the Access table, for the formats both Access and DBF
// convert and, with access set, those only Access converts. False when the
// format has no row (the value is unchanged then).
bool ConvertAccessValue(std::string& v, const std::string& format, bool access);

}  // namespace DateValueEdits
