// What the write path takes from the program's settings for one run: the
// sessions that write batches side by side, the bytes the rows held in
// batches may take, and how long the decision on a lost commit waits for the
// server. Whoever starts the run hands it to the writer (TUniDBWriter::
// SetWriteSettings): the table destination options read the program's
// settings for it once, when the run prepares its writer; a test or the
// interface may hand its own. The writer reads no settings itself.
#pragma once

#include <cstdint>

class TAppSettings;

struct TWriteSettings {
  // The defaults: those of conf.ini without these keys.
  TWriteSettings();
  // From the program's settings ("WriteSessions", "WriteBufferMB").
  explicit TWriteSettings(const TAppSettings& settings);

  // Server sessions that write batches side by side (1: everything on the
  // logon's connection).
  int Sessions;
  // Bytes the rows held in batches take at most across every session (0:
  // no bound beyond the packet limit).
  int64_t BufferBytes;
  // Seconds the decision on a lost commit waits for the server to let go
  // of the lost session's transaction.
  int DecideSeconds;
};
