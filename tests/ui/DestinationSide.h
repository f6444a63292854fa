// The destination side of the wizard tests: a scratch database on the
// throwaway MariaDB, the program's MySQL objects logged on to it and
// published as the application publishes them, and table destinations made
// on them. Make it after the wizard environment (which installs a
// destination without a database) and before the wizard. It holds blank sets
// of the program-wide hooks and slots: what is set in them while it lives
// goes with it.
#pragma once

#include <memory>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UConvertSessionObjectFactory.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UMysqlWriter.h"
#include "UTableDestOptions.h"
#include "UUniConnection.h"

class TDestinationSide {
public:
  explicit TDestinationSide(const std::string& prefix = "wiz") {
    // As the program sets them up at start: the writers and the date
    // formats of each database kind.
    RegisterDatabaseWriters();
    FHooks->DateFormatParserFactory = &TDBConvertObjectFactory::CreateDateFormatParser;
    Schema = Db.CreateScratchDatabase(prefix);
    Side = std::make_unique<TDBObjectFactory>("MySQL");
    TUniConnection& c = *Side->GetConnection();
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(Schema);
    c.Connect();
    Convert.SetConnection(&c);
    FSlots->DestDBObjectFactory = Side.get();
    FSlots->DestConvertObjectFactory = &Convert;
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, [] {
      return NewModel<TTableDestOptions>(AppSlots().DestDBObjectFactory, AppSlots().DestConvertObjectFactory);
    });
  }
  ~TDestinationSide() {
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(
        TDestOptionsKind::Table, [] { return NewModel<TTableDestOptions>(nullptr, nullptr); });
  }
  TDestinationSide(const TDestinationSide&) = delete;
  TDestinationSide& operator=(const TDestinationSide&) = delete;

  void Exec(const std::string& sql) { Db.Exec("use `" + Schema + "`"), Db.Exec(sql); }
  std::string Scalar(const std::string& sql) {
    Db.Exec("use `" + Schema + "`");
    return Db.Scalar(sql);
  }

private:
  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;

public:
  TTestMariaDb Db;
  std::string Schema;
  std::unique_ptr<TDBObjectFactory> Side;
  TDBConvertObjectFactory Convert;
};
