// The MySQL provider of the data-access layer, over MariaDB Connector/C.
#pragma once

#include <memory>

#include "UUniProvider.h"

std::unique_ptr<TUniDriverConnection> CreateMySQLUniProvider();
