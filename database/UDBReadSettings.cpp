/*
 * Keeps one row count for the whole program, which Load resets and reads from the INI file and
 * SetDBReadBuffer overwrites unchecked.
 */
#include "UDBReadSettings.h"

#include <climits>

#include "UDBImportSettings.h"
#include "UIniFile.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {

int& Rows() {
  static int rows = 50;
  return rows;
}

int ReadRows(const TIniFile& ini, const char* section) {
  int64_t v = 0;
  const std::string text = Trim(ini.ReadString(section, "ReadBuffer", ""));
  if (!TryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX) return 50;
  return static_cast<int>(v);
}

}  // namespace

int TDBReadSettings::DBReadBuffer() { return Rows(); }

void TDBReadSettings::SetDBReadBuffer(int rows) { Rows() = rows; }

void TDBReadSettings::Load() {
  Rows() = 50;
  const std::string file = TDBImportSettings::FileName();
  if (!FileExists(file)) return;
  const TIniFile ini(file, false);
  Rows() = ReadRows(ini, "DBRead");
  // Here 50 means not set, so even an explicit 50 gives way: [DBRead] 50 with [Unload] 200 yields
  // 200.
  if (Rows() == 50) Rows() = ReadRows(ini, "Unload");
}
