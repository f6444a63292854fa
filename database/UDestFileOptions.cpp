/*
 * Keeps the output file and its encoding in one section of an ini file. Saving writes the current
 * keys only, while loading falls back to the older keys when a current one is missing or empty.
 */
#include "UDestFileOptions.h"

#include "UIniFile.h"
#include "USysUtils.h"

void TDestFileOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName, false);
  ini.WriteString(section, "DestFile", DestFile);
  ini.WriteString(section, "Encoding", Encoding);
  ini.UpdateFile();
}

void TDestFileOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TIniFile ini(fileName, false);
  DestFile = ini.ReadString(section, "DestFile", "");
  if (DestFile.empty()) DestFile = ini.ReadString(section, "DataFile", "");
  Encoding = ini.ReadString(section, "Encoding", "");
  // The older boolean is looked at only without an "Encoding". With neither key the default "0"
  // applies, which gives "ANSI".
  if (Encoding.empty()) {
    const std::string text = ini.ReadString(section, "UseUnicode", "0");
    bool unicode = false;
    if (text == "1" || SameText(text, "True"))
      unicode = true;
    else if (text == "0" || SameText(text, "False"))
      unicode = false;
    else
      throw Exception("'" + text + "' is not a valid boolean value");
    Encoding = unicode ? "Unicode" : "ANSI";
  }
}

bool TDestFileOptions::Equals(const TDataConvertModel& other) const {
  // The cast gives null for a model of another type, which then compares as unequal.
  const auto* o = dynamic_cast<const TDestFileOptions*>(&other);
  return o && DestFile == o->DestFile && Encoding == o->Encoding;
}
