// A scratch database on the throwaway MariaDB for the SQL window's tests,
// with a data-access connection and a database object factory logged on to
// it; dropped again at the end.
#pragma once

#include <memory>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UDBObjectFactory.h"
#include "UUniConnection.h"

class TSqlTestDb {
public:
  explicit TSqlTestDb(const std::string& prefix) : FFactory(std::make_unique<TDBObjectFactory>("MySQL")) {
    FDatabase = FChecker.CreateScratchDatabase(prefix);
    TUniConnection& c = *FFactory->GetConnection();
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(FDatabase);
    c.Connect();
  }
  ~TSqlTestDb() {
    FFactory.reset();
    FChecker.Exec("drop database `" + FDatabase + "`");
  }
  TDBObjectFactory& Factory() { return *FFactory; }
  TUniConnection& Connection() { return *FFactory->GetConnection(); }
  TTestMariaDb& Checker() { return FChecker; }
  const std::string& Database() const { return FDatabase; }
  // Runs sql in the scratch database through the independent client.
  void Exec(const std::string& sql) { FChecker.Exec("use `" + FDatabase + "`"); FChecker.Exec(sql); }
  std::string Scalar(const std::string& sql) {
    FChecker.Exec("use `" + FDatabase + "`");
    return FChecker.Scalar(sql);
  }

private:
  TTestMariaDb FChecker;
  std::string FDatabase;
  std::unique_ptr<TDBObjectFactory> FFactory;
};
