/*
 * Reads the current row's value through the owning query at the field's index; the number readers
 * parse that text on each call and keep nothing.
 */
#include "UUniField.h"

#include "USysUtils.h"
#include "UUniQuery.h"

bool TUniField::IsNull() const { return FQuery->ValueIsNull(FIndex); }

std::string_view TUniField::AsStringView() const { return FQuery->ValueText(FIndex); }

int64_t TUniField::AsInteger() const {
  if (IsNull()) return 0;
  int64_t v = 0;
  // Blanks around the number are dropped before parsing, and the trimmed text is what the message
  // quotes.
  std::string t = Trim(AsStringView());
  if (!TryStrToInt64(t, v)) throw Exception("'" + t + "' is not a valid integer value");
  return v;
}

double TUniField::AsFloat() const {
  if (IsNull()) return 0;
  double v = 0;
  std::string t = Trim(AsStringView());
  if (!TryStrToFloat(t, v)) throw Exception("'" + t + "' is not a valid floating point value");
  return v;
}
