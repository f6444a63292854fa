// The plan of how a destination's rows are written (TWritePlan), made from
// the table's facts, and what it changes on the real server: sessions, file
// order on an auto-increment table, triggers that fire once for each row
// written again, densely bad rows written one statement each in one
// transaction, and rows waiting for a lock that stop at the error limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseTestConnection.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDateFormatParser.h"
#include "UDestTableInfo.h"
#include "UMysqlWriter.h"
#include "URowsRejected.h"
#include "USysUtils.h"
#include "UTableStruct.h"
#include "UUniQuery.h"
#include "UWritePlan.h"
#include "WriterTestRuns.h"

namespace {

using WriterTestRuns::TRow;
using WriterTestRuns::TRows;
using WriterTestRuns::TRunResult;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A scratch database and a MySQL writer (array-bound batches) for one of
// its tables.
class WritePlan : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    FHooks->DateFormatParserFactory = TDBConvertObjectFactory::CreateDateFormatParser;
    RegisterDatabaseWriters();
    FDb = std::make_unique<TScratchMySQL>("wpl");
  }
  void TearDown() override {
    FWriter.reset();
    FDb.reset();
  }

  TTestMariaDb& Check() { return FDb->Checker(); }
  TUniConnection& Conn() { return FDb->Connection(); }
  std::string T(const std::string& table) { return "`" + FDb->Database() + "`.`" + table + "`"; }
  // Runs each statement in the scratch database.
  void Exec(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) FDb->Exec(sql);
  }

  // The writer for table with its columns but those left out (an
  // auto-increment column the server fills).
  // On logon, or the scratch database's own connection when none.
  TUniDBWriter& Writer(const std::string& table, int sessions, const std::vector<std::string>& leftOut = {},
                       TUniConnection* logon = nullptr) {
    FWriter.reset();
    TUniConnection& c = logon ? *logon : Conn();
    FStruct = std::make_unique<TTableStruct>();
    FStruct->SetDBType("MySQL");
    FStruct->TableName = table;
    FStruct->LoadType = "Append";
    WriterTestRuns::ReadTableColumns(*FStruct, c, Check(), FDb->Database(), table);
    for (const std::string& name : leftOut) FStruct->FieldNames.Delete(FStruct->FieldNames.IndexOf(name));
    FWriter = WriterTestRuns::FactoryWriter(c);
    EXPECT_NE(dynamic_cast<TMysqlWriter*>(FWriter.get()), nullptr);
    FWriter->SetTableStruct(FStruct.get());
    FWriter->SetWriteMethod(WriteMethodOf("batch_operate"));
    FWriter->SetWriteSessions(sessions);
    return *FWriter;
  }
  static TBatchOperateExecutor& Batches(TUniDBWriter& w) {
    auto* b = dynamic_cast<TBatchOperateExecutor*>(w.Executor());
    if (!b) throw std::runtime_error("the writer does not write by array-bound batches");
    return *b;
  }
  // Drives the writer over rows after its BeforeWork, then ends its work.
  static TRunResult Run(TUniDBWriter& w, const TRows& rows) {
    TRunResult r;
    RunInto(w, rows, r);
    return r;
  }
  static void RunInto(TUniDBWriter& w, const TRows& rows, TRunResult& r) {
    WriterTestRuns::TRunWay way;
    way.BeginAndEnd = false;
    way.EveryErrorText = true;
    WriterTestRuns::RunRowsInto(w, rows, r, way);
    try {
      w.AfterWork();
    } catch (const ERowsRejected& e) {
      r.ErrorRows += e.GetErrorRowCount();
      r.BadText += e.GetBadRowsText();
      r.ErrorText += e.GetErrorText();
      r.Rejected.insert(r.Rejected.end(), e.Rows().begin(), e.Rows().end());
    }
  }
  // The scratch database's own user (named as the database, password
  // "pw"), holding just grants; dropped when the guard returned goes.
  std::unique_ptr<TOnExit> User(const std::vector<std::string>& grants) {
    const std::string user = "'" + FDb->Database() + "'@'%'";
    Check().Exec("drop user if exists " + user);
    Check().Exec("create user " + user + " identified by 'pw'");
    auto drop = std::make_unique<TOnExit>([this, user] { Check().Exec("drop user if exists " + user); });
    for (const std::string& grant : grants) Check().Exec("grant " + grant + " to " + user);
    return drop;
  }
  // Logs logon on to the scratch database as that user.
  void LogOnAsUser(TUniConnection& logon) {
    TScratchMySQL::Configure(logon);
    logon.SetUsername(FDb->Database());
    logon.SetPassword("pw");
    logon.SetDatabase(FDb->Database());
    logon.Connect();
  }
  // Transactions the logon's session ended so far (committed or undone).
  int64_t TransactionsEnded() {
    TUniQuery q(&Conn());
    q.SetSQL("select sum(VARIABLE_VALUE) from information_schema.SESSION_STATUS where VARIABLE_NAME in "
             "('COM_COMMIT', 'COM_ROLLBACK')");
    q.Open();
    const int64_t n = StrToInt64Def(q.Fields(0).AsString(), -1);
    q.Close();
    return n;
  }

  TScopedAppHooks FHooks;
  TScopedAppSlots FSlots;
  std::unique_ptr<TScratchMySQL> FDb;
  std::unique_ptr<TTableStruct> FStruct;
  std::unique_ptr<TUniDBWriter> FWriter;
};

}  // namespace

// The plan follows the table's facts.
TEST(WritePlanOfATable, FollowsItsFacts) {
  struct TCase {
    const char* Name;
    std::function<void(TDestTableInfo&)> Set;
    int Sessions;
    bool KeepOrder;
    bool RunAgain;
  };
  const std::vector<TCase> cases = {
      {"plain InnoDB", [](TDestTableInfo&) {}, 3, false, true},
      {"auto-increment", [](TDestTableInfo& t) { t.AutoIncrement = true; }, 3, true, true},
      {"triggers", [](TDestTableInfo& t) { t.Triggers = true; }, 1, true, false},
      {"foreign key to itself", [](TDestTableInfo& t) { t.SelfReference = true; }, 1, false, true},
      {"engine without transactions", [](TDestTableInfo& t) { t.Transactional = false; }, 1, false, true},
      {"temporary", [](TDestTableInfo& t) { t.Temporary = true; }, 1, false, true},
      {"not found", [](TDestTableInfo& t) { t.Known = false; }, 1, true, true},
      {"facts unread", [](TDestTableInfo& t) { t.FactsUnread = true; }, 1, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDestTableInfo table;
    table.Known = true;
    table.Engine = "InnoDB";
    c.Set(table);
    const TWritePlan plan = TWritePlan::For(&table, 3);
    EXPECT_EQ(plan.Sessions, c.Sessions);
    EXPECT_EQ(plan.KeepOrder, c.KeepOrder);
    EXPECT_EQ(plan.RunAgain, c.RunAgain);
    EXPECT_EQ(TWritePlan::For(&table, 1).Sessions, 1);
  }
  const TWritePlan none = TWritePlan::For(nullptr, 3);
  EXPECT_EQ(none.Sessions, 1);
  EXPECT_TRUE(none.KeepOrder);
}

// The facts are read from the server: triggers and a foreign key to the
// table itself mean one session, whatever the user allows.
TEST_F(WritePlan, SessionsFollowTheTablesFacts) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Create;
    int Expected;
  };
  const std::vector<TCase> cases = {
      {"plain", {"create table t (id int primary key, name varchar(20)) engine=InnoDB"}, 3},
      {"auto-increment", {"create table t (id int primary key, name varchar(20), s int auto_increment unique) engine=InnoDB"}, 3},
      {"trigger",
       {"create table t (id int primary key, name varchar(20)) engine=InnoDB",
        "create table log (n int) engine=InnoDB",
        "create trigger t_ai after insert on t for each row insert into log values (new.id)"},
       1},
      {"foreign key to itself",
       {"create table t (id int primary key, name varchar(20), up int null, foreign key (up) references t (id)) "
        "engine=InnoDB"},
       1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    Exec({"drop table if exists t", "drop table if exists log"});
    Exec(c.Create);
    TUniDBWriter& w = Writer("t", 3, c.Name == std::string("auto-increment") ? std::vector<std::string>{"s"}
                                                                            : std::vector<std::string>{});
    w.BeforeWork();
    EXPECT_EQ(Batches(w).SessionCount(), c.Expected);
    const TRunResult r = Run(w, WriterTestRuns::NumberedRows(2500));
    EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText;
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("t")), "2500");
  }
}

// The facts the plan needs, read from the server's catalogue as the
// logon's session sees the table, by its plain names in a schema given or
// in the current one: columns the server fills, unique keys in key order,
// the foreign keys that name the table, an engine a comment names in vain,
// a name with odd characters beside one that differs in case only, a
// temporary table hiding a base table, a view, and no table at all.
TEST_F(WritePlan, TheTablesFactsComeFromTheCatalogue) {
  TScratchMySQL other("wpo");
  const std::string db = FDb->Database();
  const std::string q = "`" + db + "`.";
  struct TCase {
    const char* Name;
    std::string Table;
    std::vector<std::string> Create = {};     // in the scratch database, by another client
    std::vector<std::string> OnSession = {};  // on the session that reads
    bool Known = true;
    std::string Engine = {};
    bool Transactional = false;
    bool Temporary = false;
    bool AutoIncrement = false;
    std::vector<std::string> Filled = {};
    std::vector<std::vector<std::string>> Keys = {};
    bool Triggers = false;
    bool SelfReference = false;
    std::vector<std::string> ReferencedBy = {};  // table, delete rule, update rule
    std::string Unread = {};                     // in FactsUnreadWhy; empty: every fact read
  };
  const std::vector<TCase> cases = {
      {.Name = "auto-increment, a stored and a virtual generated column",
       .Table = "t",
       .Create = {"create table t (id int auto_increment primary key, a int, g int as (a * 2) stored, "
                  "v int as (a + 1) virtual, unique key g_u (g)) engine=InnoDB"},
       .Engine = "InnoDB", .Transactional = true, .AutoIncrement = true, .Filled = {"id", "g", "v"},
       .Keys = {{"id"}, {"g"}}},
      {.Name = "no column the server fills, keys in key order, a trigger",
       .Table = "t",
       .Create = {"create table t (a int not null, b int not null, c int, d int, primary key (b, a), unique key z (c), "
                  "unique key m (d, c), key plain (a)) engine=MyISAM",
                  "create table log (n int) engine=MyISAM",
                  "create trigger t_ai after insert on t for each row insert into log values (new.a)"},
       .Engine = "MyISAM", .Keys = {{"b", "a"}, {"d", "c"}, {"c"}}, .Triggers = true},
      {.Name = "MEMORY, its comment naming InnoDB",
       .Table = "t",
       .Create = {"create table t (id int, name varchar(5)) engine=MEMORY comment='legacy: move to ENGINE=InnoDB'"},
       .Engine = "MEMORY"},
      {.Name = "MyISAM, its comment naming InnoDB among other words",
       .Table = "t",
       .Create = {"create table t (id int, name varchar(5)) engine=MyISAM "
                  "comment='legacy: move to ENGINE=InnoDB in May'"},
       .Engine = "MyISAM"},
      {.Name = "foreign keys that name it",
       .Table = "t",
       .Create = {"create table t (id int primary key, up int, foreign key (up) references t (id)) engine=InnoDB",
                  "create table c_cascade (id int primary key, tid int, foreign key (tid) references t (id) on delete "
                  "cascade) engine=InnoDB",
                  "create table c_null (tid int, foreign key (tid) references t (id) on delete set null on update "
                  "cascade) engine=InnoDB",
                  "create table c_restrict (tid int, foreign key (tid) references t (id) on delete restrict on update "
                  "no action) engine=InnoDB",
                  "create table `" + other.Database() + "`.x (tid int, foreign key (tid) references " + q +
                      "t (id) on update cascade) engine=InnoDB",
                  "create table unrelated (id int primary key, up int, foreign key (up) references unrelated (id)) "
                  "engine=InnoDB"},
       .Engine = "InnoDB", .Transactional = true, .Keys = {{"id"}}, .SelfReference = true,
       .ReferencedBy = {q + "`c_cascade` CASCADE RESTRICT", q + "`c_null` SET NULL CASCADE",
                        q + "`c_restrict` RESTRICT NO ACTION", q + "`t` RESTRICT RESTRICT",
                        "`" + other.Database() + "`.`x` RESTRICT CASCADE"}},
      {.Name = "odd characters, beside a table whose name differs in case only",
       .Table = "a`b.c",
       .Create = {"create table `a``b.c` (id int auto_increment primary key, k varchar(5), p int, "
                  "unique key `k.``u` (k), foreign key (p) references `a``b.c` (id) on delete cascade) engine=InnoDB",
                  "create table `A``B.C` (x int primary key, y int as (x) stored) engine=MyISAM",
                  "create table log (n int) engine=MyISAM",
                  "create trigger upper_ai after insert on `A``B.C` for each row insert into log values (new.x)"},
       .Engine = "InnoDB", .Transactional = true, .AutoIncrement = true, .Filled = {"id"}, .Keys = {{"id"}, {"k"}},
       .SelfReference = true, .ReferencedBy = {q + "`a``b.c` CASCADE RESTRICT"}},
      {.Name = "a temporary table hiding a base table",
       .Table = "t",
       .Create = {"create table t (id int auto_increment primary key, name varchar(5)) engine=InnoDB",
                  "create table log (n int) engine=MyISAM",
                  "create trigger t_ai after insert on t for each row insert into log values (new.id)",
                  "create table c (tid int, foreign key (tid) references t (id) on delete cascade) engine=InnoDB"},
       .OnSession = {"create temporary table t (k int primary key, s int auto_increment unique, name varchar(5)) "
                     "engine=InnoDB"},
       .Temporary = true, .AutoIncrement = true, .Filled = {"s"}, .Keys = {{"k"}, {"s"}},
       .Unread = "its engine: this server's catalogue lists no temporary table"},
      {.Name = "a view",
       .Table = "t",
       .Create = {"create table b (id int primary key, name varchar(5)) engine=InnoDB",
                  "create view t as select id, name from b"},
       .Unread = "it is a view"},
      {.Name = "no such table", .Table = "t", .Known = false, .Transactional = true},
  };
  for (const TCase& c : cases) {
    Conn().ExecSQL("drop temporary table if exists t");
    Exec({"set foreign_key_checks = 0", "drop view if exists t",
          "drop table if exists t, log, b, c, c_cascade, c_null, c_restrict, unrelated, `a``b.c`, `A``B.C`, `" +
              other.Database() + "`.x",
          "set foreign_key_checks = 1"});
    Exec(c.Create);
    for (const std::string& sql : c.OnSession) Conn().ExecSQL(sql);
    for (const std::string& schema : {std::string(), db}) {
      SCOPED_TRACE(std::string(c.Name) + (schema.empty() ? ", the current database" : ", the schema named"));
      const std::string name = "`" + StringReplace(c.Table, "`", "``", true) + "`";
      const TDestTableInfo t = TDestTableInfo::Read(Conn(), schema, c.Table, schema.empty() ? name : q + name);
      EXPECT_EQ(t.Known, c.Known);
      EXPECT_EQ(t.Engine, c.Engine);
      EXPECT_EQ(t.Transactional, c.Transactional);
      EXPECT_EQ(t.Temporary, c.Temporary);
      EXPECT_EQ(t.AutoIncrement, c.AutoIncrement);
      EXPECT_EQ(t.ServerFilledColumns, c.Filled);
      EXPECT_EQ(t.UniqueKeys, c.Keys);
      EXPECT_EQ(t.Triggers, c.Triggers);
      EXPECT_FALSE(t.TriggersHidden);
      EXPECT_EQ(t.SelfReference, c.SelfReference);
      std::vector<std::string> refs;
      for (const TDestTableInfo::TReference& r : t.ReferencedBy)
        refs.push_back(r.Table + " " + r.DeleteRule + " " + r.UpdateRule);
      EXPECT_EQ(refs, c.ReferencedBy);
      EXPECT_EQ(t.FactsUnread, !c.Unread.empty()) << t.FactsUnreadWhy;
      if (!c.Unread.empty()) {
        EXPECT_NE(t.FactsUnreadWhy.find(c.Unread), std::string::npos) << t.FactsUnreadWhy;
      }
    }
  }
  Conn().ExecSQL("drop temporary table if exists t");
}

// Which servers list a table's triggers to a user without the TRIGGER
// privilege on it.
TEST(TriggerCatalogue, ShowsEveryTriggerFromMariaDB1011) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"10.11.19-MariaDB-0+deb12u1", true}, {"5.5.5-10.11.6-MariaDB", true}, {"11.4.2-MariaDB-log", true},
      {"10.6.12-MariaDB-0ubuntu0.22.04.1", false}, {"10.5.2-MariaDB", false}, {"8.0.36", false},
      {"8.4.0-commercial", false}, {"", false}, {"MariaDB", false},
  };
  for (const auto& [version, shows] : cases)
    EXPECT_EQ(TDestTableInfo::CatalogueShowsEveryTrigger(version), shows) << version;
}

// A user without the TRIGGER privilege on the table sees none of its
// triggers in the catalogue of a server that hides them: there its tables
// are written as if they had some, and the log says so once. Held on the
// table, its schema (by name or by a pattern) or globally, the privilege
// lets the triggers be read. A temporary table has none, whatever the table
// it hides.
TEST_F(WritePlan, TriggersTheUserCannotReadAreTakenToBeThere) {
  const std::string db = FDb->Database();
  const std::string rights = "select, insert, update, delete, create temporary tables";
  const std::string pattern = StringReplace(db, "_", "\\_", true) + "%";
  struct TCase {
    const char* Name;
    std::vector<std::string> Grants;  // to the user
    bool Trigger;                     // the table t has one
    bool Temporary;                   // the user writes a temporary t of its own
    bool Held;                        // the user holds TRIGGER on t
  };
  const std::vector<TCase> cases = {
      {"no TRIGGER privilege, a trigger", {rights + " on `" + db + "`.*"}, true, false, false},
      {"no TRIGGER privilege, no trigger", {rights + " on `" + db + "`.*"}, false, false, false},
      {"TRIGGER on the table, a trigger", {rights + " on `" + db + "`.*", "trigger on `" + db + "`.`t`"}, true,
       false, true},
      {"TRIGGER on the table, no trigger", {rights + " on `" + db + "`.*", "trigger on `" + db + "`.`t`"}, false,
       false, true},
      {"TRIGGER on the schema", {rights + ", trigger on `" + db + "`.*"}, false, false, true},
      {"TRIGGER on a pattern of schemas", {rights + ", trigger on `" + pattern + "`.*"}, false, false, true},
      {"TRIGGER on every schema", {rights + " on `" + db + "`.*", "trigger on *.*"}, false, false, true},
      {"a temporary table over one with a trigger", {rights + " on `" + db + "`.*"}, true, true, false},
  };
  const std::string warning =
      "Warning: the triggers of the table `t` cannot be read without the TRIGGER privilege: it is written as if it "
      "had some (one session, in file order).";
  const bool shows = TDestTableInfo::CatalogueShowsEveryTrigger(Conn().ServerVersion());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    Exec({"drop table if exists t", "drop table if exists log",
          "create table t (id int primary key, name varchar(20)) engine=InnoDB",
          "create table log (n int) engine=InnoDB"});
    if (c.Trigger) Exec({"create trigger t_ai after insert on t for each row insert into log values (new.id)"});
    // The user goes at the end of the case, after its writer and logon.
    const std::unique_ptr<TOnExit> dropUser = User(c.Grants);
    TUniConnection logon;
    LogOnAsUser(logon);
    EXPECT_EQ(TDestTableInfo::HoldsTriggerPrivilege(logon, "", "t"), c.Held);
    const TOnExit releaseWriter([this] { FWriter.reset(); });  // before the logon goes
    if (c.Temporary) logon.ExecSQL("create temporary table t (id int primary key, name varchar(20)) engine=InnoDB");
    TUniDBWriter& w = Writer("t", 3, {}, &logon);
    std::vector<std::string> notices;
    w.SetNoticeOutput([&notices](const std::string& line, bool) { notices.push_back(line); });
    w.BeforeWork();
    // Triggers the catalogue may hide from the user count as there.
    const bool hidden = !c.Temporary && !c.Held && !shows;
    const bool triggers = !c.Temporary && (c.Trigger || hidden);
    const TWritePlan& plan = Batches(w).WritePlan();
    // A temporary table is seen by the logon's session alone; the catalogue
    // of this server does not list it, so its engine is unread and it is
    // written as a table with triggers would be.
    const bool unread = c.Temporary;
    EXPECT_EQ(Batches(w).SessionCount(), triggers || c.Temporary ? 1 : 3);
    EXPECT_EQ(plan.KeepOrder, triggers || unread);
    EXPECT_EQ(plan.RunAgain, !(triggers || unread));
    EXPECT_EQ(std::count(notices.begin(), notices.end(), warning), hidden ? 1 : 0)
        << "the notices: " << ::testing::PrintToString(notices);
    const TRunResult r = Run(w, WriterTestRuns::NumberedRows(2500));
    EXPECT_EQ(r.ErrorRows, 0) << r.ErrorText.substr(0, 2000);
    TUniQuery q(&logon);
    q.SetSQL("select count(*) from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "2500");
    q.Close();
  }
}

// A user who may write the table's columns but cannot read its definition:
// with privileges on its columns only, or on a view of it (the table
// behind the view hidden from the user). The catalogue shows the first
// user the table's trigger; what a view writes into it shows no one, so
// those facts count as unread and the log says so once. Either way the
// table is written as one with triggers: one session, in file order, no
// piece written again. An AFTER INSERT trigger that writes to a table no
// rollback reaches counts the rows inserted: rows refused by a CHECK in
// the last transaction make a failed statement insert the rows of the
// transaction before the first refused one, undone in the table but not
// in the audit, and then every row is written once by its own statement.
TEST_F(WritePlan, AUserWhoCannotReadTheDefinitionGetsThePlanOfATableWithTriggers) {
  const std::string db = FDb->Database();
  struct TCase {
    const char* Name;
    const char* Table;  // what the user writes
    std::string Grant;
    bool Unread;
    TWriteMethod Method;  // the writer's choice
  };
  const std::vector<TCase> cases = {
      {"privileges on its columns", "t", "insert (id, name, qty), select (id, name, qty) on `" + db + "`.`t`", false,
       TWriteMethod::BatchOperate},
      {"privileges on a view of it", "v", "insert, select on `" + db + "`.`v`", true, TWriteMethod::OneByOne},
  };
  const std::string unreadLine = "Warning: what the load must know of the table ";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FWriter.reset();
    Exec({"drop view if exists v", "drop table if exists t, audit",
          "create table t (id int primary key, name varchar(20), qty int, constraint qty_positive check (qty >= 0)) "
          "engine=InnoDB",
          "create table audit (n int) engine=MyISAM",
          "create trigger t_ai after insert on t for each row insert into audit values (new.id)",
          "create view v as select id, name, qty from t"});
    const std::unique_ptr<TOnExit> dropUser = User({c.Grant});
    TUniConnection logon;
    LogOnAsUser(logon);
    const TOnExit releaseWriter([this] { FWriter.reset(); });  // before the logon goes
    TUniDBWriter& w = Writer(c.Table, 3, {}, &logon);
    w.SetWriteMethod(std::nullopt);
    std::vector<std::string> notices;
    w.SetNoticeOutput([&notices](const std::string& line, bool) { notices.push_back(line); });
    w.BeforeWork();
    const TDestTableInfo& facts = dynamic_cast<TMysqlWriter&>(w).DestTable();
    EXPECT_TRUE(facts.Known);
    EXPECT_EQ(facts.FactsUnread, c.Unread) << facts.FactsUnreadWhy;
    if (!c.Unread) {
      EXPECT_TRUE(facts.Triggers);
    }
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                            [&](const std::string& n) { return n.starts_with(unreadLine); }),
              c.Unread ? 1 : 0)
        << ::testing::PrintToString(notices);
    ASSERT_EQ(w.WriteMethod(), c.Method);
    const TWritePlan& plan = w.Executor()->WritePlan();
    EXPECT_EQ(plan.Sessions, 1);
    EXPECT_TRUE(plan.KeepOrder);
    EXPECT_FALSE(plan.RunAgain);
    // The refused rows lie in the last transaction of array-bound batches.
    constexpr int64_t kRows = 3000;
    const int64_t transaction = c.Method == TWriteMethod::BatchOperate ? w.Executor()->TransactionRows() : kRows;
    const int64_t last = (kRows - 1) / transaction * transaction;
    const std::vector<int64_t> refused = {last + 1234 % (kRows - last), kRows - 7, kRows - 1};
    ASSERT_LT(refused[0], refused[1]);
    TRows rows;
    for (int64_t i = 0; i < kRows; ++i) rows.push_back({IntToStr(i), "n" + IntToStr(i), IntToStr(i)});
    for (int64_t at : refused) rows[static_cast<size_t>(at)][2] = "-1";
    const TRunResult r = Run(w, rows);
    // Row by row, a refused row's own Write raises.
    EXPECT_EQ(w.IsBatchWriter() ? r.Rejected : WriterTestRuns::RowsNotTaken(r, rows.size()), refused)
        << r.ErrorText.substr(0, 2000);
    EXPECT_EQ(r.ErrorRows, static_cast<int64_t>(refused.size()));
    const int64_t stored = kRows - static_cast<int64_t>(refused.size());
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("t")), IntToStr(stored));
    EXPECT_EQ(Check().Scalar("select count(distinct id) from " + T("t")), IntToStr(stored));
    const int64_t failedBefore = c.Method == TWriteMethod::BatchOperate ? refused[0] - last : 0;
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("audit")), IntToStr(stored + failedBefore));
    EXPECT_EQ(Check().Scalar("select count(distinct n) from " + T("audit")), IntToStr(stored));
  }
}

// Rows reach an auto-increment table in the order of the file, on three
// sessions as on one: a row that repeats the unique code of a row the
// CHECK refused just before it gets its id right after the rows before.
TEST_F(WritePlan, AnAutoIncrementTableNumbersTheRowsInFileOrder) {
  for (int sessions : {3, 1}) {
    SCOPED_TRACE(IntToStr(sessions) + " sessions");
    FWriter.reset();
    Exec({"drop table if exists t",
          "create table t (id int auto_increment primary key, code varchar(12) not null unique, n int,"
          " constraint n_positive check (n >= 0)) engine=InnoDB"});
    TRows rows;
    for (int i = 0; i < 3300; ++i) rows.push_back({"c" + IntToStr(i), IntToStr(i)});
    const std::vector<int64_t> refused = {5, 1700, 3100};
    for (int64_t at : refused) {
      rows[static_cast<size_t>(at)] = {"c" + IntToStr(at), "-1"};
      rows[static_cast<size_t>(at + 1)] = {"c" + IntToStr(at), IntToStr(at + 1)};
    }
    TUniDBWriter& w = Writer("t", sessions, {"id"});
    w.BeforeWork();
    const TRunResult r = Run(w, rows);
    EXPECT_EQ(r.Rejected, refused) << r.ErrorText;
    std::vector<std::string> want, got;
    for (size_t i = 0; i < rows.size(); ++i)
      if (std::find(refused.begin(), refused.end(), static_cast<int64_t>(i)) == refused.end())
        want.push_back(*rows[i][0] + "=" + *rows[i][1]);
    for (auto& row : Check().Query("select code, n from " + T("t") + " order by id"))
      got.push_back(row[0].value_or("NULL") + "=" + row[1].value_or("NULL"));
    ASSERT_EQ(got.size(), want.size());
    size_t k = 0;
    while (k < got.size() && got[k] == want[k]) ++k;
    EXPECT_EQ(k, got.size()) << "by id, row " << k << " is " << got[k] << ", in the file " << want[k];
  }
}

// An AFTER INSERT trigger that counts its firings in a table no rollback
// reaches: a failed batch fires the triggers of the rows before the refused
// one, and every stored row fires once more when written again, never
// more: exactly that many.
TEST_F(WritePlan, TriggersFireOnceForEachRowWrittenAgain) {
  Exec({"create table fired (k int primary key, c int not null) engine=MyISAM", "insert into fired values (1, 0)",
        "create table t (id int primary key, n int, constraint n_positive check (n >= 0)) engine=InnoDB",
        "create trigger t_ai after insert on t for each row update fired set c = c + 1 where k = 1"});
  TRows rows;
  for (int i = 0; i < 60; ++i) rows.push_back({IntToStr(i), IntToStr(i)});
  const std::vector<int64_t> refused = {40, 57};
  for (int64_t at : refused) rows[static_cast<size_t>(at)][1] = "-1";
  TUniDBWriter& w = Writer("t", 3);
  w.BeforeWork();
  EXPECT_EQ(Batches(w).SessionCount(), 1);
  const TRunResult r = Run(w, rows);
  EXPECT_EQ(r.Rejected, refused) << r.ErrorText;
  const int64_t stored = static_cast<int64_t>(rows.size() - refused.size());
  EXPECT_EQ(Check().Scalar("select count(*) from " + T("t")), IntToStr(stored));
  // The batch's one statement ran the rows before the first refused one.
  EXPECT_EQ(Check().Scalar("select c from " + T("fired")), IntToStr(refused.front() + stored));
}

// Every second row refused by a CHECK: the rows are written one statement
// each in few transactions (not halves down to single rows, about two
// transactions a row), and exactly the bad rows are rejected, in row order,
// each with the server's message for it.
TEST_F(WritePlan, DenselyBadRowsAreWrittenOneStatementEachInOneTransaction) {
  for (int sessions : {1, 3}) {
    SCOPED_TRACE(IntToStr(sessions) + " sessions");
    FWriter.reset();
    Exec({"drop table if exists t",
          "create table t (id int primary key, n int, constraint n_positive check (n >= 0)) engine=InnoDB"});
    TRows rows;
    std::vector<int64_t> bad;
    for (int i = 0; i < 2000; ++i) {
      rows.push_back({IntToStr(i), i % 2 ? "-1" : IntToStr(i)});
      if (i % 2) bad.push_back(i);
    }
    TUniDBWriter& w = Writer("t", sessions);
    w.BeforeWork();
    const int64_t before = TransactionsEnded();
    const TRunResult r = Run(w, rows);
    const int64_t transactions = TransactionsEnded() - before;
    EXPECT_EQ(r.Rejected, bad);
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("t")), "1000");
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("t") + " where id % 2 = 1"), "0");
    // The first 50 errors, in row order, each the CHECK's refusal.
    size_t at = 0;
    for (int e = 0; e < 50; ++e) {
      const std::string head = "At: " + IntToStr(bad[static_cast<size_t>(e)]) + ", ";
      const size_t found = r.ErrorText.find(head, at);
      ASSERT_NE(found, std::string::npos) << head << " in\n" << r.ErrorText.substr(0, 2000);
      const size_t end = r.ErrorText.find("At: ", found + head.size());
      const std::string error = r.ErrorText.substr(found, end == std::string::npos ? std::string::npos : end - found);
      EXPECT_NE(error.find("n_positive"), std::string::npos) << error;
      at = found + head.size();
    }
    if (sessions == 1) {
      EXPECT_LE(transactions, 12) << "transactions ended on the logon's session";
    }
  }
}

// Rows that wait for a lock another client holds: once as many rows were
// rejected as the error limit allows, the others are rejected without
// waiting; at most the limit's rows wait.
TEST_F(WritePlan, RowsWaitingForALockStopAtTheErrorLimit) {
  for (int sessions : {3, 1}) {
    SCOPED_TRACE(IntToStr(sessions) + " sessions");
    FWriter.reset();
    Exec({"drop table if exists t", "create table t (id int primary key, name varchar(20)) engine=InnoDB"});
    TTestMariaDb holder(TTestDb::Host(), TTestDb::Port(), FDb->Database());
    holder.Exec("start transaction");
    std::string values;
    for (int id = 100; id < 140; ++id) values += std::string(values.empty() ? "" : ",") + "(" + IntToStr(id) + ", 'held')";
    holder.Exec("insert into t values " + values);
    Conn().ExecSQL("set session innodb_lock_wait_timeout = 1");
    TUniDBWriter& w = Writer("t", sessions);
    // ErrorsToAllow = 5: the run stops once a sixth row is rejected.
    TRunResult r;
    w.SetErrorAllowance([&r] { return std::max<int64_t>(0, 6 - r.ErrorRows); });
    w.BeforeWork();
    const auto start = std::chrono::steady_clock::now();
    RunInto(w, WriterTestRuns::NumberedRows(300), r);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    holder.Exec("rollback");
    Conn().ExecSQL("set session innodb_lock_wait_timeout = 50");
    const int waited = Count(r.ErrorText, "Lock wait timeout");
    EXPECT_GE(waited, 1);
    EXPECT_LE(waited, 6) << r.ErrorText;
    // Every other rejected row did not wait (the first 50 errors are written down).
    EXPECT_EQ(waited + Count(r.ErrorText, "Not written: the error limit was reached"),
              std::min<int64_t>(r.ErrorRows, 50));
    for (int64_t id = 100; id < 140; ++id)
      EXPECT_NE(std::find(r.Rejected.begin(), r.Rejected.end(), id), r.Rejected.end()) << id;
    EXPECT_EQ(Check().Scalar("select count(*) from " + T("t") + " where id between 0 and 99"), "100");
    // Six waits of a second, and the batch's own before it.
    EXPECT_LT(seconds, 12.0) << r.ErrorText.substr(0, 3000);
  }
}
