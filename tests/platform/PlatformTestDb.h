// Points a connection of the data-access layer at the throwaway MariaDB
// server that scripts/test.sh names in TABULON_TEST_DB_*.
#pragma once

#include "TestSupport.h"
#include "UUniConnection.h"

inline void ConfigureTestDbConnection(TUniConnection& connection) {
  connection.SetProviderName("MySQL");
  connection.SetServer(TTestDb::Host());
  connection.SetPort(TTestDb::Port());
  connection.SetUsername(TTestDb::User());
  connection.SetPassword(TTestDb::Password());
}
