// The rows-per-fetch setting of new database readers: "ReadBuffer" of the
// per-user "config.ini", section [DBRead], with [Unload] as fallback.
#pragma once

class TDBReadSettings {
public:
  TDBReadSettings() = delete;

  // 50 until Load has run.
  static int DBReadBuffer();
  static void SetDBReadBuffer(int rows);
  // Once when the program starts: 50; then, when "config.ini" exists,
  // [DBRead] "ReadBuffer" (default 50); when that gives 50, [Unload]
  // "ReadBuffer" (default 50). A value that is no whole number counts as
  // missing. The factory applies the bounds 1..65535 when it makes a reader.
  static void Load();
};
