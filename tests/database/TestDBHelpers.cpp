// The SQL dialects of the database kinds other than MySQL, as texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "UAppSlots.h"
#include "UClassName.h"
#include "UDB2DBHelper.h"
#include "UDBFDBHelper.h"
#include "UDBObjectFactory.h"
#include "UStringList.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

namespace {

// Entries keep the order they are given in, which matters below: a field list and an expression
// list are paired by position. An item such as "a=VARCHAR(255)" is stored as one string and can
// later be looked up by name.
TStringList List(std::initializer_list<const char*> items) {
  TStringList l;
  for (const char* s : items) l.Add(s);
  return l;
}

// Turns a null result from the factory into an exception naming the kind, so the tests can
// dereference the result at once. The caller owns the helper; in a chained call it lives until the
// end of the full expression, so results taken by value stay usable.
std::unique_ptr<TDBHelper> Helper(const std::string& kind) {
  auto h = TDBObjectFactory::CreateDBHelper(kind);
  if (!h) throw std::runtime_error("no dialect for " + kind);
  return h;
}

}  // namespace

// The factory picks the class from the kind's display name. "SQL Server" and "Azure SQL" share one
// class, so a change to that dialect affects both kinds.
TEST(DBHelpers, EachKindGetsItsOwnDialect) {
  const std::pair<const char*, const char*> cases[] = {
      {"Access", "TAccessDBHelper"},         {"DB2", "TDB2DBHelper"},
      {"DBF", "TDBFDBHelper"},               {"SQL Server", "TMsSqlDBHelper"},
      {"Azure SQL", "TMsSqlDBHelper"},       {"ODBC", "TODBCDBHelper"},
      {"Oracle", "TOracleDBHelper"},         {"PostgreSQL", "TPostgresDBHelper"},
      {"SQLite", "TSqliteDBHelper"},         {"Redshift", "TRedshiftDBHelper"},
      {"MySQL", "TMysqlDBHelper"},
  };
  for (const auto& [kind, cls] : cases) EXPECT_EQ(ClassNameOf(*Helper(kind)), cls) << kind;
}

// Quoting and qualified names: ordinary names, names already quoted, and
// names that try to end the identifier early.
TEST(DBHelpers, QuoteNamesByEachDialectsRules) {
  struct TCase {
    const char* Kind;
    const char* Name;
    const char* Quoted;
  };
  // A name that already forms one complete quoted identifier passes unchanged; otherwise it is
  // wrapped and its closing character doubled. "[a]; drop table x; --[" opens with a bracket but
  // does not end with one, so the whole text is wrapped and the inner "]" becomes "]]". The Oracle
  // name "a" or "b" begins and ends with quotes, yet the lone quotes inside show that it is not
  // one identifier, so all four are doubled. SQLite and DBF switch to double quotes when a name
  // holds "]", and ODBC leaves plain words bare.
  const TCase cases[] = {
      {"SQL Server", "order id", "[order id]"},
      {"SQL Server", "[dbo]", "[dbo]"},
      {"SQL Server", "a]; drop table x; --", "[a]]; drop table x; --]"},
      {"SQL Server", "[a]; drop table x; --[", "[[a]]; drop table x; --[]"},
      {"SQL Server", "", "[]"},
      {"Access", "order id", "[order id]"},
      {"Access", "[dbo]", "[dbo]"},
      {"SQLite", "order id", "[order id]"},
      {"SQLite", "[t]", "[t]"},
      {"SQLite", "a]; drop table x; --", "\"a]; drop table x; --\""},
      {"SQLite", "\"a\"\"b\"", "\"a\"\"b\""},
      {"DBF", "order id", "[order id]"},
      {"DBF", "x] y", "\"x] y\""},
      {"DB2", "order id", "\"order id\""},
      {"DB2", "\"ORDERS\"", "\"ORDERS\""},
      {"DB2", "a\"; drop table x; --", "\"a\"\"; drop table x; --\""},
      {"Oracle", "order id", "\"order id\""},
      {"Oracle", "\"Mixed\"", "\"Mixed\""},
      {"Oracle", "\"a\" or \"b\"", "\"\"\"a\"\" or \"\"b\"\"\""},
      {"PostgreSQL", "order id", "\"order id\""},
      {"PostgreSQL", "a\"b", "\"a\"\"b\""},
      {"Redshift", "a\"b", "\"a\"\"b\""},
      {"ODBC", "orders", "orders"},
      {"ODBC", "Order_2", "Order_2"},
      {"ODBC", "order id", "\"order id\""},
      {"ODBC", "x; drop table y", "\"x; drop table y\""},
      {"ODBC", "a\"b", "\"a\"\"b\""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Helper(c.Kind)->QuoteName(c.Name), c.Quoted) << c.Kind << " " << c.Name;
  // Access brackets know no escape, and Access names cannot hold "]".
  EXPECT_THROW(Helper("Access")->QuoteName("a]; drop table x"), Exception);

  struct TFull {
    const char* Kind;
    const char* Schema;
    const char* Table;
    const char* Full;
  };
  // Schema and table are trimmed first and then quoted separately, so " dbo " and " orders " give
  // [dbo].[orders]. A schema that is blank after trimming drops out together with its dot. SQLite
  // and DBF leave out the schema even when one is given.
  const TFull full[] = {
      {"SQL Server", " dbo ", " orders ", "[dbo].[orders]"},
      {"SQL Server", "  ", "orders", "[orders]"},
      {"Access", "", "t", "[t]"},
      {"SQLite", "main", " t ", "[t]"},
      {"DBF", "main", "t", "[t]"},
      {"DB2", "shop", "t", "\"shop\".\"t\""},
      {"Oracle", "HR", "EMP", "\"HR\".\"EMP\""},
      {"PostgreSQL", "public", "t", "\"public\".\"t\""},
      {"Redshift", "", "t", "\"t\""},
      {"ODBC", "s", "t", "s.t"},
      {"ODBC", "my schema", "t", "\"my schema\".t"},
  };
  for (const TFull& c : full)
    EXPECT_EQ(Helper(c.Kind)->GetFullTableName(c.Schema, c.Table), c.Full) << c.Kind;
  // A single quote is doubled so that it stays inside a string literal. MySQL is absent from this
  // list, so nothing is asserted here about its escaping.
  for (const char* kind : {"Access", "DB2", "DBF", "SQL Server", "ODBC", "Oracle", "PostgreSQL", "SQLite", "Redshift"})
    EXPECT_EQ(Helper(kind)->EscapeString("it's"), "it''s") << kind;
}

// An upsert updates the row with the given key or inserts it when there is none. The key's own
// expression is found through its position in the field list, so a key missing from that list
// gives index -1. The search respects case: "ID" does not find "id".
TEST(DBHelpers, UpsertStatements) {
  // Field i takes expression i, so the key "id" at index 0 is compared with ":id". Both lists must
  // have the same order and length.
  const TStringList fields = List({"id", "v"});
  const TStringList exprs = List({":id", ":v"});
  struct TCase {
    const char* Kind;
    std::string Sql;
  };
  // SQL Server and DB2 assign the key again in the update part. Oracle leaves it out, because a
  // MERGE may not update a column used in its ON condition. In the PostgreSQL and Redshift form,
  // the UPDATE returns the rows it changed, and the INSERT runs only when that result is empty.
  // SQLite never names the key: INSERT OR REPLACE depends on a unique constraint of the table
  // itself to find the old row.
  const TCase cases[] = {
      {"SQL Server",
       "if not exists (select 1 from [t] where [id]=:id)\r\n"
       "\tinsert into [t] ([id],[v]) values (:id,:v)\r\n"
       "else\r\n"
       "\tupdate [t] set [id]=:id,[v]=:v where [id]=:id"},
      {"DB2",
       "MERGE INTO \"t\" AS tab\r\n"
       "USING (VALUES\r\n"
       "\t(:id,:v)\r\n"
       ") AS merge (\"id\",\"v\")\r\n"
       "ON tab.\"id\" = merge.\"id\"\r\n"
       "WHEN MATCHED THEN\r\n"
       "\tUPDATE SET tab.\"id\"=merge.\"id\",tab.\"v\"=merge.\"v\"\r\n"
       "WHEN NOT MATCHED THEN\r\n"
       "\tINSERT (\"id\",\"v\")\r\n"
       "\tVALUES (merge.\"id\",merge.\"v\")"},
      {"Oracle",
       "MERGE INTO \"t\" USING dual ON (\"id\"=:id)\r\n"
       "WHEN MATCHED THEN UPDATE SET \"v\"=:v\r\n"
       "WHEN NOT MATCHED THEN INSERT (\"id\",\"v\")\r\n"
       "VALUES (:id,:v)"},
      {"PostgreSQL",
       "WITH upsert AS (UPDATE \"t\" SET \"v\"=:v WHERE \"id\"=:id RETURNING *)\r\n"
       "INSERT INTO \"t\" (\"id\",\"v\") SELECT :id,:v WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"Redshift",
       "WITH upsert AS (UPDATE \"t\" SET \"v\"=:v WHERE \"id\"=:id RETURNING *)\r\n"
       "INSERT INTO \"t\" (\"id\",\"v\") SELECT :id,:v WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"SQLite", "INSERT OR REPLACE INTO [t] ([id],[v])\r\nVALUES (:id,:v)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Helper(c.Kind)->GetUpsertSql("", "t", "id", fields, exprs), c.Sql) << c.Kind;

  // The key last among the fields: no trailing comma.
  EXPECT_EQ(Helper("PostgreSQL")->GetUpsertSql("s", "t", "id", List({"v", "w", "id"}), List({":v", ":w", ":id"})),
            "WITH upsert AS (UPDATE \"s\".\"t\" SET \"v\"=:v,\"w\"=:w WHERE \"id\"=:id RETURNING *)\r\n"
            "INSERT INTO \"s\".\"t\" (\"v\",\"w\",\"id\") SELECT :v,:w,:id WHERE NOT EXISTS (SELECT * FROM upsert)");
  // Nothing but the key: still a valid statement.
  EXPECT_EQ(Helper("Oracle")->GetUpsertSql("", "t", "id", List({"id"}), List({":id"})),
            "MERGE INTO \"t\" USING dual ON (\"id\"=:id)\r\n"
            "WHEN NOT MATCHED THEN INSERT (\"id\")\r\nVALUES (:id)");
  // Oracle can drop the whole WHEN MATCHED branch, but an UPDATE needs at least one assignment, so
  // here the key is set to itself. That also keeps RETURNING working, which is what stops the
  // insert when the row exists.
  EXPECT_EQ(Helper("PostgreSQL")->GetUpsertSql("", "t", "id", List({"id"}), List({":id"})),
            "WITH upsert AS (UPDATE \"t\" SET \"id\"=:id WHERE \"id\"=:id RETURNING *)\r\n"
            "INSERT INTO \"t\" (\"id\") SELECT :id WHERE NOT EXISTS (SELECT * FROM upsert)");

  // Kinds that need the key among the fields; SQLite ignores it.
  for (const char* kind : {"SQL Server", "Oracle", "PostgreSQL", "Redshift"})
    EXPECT_EQ(ErrorOf([&] { Helper(kind)->GetUpsertSql("", "t", "ID", fields, exprs); }),
              "List index out of bounds (-1)")
        << kind;
  EXPECT_NO_THROW(Helper("SQLite")->GetUpsertSql("", "t", "nokey", fields, exprs));
  // These dialects have no upsert statement and the call ends in an exception, so code that writes
  // to them has to update and insert by other means.
  for (const char* kind : {"Access", "DBF", "ODBC"})
    EXPECT_EQ(ErrorOf([&] { Helper(kind)->GetUpsertSql("", "t", "id", fields, exprs); }), "Abstract Error") << kind;

  // Names holding quote characters reach every part of the statement only
  // in the kind's quotes: with every quoted occurrence taken out, nothing
  // of the name is left.
  const std::string odd = "x]\"`; drop table t; --";
  // The odd name contains the closing character of each quoting style used here: a bracket, a
  // double quote and also a backtick.
  for (const char* kind : {"SQL Server", "DB2", "Oracle", "PostgreSQL", "Redshift", "SQLite"}) {
    auto h = Helper(kind);
    // The odd text serves as schema, table and second field at once, while the key stays "id" so
    // that the index lookup succeeds.
    std::string sql = h->GetUpsertSql(odd, odd, "id", List({"id", odd.c_str()}), exprs);
    const std::string quoted = h->QuoteName(odd);
    // The name must really be present in its quoted form. Without this check, a statement that
    // left the name out would also pass the search at the end.
    ASSERT_NE(sql.find(quoted), std::string::npos) << kind;
    // Each pass removes one occurrence and shortens the text, so the loop ends once no quoted form
    // is left.
    for (size_t p; (p = sql.find(quoted)) != std::string::npos;) sql.erase(p, quoted.size());
    EXPECT_EQ(sql.find("drop table"), std::string::npos) << kind << ": " << sql;
  }
}

TEST(DBHelpers, RowLimitsAndCounting) {
  struct TCase {
    const char* Kind;
    const char* Sql;
    const char* Limited;
  };
  // SQL Server and Access put the limit right after "select"; the others append it. Oracle has to
  // look for an existing condition, in either letter case: without one it adds "where ROWNUM <=
  // 5", otherwise "and ROWNUM <= 5". DBF and ODBC return the text unchanged, so a caller cannot
  // rely on getting at most 5 rows from them.
  const TCase cases[] = {
      {"SQL Server", "select a from t", "select top 5 a from t"},
      {"Access", "select * from t", "select top 5 * from t"},
      {"DB2", "select * from t", "select * from t fetch first 5 rows only"},
      {"Oracle", "select * from t", "select * from t where ROWNUM <= 5"},
      {"Oracle", "select * from t where a=1", "select * from t where a=1 and ROWNUM <= 5"},
      {"Oracle", "SELECT * FROM T WHERE A=1", "SELECT * FROM T WHERE A=1 and ROWNUM <= 5"},
      {"PostgreSQL", "select * from t", "select * from t limit 5"},
      {"Redshift", "select * from t", "select * from t limit 5"},
      {"SQLite", "select * from t", "select * from t limit 5"},
      {"DBF", "select * from t", "select * from t"},
      {"ODBC", "select * from t", "select * from t"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Helper(c.Kind)->AddRowLimit(c.Sql, 5), c.Limited) << c.Kind << " " << c.Sql;

  struct TCount {
    const char* Kind;
    const char* Sql;
    bool Countable;
  };
  // DBF refuses to count as soon as the text has a where clause, and Oracle when it has pivot or
  // unpivot, both regardless of letter case. The remaining kinds listed accept the texts given,
  // including a nested select.
  const TCount counts[] = {
      {"DBF", "select * from t where a=1", false}, {"DBF", "SELECT * FROM T WHERE A=1", false},
      {"DBF", "select * from t", true},            {"Oracle", "select * from t PIVOT (x)", false},
      {"Oracle", "select * from t unpivot (x)", false}, {"Oracle", "select * from t", true},
      {"SQL Server", "select * from (select 1) x", true}, {"SQLite", "select * from (select 1) x", true},
      {"PostgreSQL", "select 1", true},            {"Access", "select 1", true},
      {"ODBC", "select 1", true},
  };
  // The connection may be null here because these kinds decide from the text alone. DB2 needs a
  // live connection and has its own test below.
  for (const TCount& c : counts)
    EXPECT_EQ(Helper(c.Kind)->CanCountRecords(nullptr, c.Sql), c.Countable) << c.Kind << " " << c.Sql;
}

TEST(DBHelpers, DatesParametersLargeObjectsAndFlags) {
  struct TCase {
    const char* Kind;
    bool Transaction;
    int Commit;
    bool StrToDate;
    const char* DateFn;       // for ftDate
    const char* StringFn;     // for ftString
    const char* CurrentDate;
    const char* ServerTime;
    const char* Blob;
    const char* Clob;
    const char* NClob;
    // One expected value serves GetDialectFlag2, GetDialectFlag3 and GetDialectFlag4, which agree
    // for each kind listed. A dialect that sets them differently needs separate columns.
    bool Flag2;
  };
  // An empty text means that the dialect offers no such function or expression, so a caller has to
  // test for it before building SQL. PostgreSQL and Redshift are the two that report no
  // transaction use, and SQL Server commits after 100 rows where the others take 1000.
  const TCase cases[] = {
      {"Access", true, 1000, false, "", "", "", "", "OLE Object", "Memo", "Memo", false},
      {"DB2", true, 1000, true, "TIMESTAMP_FORMAT", "TIMESTAMP_FORMAT", "",
       "select current time from (values 1) as test", "BLOB", "CLOB", "CLOB", false},
      {"DBF", true, 1000, false, "", "", "", "", "General", "Memo", "Memo", false},
      {"SQL Server", true, 100, false, "", "", "", "select getdate()", "IMAGE, VARBINARY(MAX)",
       "[N]TEXT, [N]VARCHAR(MAX)", "NVARCHAR(MAX)", false},
      {"ODBC", true, 1000, false, "", "", "", "", "BLOB", "CLOB", "CLOB", false},
      {"Oracle", true, 1000, true, "to_date", "", "sysdate", "select sysdate from dual", "BLOB", "CLOB", "CLOB",
       true},
      {"PostgreSQL", false, 1000, true, "to_timestamp", "to_timestamp", "", "select now()", "BYTEA", "TEXT", "TEXT",
       false},
      {"Redshift", false, 1000, true, "to_timestamp", "to_timestamp", "", "select now()", "BYTEA", "TEXT", "TEXT",
       false},
      {"SQLite", true, 1000, false, "", "", "", "", "BLOB", "CLOB", "CLOB", false},
  };
  for (const TCase& c : cases) {
    // Adds the kind to each failure message in this pass, since the checks below do not name it
    // themselves.
    SCOPED_TRACE(c.Kind);
    auto h = Helper(c.Kind);
    EXPECT_EQ(h->UseTransaction(), c.Transaction);
    EXPECT_EQ(h->GetCommitCount(), c.Commit);
    EXPECT_EQ(h->UseStringToDateFunction(), c.StrToDate);
    EXPECT_EQ(h->GetStringToDateFunction(TFieldType::ftDate), c.DateFn);
    EXPECT_EQ(h->GetStringToDateFunction(TFieldType::ftString), c.StringFn);
    EXPECT_EQ(h->GetCurrentDateExpr(), c.CurrentDate);
    EXPECT_EQ(h->GetServerTimeSql(), c.ServerTime);
    EXPECT_EQ(h->GetBlobTypeNames(), c.Blob);
    EXPECT_EQ(h->GetClobTypeNames(), c.Clob);
    EXPECT_EQ(h->GetNClobTypeNames(), c.NClob);
    EXPECT_FALSE(h->GetDialectFlag1());
    EXPECT_EQ(h->GetDialectFlag2(), c.Flag2);
    EXPECT_EQ(h->GetDialectFlag3(), c.Flag2);
    EXPECT_EQ(h->GetDialectFlag4(), c.Flag2);
    // Kind is a character pointer, so one side is made a std::string to compare the text and not
    // the addresses. SQL Server alone converts the parameter to the given type; the others ignore
    // the type.
    const std::string p = c.Kind == std::string("SQL Server") ? "convert(nvarchar(50),:p1)" : ":p1";
    EXPECT_EQ(h->GetParamExpr("p1", "nvarchar(50)"), p);
    EXPECT_EQ(h->GetLobParamExpr("p1", "nvarchar(50)"), p);
  }
  auto oracle = Helper("Oracle");
  EXPECT_EQ(oracle->GetStringToDateFunction(TFieldType::ftTime), "to_date");
  EXPECT_EQ(oracle->GetStringToDateFunction(TFieldType::ftDateTime), "to_date");
  // Only the timestamp type gets to_timestamp. Oracle's to_date yields a DATE, which has no
  // fractional seconds.
  EXPECT_EQ(oracle->GetStringToDateFunction(TFieldType::ftTimeStamp), "to_timestamp");
  // The formatted expression is given the column's own name as its alias, so the result can still
  // be read by the original field name.
  EXPECT_EQ(oracle->GetDateSelectExpr("d", "yyyy-mm-dd"), "to_char(\"d\",'yyyy-mm-dd') \"d\"");
  // "default" in any letter case means the same as an empty format: the column is selected bare,
  // without to_char.
  EXPECT_EQ(oracle->GetDateSelectExpr("d", "DeFault"), "\"d\"");
  EXPECT_EQ(oracle->GetDateSelectExpr("d", ""), "\"d\"");
  // The quote in the format is doubled, so the rest of the text stays inside the literal instead
  // of ending it.
  EXPECT_EQ(oracle->GetDateSelectExpr("d", "x') from dual--"), "to_char(\"d\",'x'') from dual--') \"d\"");
  // Oracle's to_char puts a blank before a non-negative number, as room for the sign; ltrim takes
  // it off.
  EXPECT_EQ(oracle->GetNumberSelectExpr("n", "990.99"), "ltrim(to_char(\"n\",'990.99')) \"n\"");
  EXPECT_EQ(oracle->GetNumberSelectExpr("n", ""), "\"n\"");
  EXPECT_EQ(Helper("PostgreSQL")->GetDateSelectExpr("d", "yyyy"), "\"d\"");
}

TEST(DBHelpers, DBFTypeRewriteFollowsTheTableFormat) {
  const TStringList types = List({"a=VARCHAR(255)", "b=varchar(40)", "c=smalldatetime", "d=INTEGER", "e=bigint",
                                  "f=Double", "g=nvarchar(12)", "h=float"});
  // These formats, the empty one included, must leave the list exactly as it was, letter case
  // included.
  for (const char* format : {"dfAuto", "dfVisualFoxPro", ""}) {
    TStringList l = types;
    TDBFDBHelper::AdjustTypesForFormat(l, format);
    EXPECT_EQ(l.Text(), types.Text()) << format;
  }
  TStringList l = types;
  TDBFDBHelper::AdjustTypesForFormat(l, "dfdBaseIV");
  // The older format gets char, capped at 254: varchar(255) becomes char(254), while varchar(40)
  // keeps its length as char(40). Floating and integer types turn into numeric and smalldatetime
  // into date, but bigint passes through unchanged.
  EXPECT_EQ(l.Join(","), "a=char(254),b=char(40),c=date,d=numeric,e=bigint,f=numeric,g=char(12),h=numeric");

  // Through the destination side's connection; nothing without one.
  auto dbf = Helper("DBF");
  TStringList none = types;
  TScopedAppSlots slots;
  dbf->AdjustCreateTableTypes(none);
  EXPECT_EQ(none.Text(), types.Text());
  TDBObjectFactory side("DBF");
  // The slot holds only the address of the local factory, so the factory has to outlive each call
  // that looks at the slot.
  slots->DBFDestinationFactory = &side;
  // The dialect object was created before this option was set and still follows it: the format is
  // read from the destination connection during the call.
  side.GetConnection()->SpecificOptions().SetValue("DBFFormat", "dfClipper");
  TStringList clipper = types;
  dbf->AdjustCreateTableTypes(clipper);
  EXPECT_EQ(clipper.Values("a"), "char(254)");
  EXPECT_EQ(clipper.Values("e"), "bigint");
}

// The DB2 dialect asks the server for its version on every call; an SQLite
// database with an attached "sysibm" schema plays the catalogue.
TEST(DBHelpers, DB2CountsUnlessTheServerIsVersionSix) {
  TUniConnection c;
  c.SetProviderName("SQLite");
  // An in-memory database exists only as long as its connection, so every statement of this test
  // has to go through the same one.
  c.SetDatabase(":memory:");
  c.Connect();
  auto db2 = Helper("DB2");
  EXPECT_THROW(db2->CanCountRecords(&c, "select 1"), Exception);  // no catalogue: the failure reaches the caller
  c.ExecSQL("attach database ':memory:' as sysibm");
  c.ExecSQL("create table sysibm.sysversions (VERSIONNUMBER text)");
  EXPECT_TRUE(db2->CanCountRecords(&c, "select 1"));  // no row: not version 6
  // The number is stored as text: '6010500' counts as version 6 and switches counting off, while
  // '11010000' below switches it on again.
  c.ExecSQL("insert into sysibm.sysversions values ('6010500')");
  EXPECT_FALSE(db2->CanCountRecords(&c, "select 1"));
  c.ExecSQL("update sysibm.sysversions set VERSIONNUMBER = '11010000'");
  EXPECT_TRUE(db2->CanCountRecords(&c, "select 1"));  // read again: nothing is kept between calls
}
