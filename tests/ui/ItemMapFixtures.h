// A session that maps a folder of text files onto tables of a scratch
// database on the throwaway MariaDB, for the item-map page, the "Map Fields"
// dialog and their screenshots. The product's factory has no such sessions;
// this one supplies the three models they need: the item-map sides (the
// destination side lists the database's tables) and a destination choice
// that points the table destination at the chosen table.
//
// The folder holds orders.csv (id,Name,born), people.csv (ID,name) and
// notes.csv (x,y); the database the tables orders (id, name, born date) and
// people (id, name).
#pragma once

#include <QString>
#include <memory>
#include <ostream>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDBObjectFactory.h"
#include "UDestSetChoiceOptions.h"
#include "UFolderChoiceOptions.h"
#include "UItemMapSide.h"
#include "UNItemSourceSetOptions.h"
#include "UNToNItemMapOptions.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"
#include "UTextFileModels.h"
#include "UTxtSourceOptions.h"
#include "UUniConnection.h"
#include "UWizardPages.h"

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// The source side: a file suggests its name without folder and extension.
class TFileItemsSide : public TItemMapSide {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return true; }
  std::string SuggestDestItem(const std::string& sourceItem) const override {
    return ChangeFileExt(ExtractFileName(sourceItem), "");
  }
};

// The destination side: the tables of the database (read when asked); a
// name stands for the table of its lower-case spelling.
class TTableItemsSide : public TItemMapSide {
public:
  static inline std::string Database;
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return true; }
  TStringList GetExistingDestItems() override {
    TStringList names;
    TTestMariaDb db(Database);
    for (const auto& row : db.Query("show tables")) names.Add(*row[0]);
    return names;
  }
  std::string FindExistingDestItem(const std::string& name) override { return LowerCase(name); }
};

// Points the table destination at the chosen table.
class TTableChoice : public TDestSetChoiceOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return true; }
  void SelectItem(TDestOptions& dest, const TReferableItems& items) override {
    dynamic_cast<TTableDestOptions&>(dest).TableOptions().DestTable = items.DestItem;
  }
  std::string GetDestName() const override { return "tables"; }
};

// A destination that takes fields it does not have yet.
class TOpenTableDestOptions : public TTableDestOptions {
public:
  using TTableDestOptions::TTableDestOptions;
  bool AllowsNewFields() override { return true; }
};

class TItemMapFactory : public TTabulixSessionObjectFactory {
public:
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string&) override {
    return MakeDestOptions(TDestOptionsKind::Table);
  }
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string&) override {
    return NewModel<TTableChoice>();
  }
  std::unique_ptr<TItemMapSide> NewSourceItemsOptions(const std::string&) override {
    return NewModel<TFileItemsSide>();
  }
  std::unique_ptr<TItemMapSide> NewDestItemsOptions(const std::string&) override {
    return NewModel<TTableItemsSide>();
  }
};

// The folder, the scratch database, its connection and the factory, for the
// lifetime of the object. The test server must be there (REQUIRE_TEST_DB
// first).
class TItemMapEnvironment {
public:
  TItemMapEnvironment() {
    Database = FChecker.CreateScratchDatabase("itemmap");
    FChecker.Exec("use `" + Database + "`");
    FChecker.Exec("create table orders (id int primary key, name varchar(40), born date)");
    FChecker.Exec("create table people (id int primary key, name varchar(40))");
    TTableItemsSide::Database = Database;
    WriteWholeFile(Dir.File("orders.csv"), "id,Name,born\r\n1,Ann,2024-01-31\r\n2,Bob,2023-12-01\r\n");
    WriteWholeFile(Dir.File("people.csv"), "ID,name\r\n7,Cy\r\n");
    WriteWholeFile(Dir.File("notes.csv"), "x,y\r\na,b\r\n");

    FDBObject = std::make_unique<TDBObjectFactory>("MySQL");
    TUniConnection& c = *FDBObject->GetConnection();
    c.SetProviderName("MySQL");
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(Database);
    c.Connect();

    RegisterTextFileModels();
    TDBObjectFactory* db = FDBObject.get();
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(
        TDestOptionsKind::Table, [db] { return NewModel<TTableDestOptions>(db, nullptr); });
    FFactory = CreateSessionObjectFactory<TItemMapFactory>();
    SetSessionObjectFactory(FFactory.get());
    RegisterWizardPages();
  }
  ~TItemMapEnvironment() {
    SetSessionObjectFactory(nullptr);
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table, nullptr);
    FDBObject->GetConnection()->Disconnect();
    FChecker.Exec("drop database `" + Database + "`");
  }
  TItemMapEnvironment(const TItemMapEnvironment&) = delete;
  TItemMapEnvironment& operator=(const TItemMapEnvironment&) = delete;

  // A session of the folder onto tables ("TxtSetToTableSet"), or onto a
  // set of files ("TxtSetToTxtSet"), with the folder scanned.
  std::unique_ptr<TConvertSession> NewSession(const std::string& convertType = "TxtSetToTableSet") {
    auto session = FFactory->NewSession(std::make_unique<TConvertTypeOptions>(convertType));
    auto& choice =
        dynamic_cast<TFolderChoiceOptions&>(dynamic_cast<TNItemSourceSetOptions&>(session->SourceSet()).Choice());
    choice.DataFolder = Dir.Path();
    choice.Filter = "*.csv";
    choice.Refresh();
    // What the "Config Source" page sets for every file.
    auto& source = dynamic_cast<TTxtSourceOptions&>(session->SourceSet().CurrentSource());
    source.SetDelimiter(',');
    source.SetHeader(true);
    return session;
  }
  // The file's full path.
  std::string File(const std::string& name) const { return Dir.File(name); }
  TDBObjectFactory* DBObject() const { return FDBObject.get(); }

  TTempDir Dir;
  std::string Database;

private:
  TTestMariaDb FChecker;
  std::unique_ptr<TDBObjectFactory> FDBObject;
  std::unique_ptr<TItemMapFactory> FFactory;
};
