/*
 * Takes "DEFINE" lines out of an SQL text and puts their values in place of the "&&name"
 * references. CollectDefines fills FValues and shortens the caller's line list; ReplaceDefines
 * then rewrites that list from FValues, so it must run second. Apply does both on a private copy
 * of a text.
 */
#include "UDefinedValuesParser.h"

#include <QString>
#include <algorithm>

#include "UInteraction.h"
#include "ULineTextParser.h"
#include "USysUtils.h"

namespace {

// The line's text from its first word when that word is "DEFINE" (any case),
// else empty.
std::string_view DefineDirective(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string_view rest = line.substr(i);
  if (rest.size() < 6 || !SameText(rest.substr(0, 6), "DEFINE")) return {};
  // The character after the word must be a blank or control character: "DEFINE x" passes, "DEFINED
  // x" does not. Without the unsigned cast, bytes above 127 could count as negative and pass as
  // blanks.
  if (rest.size() > 6 && static_cast<unsigned char>(rest[6]) > 32) return {};
  return rest;
}

// Works in one pass and does not search the inserted text again. The search text must not be
// empty, or pos would never advance.
std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t f = text.find(from, pos);
    if (f == std::string_view::npos) break;
    out.append(text.substr(pos, f - pos));
    out.append(to);
    pos = f + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

void TDefinedValuesParser::CollectDefines() {
  // Cleared even when there are no lines, so values of an earlier script cannot linger.
  FValues.Clear();
  if (!FLines) return;
  // The kept lines go to a second list because the loop is still reading FLines, and directive is
  // a view into its strings.
  TStringList kept;
  for (const std::string& line : *FLines) {
    std::string_view directive = DefineDirective(line);
    if (directive.empty()) {
      kept.Add(line);
      continue;
    }
    // Joins a name and its value into one word: "tbl = customers" becomes "tbl=customers".
    std::string d = ReplaceEvery(ReplaceEvery(directive, " =", "="), "= ", "=");
    const int64_t n = CountWords(d);
    for (int64_t i = 1; i <= n; ++i) {
      std::string word = GetWord(d, i);
      if (word.empty()) continue;
      FValues.Add(word.find('=') == std::string::npos ? word + "=" : word);
    }
  }
  *FLines = kept;
}

void TDefinedValuesParser::ReplaceDefines() {
  if (!FLines || FValues.Count() == 0) return;
  std::string text = FLines->Text();
  // Names longest first, so that "&&tbl2" is never taken for "&&tbl".
  std::vector<std::pair<std::string, std::string>> defs;
  for (int i = 0; i < FValues.Count(); ++i) defs.emplace_back(FValues.Names(i), FValues.ValueFromIndex(i));
  // The sort is stable, so of two equal names the one listed first is used.
  std::stable_sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t f = text.find("&&", pos);
    if (f == std::string::npos) break;
    out.append(text, pos, f - pos);
    bool replaced = false;
    for (const auto& [name, value] : defs) {
      // The comparison is case-sensitive. An empty name is skipped because it would match at every
      // "&&".
      if (!name.empty() && text.compare(f + 2, name.size(), name) == 0) {
        out.append(value);
        pos = f + 2 + name.size();
        replaced = true;
        break;
      }
    }
    // An unknown reference stays as typed, and the search goes on behind its "&&".
    if (!replaced) {
      out.append("&&");
      pos = f + 2;
    }
  }
  if (pos < text.size()) out.append(text, pos, std::string::npos);
  FLines->SetText(out);
}

std::string TDefinedValuesParser::AskValue(const std::string& name) {
  QString value;
  if (!TInteraction::Current().InputBox(QStringLiteral("Set Value"),
                                        QStringLiteral("Enter value for \"%1\"").arg(QString::fromStdString(name)), value))
    return {};
  return value.toStdString();
}

// All defines are collected before anything is replaced, so a "DEFINE" line also serves references
// above it.
std::string TDefinedValuesParser::Apply(std::string_view text, TStringList* values) {
  TStringList lines;
  lines.SetText(text);
  TDefinedValuesParser p(&lines);
  p.CollectDefines();
  p.ReplaceDefines();
  if (values) *values = p.DefinedValues();
  return lines.Text();
}
