// Column names as the destination and structure lists compare them: without
// regard to letter case and to blanks at the end, so that a name saved in a
// session ("a") finds the same column read from a file header ("a ").
#pragma once

#include <string>
#include <string_view>

#include "UStringList.h"

bool SameFieldName(std::string_view a, std::string_view b);
// First position of name in a list of names, or -1.
int IndexOfFieldName(const TStringList& names, std::string_view name);
// First position of a name=value pair with this name, or -1.
int IndexOfFieldPair(const TStringList& pairs, std::string_view name);
// The value of the pair with this name, or the empty text.
std::string FieldPairValue(const TStringList& pairs, std::string_view name);
