// The SQLite provider of the data-access layer, over sqlite3. The
// connection's Database is the file name (":memory:" for a private database
// in memory; an empty name means the same).
#pragma once

#include <memory>

#include "UUniProvider.h"

std::unique_ptr<TUniDriverConnection> CreateSQLiteUniProvider();
