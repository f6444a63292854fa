/*
 * Turns the program's settings into one run's write limits; the buffer's megabytes become bytes
 * (64 gives 67108864).
 */
#include "UWriteSettings.h"

#include "UAppSettings.h"
#include "UCommitDecider.h"

TWriteSettings::TWriteSettings() : TWriteSettings(TAppSettings()) {}

TWriteSettings::TWriteSettings(const TAppSettings& settings)
    : Sessions(static_cast<int>(settings.WriteSessions)),
      BufferBytes(settings.WriteBufferMB * 1024 * 1024),
      DecideSeconds(TCommitDecider::kDecideSeconds) {}
