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
  if (rest.size() > 6 && static_cast<unsigned char>(rest[6]) > 32) return {};
  return rest;
}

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

// The names a "DEFINE" line defines, added to values: blanks around "=" are
// dropped; every word after "DEFINE" (double quotes group) defines a name,
// a word without "=" a name with an empty value.
void AddDefines(std::string_view directive, TStringList& values) {
  std::string d = ReplaceEvery(ReplaceEvery(directive, " =", "="), "= ", "=");
  const int64_t n = CountWords(d);
  for (int64_t i = 1; i <= n; ++i) {
    std::string word = GetWord(d, i);
    if (word.empty()) continue;
    values.Add(word.find('=') == std::string::npos ? word + "=" : word);
  }
}

// Every "&&" + a defined name in text replaced by its value; at a reference
// the longest defined name that follows wins, and a value is never searched
// for references again.
std::string ReplaceIn(const std::string& text, const TStringList& values) {
  if (values.Count() == 0) return text;
  std::vector<std::pair<std::string, std::string>> defs;
  for (int i = 0; i < values.Count(); ++i) defs.emplace_back(values.Names(i), values.ValueFromIndex(i));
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
      if (!name.empty() && text.compare(f + 2, name.size(), name) == 0) {
        out.append(value);
        pos = f + 2 + name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out.append("&&");
      pos = f + 2;
    }
  }
  if (pos < text.size()) out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

void TDefinedValuesParser::CollectDefines() {
  FValues.Clear();
  if (!FLines) return;
  TStringList kept;
  for (const std::string& line : *FLines) {
    std::string_view directive = DefineDirective(line);
    if (directive.empty())
      kept.Add(line);
    else
      AddDefines(directive, FValues);
  }
  *FLines = kept;
}

void TDefinedValuesParser::ReplaceDefines() {
  if (!FLines || FValues.Count() == 0) return;
  FLines->SetText(ReplaceIn(FLines->Text(), FValues));
}

std::string TDefinedValuesParser::Process(std::string_view text) {
  FValues.Clear();
  std::string kept;
  kept.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    size_t next = end;
    if (end == std::string_view::npos)
      end = next = text.size();
    else
      next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    std::string_view directive = DefineDirective(text.substr(pos, end - pos));
    if (directive.empty())
      kept.append(text.substr(pos, next - pos));
    else
      AddDefines(directive, FValues);
    pos = next;
  }
  return ReplaceIn(kept, FValues);
}

std::string TDefinedValuesParser::AskValue(const std::string& name) {
  QString value;
  if (!TInteraction::Current().InputBox(QStringLiteral("Set Value"),
                                        QStringLiteral("Enter value for \"%1\"").arg(QString::fromStdString(name)), value))
    return {};
  return value.toStdString();
}

std::string TDefinedValuesParser::Apply(std::string_view text, TStringList* values) {
  TDefinedValuesParser p;
  std::string result = p.Process(text);
  if (values) *values = p.DefinedValues();
  return result;
}
