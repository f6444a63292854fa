/*
 * Gives option models a shared check for integer settings, with one error text that names the
 * file, key and value, and a default description.
 */
#include "UDataConvertModel.h"

#include "UClassName.h"
#include "UIniFile.h"
#include "USysUtils.h"

std::string TDataConvertModel::Describe() const { return "DataConvertModel class " + ClassNameOf(*this); }

int64_t TDataConvertModel::CheckIntegerValue(const std::string& fileName, const std::string& key,
                                             const std::string& value, int64_t lo, int64_t hi,
                                             const std::string& accepted) {
  int64_t v = 0;
  // The range is tested only after the text converts, so bad text and out-of-range numbers end in
  // the same error.
  if (TryStrToInt64(value, v) && v >= lo && v <= hi) return v;
  throw Exception("Session file \"" + fileName + "\": \"" + key + "\" is \"" + value + "\", but it must be " +
                  (accepted.empty() ? "a whole number from " + IntToStr(lo) + " to " + IntToStr(hi) : accepted) +
                  ".");
}

int64_t TDataConvertModel::ReadIntegerKey(const TIniFile& ini, const std::string& section, const std::string& key,
                                          int64_t def, int64_t lo, int64_t hi, const std::string& accepted) {
  const std::string value = ini.ReadString(section, key, "");
  // The default is returned without a range check; with a lower bound of 1, a blank gives def but
  // "0" raises.
  if (Trim(value).empty()) return def;
  return CheckIntegerValue(ini.FileName(), key, value, lo, hi, accepted);
}
