/*
 * Checks which connection, SQL dialect helper, dictionary and date parser the factories hand out
 * for a database kind given as text. A kind without a helper or dictionary gives a null pointer,
 * which callers must test. A factory object ties these parts to one connection, and a facade logs
 * on and off through that object. Helper registration goes through static calls, so it is state
 * the tests share.
 */
#include <gtest/gtest.h>

#include "DatabaseTestConnection.h"
#include "UAppSlots.h"
#include "UClassName.h"
#include "UDBConvertObjectFactory.h"
#include "UDBFacade.h"
#include "UDBLogonDialog.h"
#include "UDBObjectFactory.h"
#include "UMysqlDBHelper.h"

TEST(DBObjectFactory, ConnectionsDialectsAndDictionariesByKind) {
  auto azure = TDBObjectFactory::CreateConnection("Azure SQL");
  EXPECT_EQ(azure->ProviderName(), "SQL Server");
  EXPECT_FALSE(azure->LoginPrompt());
  EXPECT_EQ(TDBObjectFactory::CreateConnection("MySQL")->ProviderName(), "MySQL");

  auto my = TDBObjectFactory::CreateDBHelper("MySQL");
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and a null must end
  // the test first.
  ASSERT_TRUE(my);
  EXPECT_EQ(ClassNameOf(*my), "TMysqlDBHelper");
  EXPECT_FALSE(TDBObjectFactory::CreateDBHelper(""));
  EXPECT_FALSE(TDBObjectFactory::CreateDBHelper("mysql"));  // names compare exactly
  EXPECT_FALSE(TDBObjectFactory::CreateDBHelper("Informix"));

  TUniConnection pg;
  pg.SetProviderName("PostgreSQL");
  EXPECT_FALSE(TDBObjectFactory::CreateDictionary(&pg));
  TUniConnection none;
  EXPECT_FALSE(TDBObjectFactory::CreateDictionary(&none));
  TUniConnection sqlite;
  sqlite.SetProviderName("SQLite");
  auto sqliteDict = TDBObjectFactory::CreateDictionary(&sqlite);
  ASSERT_TRUE(sqliteDict);
  EXPECT_EQ(ClassNameOf(*sqliteDict), "TSqliteDBDictionary");
  EXPECT_FALSE(sqliteDict->HasSchemas());
  TUniConnection mysql;
  mysql.SetProviderName("MySQL");
  auto dict = TDBObjectFactory::CreateDictionary(&mysql);
  ASSERT_TRUE(dict);
  EXPECT_EQ(ClassNameOf(*dict), "TMysqlDBDictionary");
  EXPECT_EQ(dict->Connection(), &mysql);
}

TEST(DBObjectFactory, RegisteredDialectServesItsKindAndAzure) {
  class TTestServerHelper : public TMysqlDBHelper {};
  TDBObjectFactory::RegisterDBHelper("SQL Server", [] { return std::make_unique<TTestServerHelper>(); });
  EXPECT_TRUE(TDBObjectFactory::CreateDBHelper("SQL Server"));
  EXPECT_TRUE(TDBObjectFactory::CreateDBHelper("Azure SQL"));
  // Registering null takes the maker away again, for Azure SQL too, as that kind is served by the
  // SQL Server entry. The checks above are EXPECTs, so this cleanup runs even when they fail.
  TDBObjectFactory::RegisterDBHelper("SQL Server", nullptr);
  EXPECT_FALSE(TDBObjectFactory::CreateDBHelper("Azure SQL"));
}

TEST(DBObjectFactory, ASideSharesOneConnection) {
  TDBObjectFactory side("MySQL");
  EXPECT_EQ(side.GetDBTypeName(), "MySQL");
  ASSERT_TRUE(side.GetConnection());
  ASSERT_TRUE(side.GetDictionary());
  EXPECT_EQ(side.GetDictionary()->Connection(), side.GetConnection());
  EXPECT_EQ(side.GetSqlExecutor()->Connection(), side.GetConnection());
  TDBObjectFactory other("Oracle");
  // A kind can have a connection and still no dictionary.
  EXPECT_FALSE(other.GetDictionary());
  EXPECT_EQ(other.GetConnection()->ProviderName(), "Oracle");

  REQUIRE_TEST_DB();
  // The settings are filled in before the first Logon, so its false result comes from the absent
  // dialog and not from an unconfigured connection.
  TScratchMySQL::Configure(*side.GetConnection());
  TDBFacade facade;
  facade.SetDBObjectFactory(&side);
  EXPECT_FALSE(facade.IsConnected());
  EXPECT_FALSE(facade.Logon());  // no logon dialog outside the interface

  // A dialog whose "Connect" connects with what the connection holds.
  class TConnectingDialog : public TDBLogonDialog {
  public:
    void SetTunnel(TSSHConnection*) override {}
    void SetLogonOption(TDBLogonOption*) override {}
    void SetConnection(TUniConnection* c) override { FConnection = c; }
    void SetMode(int) override {}
    bool IsShowing() const override { return false; }
    void BringToFront() override {}
    void ShowModal() override {
      // Needs SetConnection to have run before, since FConnection is null until then. Connecting
      // before returning lets Logon find the connection open.
      TScratchMySQL::Configure(*FConnection);
      FConnection->Connect();
    }
    TUniConnection* FConnection = nullptr;
  };
  std::unique_ptr<TDBObjectFactory> made;
  {
    TScopedAppSlots slots;
    slots->LogonDialogMaker = [](const std::string&) { return std::make_unique<TConnectingDialog>(); };
    // Built while the slot is filled but used after the block has ended, so the Logon below relies
    // on the constructor having taken up the dialog maker.
    made = std::make_unique<TDBObjectFactory>("MySQL");
  }
  TDBObjectFactory& withDialog = *made;
  facade.SetDBObjectFactory(&withDialog);
  EXPECT_TRUE(facade.Logon());
  EXPECT_TRUE(withDialog.GetSqlExecutor()->Execute("select 1"));
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(withDialog.GetConnection()->Connected());
}

TEST(DBConvertObjectFactory, DateParsersAndReadBuffer) {
  // Azure SQL expects the general parser here and not SQL Server's, unlike the helper lookup,
  // where it follows SQL Server.
  struct {
    const char* kind;
    const char* parser;
  } cases[] = {
    {"MySQL", "TMysqlDateFormatParser"},         {"Oracle", "TOracleDateFormatParser"},
    {"DB2", "TDB2DateFormatParser"},             {"PostgreSQL", "TPostgresDateFormatParser"},
    {"Redshift", "TRedshiftDateFormatParser"},   {"Azure SQL", "TDateFormatParser"},
    {"ODBC", "TDateFormatParser"},               {"", "TDateFormatParser"},
    {"Access", "TAccessDateFormatParser"},       {"DBF", "TDBFDateFormatParser"},
    {"SQL Server", "TMsSqlDateFormatParser"},    {"SQLite", "TSqliteDateFormatParser"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassNameOf(*TDBConvertObjectFactory::CreateDateFormatParser(c.kind)), c.parser) << c.kind;
  // Zero and 70000 fall back to 50 rows, while 1 and 65535 are kept as given; a too large value is
  // not cut down to 65535.
  EXPECT_EQ(TDBConvertObjectFactory::ReadBufferRows(0), 50);
  EXPECT_EQ(TDBConvertObjectFactory::ReadBufferRows(70000), 50);
  EXPECT_EQ(TDBConvertObjectFactory::ReadBufferRows(65535), 65535);
  EXPECT_EQ(TDBConvertObjectFactory::ReadBufferRows(1), 1);
  TDBConvertObjectFactory f;
  // With nothing set on the factory, asking for a writer throws instead of returning null.
  EXPECT_THROW(f.CreateWriter(), Exception);
}
