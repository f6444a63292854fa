// Values defined in an SQL text for "&&" references: a line whose first word
// is "DEFINE" defines the names after it ("DEFINE tbl = customers dt=2024"),
// and every "&&name" in the text becomes the value. "DEFINE" lines are for
// the SQL window only: they are taken out of the text that runs.
#pragma once

#include <string>
#include <string_view>

#include "UStringList.h"

class TDefinedValuesParser {
public:
  // The lines of the script the parser works on (not owned).
  explicit TDefinedValuesParser(TStringList* scriptLines = nullptr) : FLines(scriptLines) {}
  void SetScriptLines(TStringList* lines) { FLines = lines; }

  // The defined values (name=value) of the script lines; "DEFINE" lines are
  // removed from the script. In a "DEFINE" line blanks around "=" are
  // dropped; every word after "DEFINE" (double quotes group) defines a
  // name, a word without "=" a name with an empty value.
  void CollectDefines();
  // Every "&&" + a defined name in the script is replaced by the value; at a
  // reference the longest defined name that follows wins, and a value is
  // never searched for references again. Nothing changes when nothing is
  // defined.
  void ReplaceDefines();
  // The input box "Set Value" / "Enter value for \"name\""; empty when
  // cancelled.
  static std::string AskValue(const std::string& name);

  const TStringList& DefinedValues() const { return FValues; }
  // The whole text with the defines of its lines replaced.
  static std::string Apply(std::string_view text, TStringList* values = nullptr);

private:
  TStringList* FLines;
  TStringList FValues;
};
