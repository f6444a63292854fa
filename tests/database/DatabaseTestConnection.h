// A connection of the data-access layer to a fresh scratch database on the
// throwaway MariaDB server, dropped again at the end.
#pragma once

#include <memory>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UUniConnection.h"

class TScratchMySQL {
public:
  // On the tests' server, or on the one at port of its host.
  explicit TScratchMySQL(const std::string& prefix, int port = 0)
      : FChecker(TTestDb::Host(), port ? port : TTestDb::Port()) {
    FDatabase = FChecker.CreateScratchDatabase(prefix);
    Configure(FConnection);
    if (port) FConnection.SetPort(port);
    FConnection.SetDatabase(FDatabase);
    FConnection.Connect();
  }
  ~TScratchMySQL() {
    FConnection.Disconnect();
    FChecker.Exec("drop database `" + FDatabase + "`");
  }
  static void Configure(TUniConnection& c) {
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
  }
  TUniConnection& Connection() { return FConnection; }
  TTestMariaDb& Checker() { return FChecker; }
  const std::string& Database() const { return FDatabase; }
  // Runs sql in the scratch database through the independent client.
  void Exec(const std::string& sql) {
    FChecker.Exec("use `" + FDatabase + "`");
    FChecker.Exec(sql);
  }
  std::string Scalar(const std::string& sql) {
    FChecker.Exec("use `" + FDatabase + "`");
    return FChecker.Scalar(sql);
  }

private:
  TTestMariaDb FChecker;
  std::string FDatabase;
  TUniConnection FConnection;
};
