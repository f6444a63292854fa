// Points a connection of the data-access layer at the throwaway MariaDB
// server that scripts/test.sh names in TABULON_TEST_DB_*, and a fixture that
// runs its tests once per provider: "SQLite" (in memory), "MySQL" and
// "MySQL row by row" (array binding without the bulk command), each MySQL
// run in a scratch database of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UUniConnection.h"

inline void ConfigureTestDbConnection(TUniConnection& connection) {
  connection.SetProviderName("MySQL");
  connection.SetServer(TTestDb::Host());
  connection.SetPort(TTestDb::Port());
  connection.SetUsername(TTestDb::User());
  connection.SetPassword(TTestDb::Password());
}

class TProviderTest : public ::testing::TestWithParam<std::string> {
protected:
  // Connects FConn; prefix names the scratch database.
  void Connect(const std::string& prefix) {
    FConn.SetProviderName(IsMySQL() ? "MySQL" : GetParam());
    if (GetParam() == "MySQL row by row") FConn.SpecificOptions().SetValue("BulkExecute", "False");
    if (IsMySQL()) {
      REQUIRE_TEST_DB();
      FChecker = std::make_unique<TTestMariaDb>();
      FDatabase = FChecker->CreateScratchDatabase(prefix);
      ConfigureTestDbConnection(FConn);
      FConn.SetDatabase(FDatabase);
    } else {
      FConn.SetDatabase(":memory:");
    }
    FConn.Connect();
  }
  void TearDown() override {
    FConn.Disconnect();
    if (FChecker) FChecker->Exec("drop database `" + FDatabase + "`");
  }
  bool IsMySQL() const { return GetParam().rfind("MySQL", 0) == 0; }

  TUniConnection FConn;
  std::unique_ptr<TTestMariaDb> FChecker;
  std::string FDatabase;
};
