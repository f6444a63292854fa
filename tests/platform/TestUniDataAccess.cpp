// The data-access layer's contract, run on SQLite in memory and on the
// throwaway MariaDB server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "PlatformTestDb.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniLoader.h"
#include "UUniMetaData.h"
#include "UUniQuery.h"
#include "UUniScript.h"

namespace {

// Fixture for the tests that run once per provider named in the INSTANTIATE line below. What
// differs between providers is chosen with IsMySQL() inside a test, and FChecker, the independent
// client, is used only in those MySQL branches.
class UniDataAccess : public TProviderTest {
protected:
  void SetUp() override { Connect("uda"); }
  // Every row of a query as "v1|v2|..." with NULL for null, read through the
  // layer itself.
  std::vector<std::string> Rows(const std::string& sql) {
    // Doubles and dates come back in the layer's own text form, so expected rows are written as it
    // prints them, such as "1|O'Brien|O'Brien|1.5". An empty string stays empty between the bars,
    // while a null becomes the word NULL.
    TUniQuery q(&FConn);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
      std::string r;
      for (int i = 0; i < q.FieldCount(); ++i) {
        if (i) r += "|";
        r += q.Fields(i).IsNull() ? "NULL" : q.Fields(i).AsString();
      }
      rows.push_back(r);
    }
    return rows;
  }
  // The first row in the form Rows gives it, so it suits queries of one column. No row at all
  // gives "", a null value gives "NULL".
  std::string Scalar(const std::string& sql) {
    auto r = Rows(sql);
    return r.empty() ? "" : r[0];
  }
};

// The order matters: tests pick entries by index, such as 2 for the backslash, 5 for the 4-byte
// character and the first three for named parameters. Append new values at the end. The literal of
// entry 5 is split before its "e" because that letter is a hex digit and would otherwise be taken
// into the \x9F escape.
const char* const kAwkward[] = {
  "plain", "O'Brien", "back\\slash", "quote\" and `tick`", "tab\there\nnew line",
  "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 4-byte", "", "trailing \\", "';drop table t;--",
};

}  // namespace

TEST_P(UniDataAccess, NamedParametersBindByNameAndRepeat) {
  FConn.ExecSQL("create table t (id int primary key, a varchar(50), b varchar(50), n double)");
  TUniQuery q(&FConn);
  q.SetSQL("insert into t (id, a, b, n) values (:id, :text, :TEXT, :num)");
  ASSERT_EQ(q.Params().Count(), 3);  // "text" used twice, any letter case
  // Prepared once and then run four times with new values, so each run must pick up the current
  // parameters and not those bound at the time of Prepare.
  q.Prepare();
  for (int i = 0; i < 3; ++i) {
    q.ParamByName("id").SetAsInteger(i);
    q.ParamByName("text").SetAsString(kAwkward[i]);
    q.ParamByName("num").SetAsFloat(i + 0.5);
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
  }
  q.ParamByName("id").SetAsInteger(9);
  // One parameter feeds both a and b, so a single Clear must show up as NULL in both columns.
  q.ParamByName("text").Clear();
  // A string bound to a double column: the text must arrive as the number 12.25.
  q.ParamByName("num").SetAsString("12.25");
  q.Execute();
  EXPECT_EQ(Rows("select id, a, b, n from t order by id"),
            (std::vector<std::string>{"0|plain|plain|0.5", "1|O'Brien|O'Brien|1.5",
                                      "2|back\\slash|back\\slash|2.5", "9|NULL|NULL|12.25"}));
  // An unknown name has to raise an error; a parameter created on the fly would hide a typing
  // mistake in the caller.
  EXPECT_THROW(q.ParamByName("missing"), Exception);
}

TEST_P(UniDataAccess, ArrayBindingRoundTripsAwkwardValuesAndNulls) {
  FConn.ExecSQL("create table t (id int primary key, s varchar(100), n bigint, f double)");
  TUniQuery q(&FConn);
  q.SetSQL("insert into t (id, s, n, f) values (:id, :s, :n, :f)");
  const int kRows = 250;
  q.Params().SetArraySize(kRows);
  // Two batches through the same buffers: the second must not see values of
  // the first.
  for (int batch = 0; batch < 2; ++batch) {
    for (int i = 0; i < kRows; ++i) {
      // Ids run on across the batches: 0 to 249 in the first, 250 to 499 in the second. The
      // patterns below depend on the id alone or on id and batch, so the reading loop can work out
      // what each row must hold.
      int id = batch * kRows + i;
      q.ParamByName("id").SetInteger(i, id);
      // Adding batch moves the nulls to other positions in the second run. Position 0 is null in
      // the first batch (0 % 7 = 0) but holds text in the second (251 % 7 = 6), which would reveal
      // a null flag left over from before.
      if ((id + batch) % 7 == 0)
        q.ParamByName("s").SetNull(i);
      else
        q.ParamByName("s").SetString(i, kAwkward[id % std::size(kAwkward)]);
      // The shift binds tighter than the bar, so the value is 2^40 plus id. It does not fit 32
      // bits, and a binding that cuts integers short would lose the high part.
      if (id % 5 == 0)
        q.ParamByName("n").SetNull(i);
      else
        q.ParamByName("n").SetInteger(i, int64_t{1} << 40 | id);
      if (id % 3 == 0)
        q.ParamByName("f").SetString(i, "2.5");  // mixed kinds in one column
      else
        q.ParamByName("f").SetFloat(i, id / 4.0);
    }
    // The count passed here is the number of array positions to run, and RowsAffected must give
    // the sum for the batch, not the result of its last row.
    q.Execute(kRows);
    EXPECT_EQ(q.RowsAffected(), kRows);
  }
  TUniQuery r(&FConn);
  r.SetSQL("select id, s, n, f from t order by id");
  r.Open();
  int id = 0;
  for (; !r.Eof(); r.Next(), ++id) {
    // Recovers the batch from the id, 250 / 250 = 1 for the first row of the second batch, so that
    // the null test matches the one used when writing.
    int batch = id / kRows;
    ASSERT_EQ(r.Fields(0).AsInteger(), id);
    if ((id + batch) % 7 == 0) {
      EXPECT_TRUE(r.Fields(1).IsNull()) << id;
    } else {
      EXPECT_EQ(r.Fields(1).AsString(), kAwkward[id % std::size(kAwkward)]) << id;
    }
    EXPECT_EQ(r.Fields(2).IsNull(), id % 5 == 0) << id;
    if (id % 5) {
      EXPECT_EQ(r.Fields(2).AsInteger(), int64_t{1} << 40 | id);
    }
    // Exact comparison works because quarters such as 7 / 4.0 = 1.75 have an exact binary form.
    EXPECT_DOUBLE_EQ(r.Fields(3).AsFloat(), id % 3 == 0 ? 2.5 : id / 4.0) << id;
  }
  // The loop ends quietly if rows are missing at the end, so the total of 500 is checked on its
  // own.
  EXPECT_EQ(id, 2 * kRows);
  if (IsMySQL()) {  // the independent client sees the same bytes
    // Row 5 lies in the first batch and is not null (5 % 7 = 5), so it holds entry 5, the text
    // with the 4-byte character.
    EXPECT_EQ(FChecker->Scalar("select s from `" + FDatabase + "`.t where id = 5"), kAwkward[5]);
    EXPECT_EQ(FChecker->Scalar("select count(*) from `" + FDatabase + "`.t where s is null"),
              Scalar("select count(*) from t where s is null"));
  }
}

TEST_P(UniDataAccess, ArrayBindingRunsOnlyTheFirstPositions) {
  FConn.ExecSQL("create table t (id int)");
  TUniQuery q(&FConn);
  q.SetSQL("insert into t (id) values (:id)");
  q.Params().SetArraySize(10);
  for (int i = 0; i < 10; ++i) q.ParamByName("id").SetInteger(i, i);
  // All ten positions are filled but only 0 to 3 may run. Asking for 11 goes past the array size
  // of 10 and must raise an error.
  q.Execute(4);
  EXPECT_EQ(Rows("select id from t order by id"), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_THROW(q.Execute(11), Exception);
}

TEST_P(UniDataAccess, DuplicateKeyFailsTheWholeBatch) {
  FConn.ExecSQL("create table t (id int primary key, s varchar(10))");
  TUniQuery q(&FConn);
  q.SetSQL("insert into t (id, s) values (:id, :s)");
  q.Params().SetArraySize(5);
  // Position 3 repeats the key of position 1. Three good rows come before it, so a batch that
  // merely stopped at the error would leave rows 1, 2 and 3 behind.
  const int ids[] = {1, 2, 3, 2, 5};
  for (int i = 0; i < 5; ++i) {
    q.ParamByName("id").SetInteger(i, ids[i]);
    q.ParamByName("s").SetString(i, "x");
  }
  // Outside a transaction the batch is its own transaction.
  try {
    q.Execute(5);
    FAIL() << "a duplicate key must fail the batch";
  } catch (const Exception& e) {
    // Each database words the error in its own way. Lower-casing the message keeps the check
    // independent of its capital letters.
    EXPECT_NE(LowerCase(e.Message()).find(IsMySQL() ? "duplicate entry" : "unique"), std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(Scalar("select count(*) from t"), "0");
  // The transaction the batch opened for itself must be closed after the failure too, or the
  // StartTransaction below would not begin from a clean state.
  EXPECT_FALSE(FConn.InTransaction());

  // Inside the caller's transaction only the batch is undone.
  FConn.StartTransaction();
  FConn.ExecSQL("insert into t values (100, 'kept')");
  EXPECT_THROW(q.Execute(5), Exception);
  EXPECT_TRUE(FConn.InTransaction());
  // Row 100 was written before the batch in the same transaction. A full rollback inside Execute
  // would lose it, and keeping the batch's first rows would add 1, 2 and 3.
  EXPECT_EQ(Rows("select id from t"), std::vector<std::string>{"100"});
  FConn.Rollback();
  EXPECT_EQ(Scalar("select count(*) from t"), "0");

  // The same statement still works with good rows.
  q.ParamByName("id").SetInteger(3, 4);
  // Only position 3 was changed, from 2 to 4. The other positions still hold their values from the
  // failed runs, giving the keys 1 to 5.
  q.Execute(5);
  EXPECT_EQ(Scalar("select count(*) from t"), "5");
}

TEST_P(UniDataAccess, ForwardOnlyResultWithCountQuery) {
  FConn.ExecSQL("create table t (id int, s varchar(10))");
  for (int i = 1; i <= 5; ++i) FConn.ExecSQL("insert into t values (" + IntToStr(i) + ", 'r')");
  TUniQuery q(&FConn);
  q.SetUniDirectional(true);
  q.Options().QueryRecCount = true;
  q.SetSQL("select id from t where id > :low order by id");
  q.ParamByName("low").SetAsInteger(2);
  q.Open();
  // The count is known before the rows are read, and the count query must use the same parameter:
  // with low = 2 it finds 3, 4 and 5, not all five rows.
  EXPECT_EQ(q.RecordCount(), 3);
  std::string seen;
  for (; !q.Eof(); q.Next()) seen += q.Fields(0).AsString();
  EXPECT_EQ(seen, "345");
  // At the end the row number stays on the last row read and does not move past it.
  EXPECT_EQ(q.RecNo(), 3);

  TUniQuery plain(&FConn);
  plain.SetSQL("select id from t");
  plain.Open();
  // Without the count option the layer knows the number only if the client already holds the whole
  // result; -1 stands for a number that is not known.
  EXPECT_EQ(plain.RecordCount(), IsMySQL() ? 5 : -1);  // held whole by the MySQL client
  TUniQuery counted(&FConn);
  counted.Options().QueryRecCount = true;
  counted.SetSQL("select id from t where id <> 3");
  counted.Open();
  EXPECT_EQ(counted.RecordCount(), 4);
  TUniQuery broken(&FConn);
  broken.SetUniDirectional(true);
  broken.Options().QueryRecCount = true;
  broken.SetSQL("select id, id from t");  // a derived table with a duplicate column cannot be counted
  // Open itself must succeed. The failed count shows up only when RecordCount is asked for, and
  // the five rows stay readable afterwards.
  broken.Open();
  if (IsMySQL()) {
    EXPECT_THROW(broken.RecordCount(), Exception);
  }
  int n = 0;
  for (; !broken.Eof(); broken.Next()) ++n;
  EXPECT_EQ(n, 5);
}

// The count query wraps the query without the ";" and comments at its end.
TEST_P(UniDataAccess, ACountedQueryMayEndInADelimiterAndComments) {
  FConn.ExecSQL("create table t (id int)");
  for (int i = 1; i <= 4; ++i) FConn.ExecSQL("insert into t values (" + IntToStr(i) + ")");
  // Each ending would break a query placed in parentheses: a ";" would end the statement too
  // early, and a "--" comment would swallow whatever follows on its line, the closing parenthesis
  // included. Ids 2, 3 and 4 match, hence 3.
  for (const char* sql : {"select id from t where id > 1;", "select id from t where id > 1 ; -- three rows",
                          "select id from t where id > 1 /* end */;\n"}) {
    TUniQuery q(&FConn);
    q.SetUniDirectional(true);
    q.Options().QueryRecCount = true;
    q.SetSQL(sql);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3) << sql;
    int n = 0;
    for (; !q.Eof(); q.Next()) ++n;
    EXPECT_EQ(n, 3) << sql;
  }
}

TEST_P(UniDataAccess, ScriptStopsAtTheFailingStatement) {
  FConn.ExecSQL("create table t (id int primary key)");
  TUniScript script(&FConn);
  script.SetSQL("insert into t values (1);\ninsert into missing_table values (2);\ninsert into t values (3);");
  std::vector<std::string> ran;
  // Called after a statement has succeeded, with its text without the delimiter and its row count.
  // The failing statement and the one after it must therefore not appear in ran.
  script.SetAfterExecute([&](TUniScript&, const std::string& sql, int64_t rows) {
    ran.push_back(sql + "=" + IntToStr(rows));
  });
  try {
    script.Execute();
    FAIL() << "the second statement must fail";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("missing_table"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ran, std::vector<std::string>{"insert into t values (1)=1"});
  EXPECT_EQ(Rows("select id from t"), std::vector<std::string>{"1"});

  // An error handler may end the script quietly or go on.
  std::string failed;
  // With a handler set, Execute raises an error only if the handler lets it; eaContinue moves on
  // to the next statement. The variable failed keeps just the latest failing statement.
  script.SetOnError([&](TUniScript&, const Exception&, const std::string& sql, TErrorAction& action) {
    failed = sql;
    action = TErrorAction::eaContinue;
  });
  // Row 1 is still there from the first run. Without this delete its insert would break the
  // primary key, and the handler would wave that error through unseen, because failed is
  // overwritten by the next failure.
  FConn.ExecSQL("delete from t");
  script.Execute();
  EXPECT_EQ(failed, "insert into missing_table values (2)");
  EXPECT_EQ(Rows("select id from t order by id"), (std::vector<std::string>{"1", "3"}));
}

TEST_P(UniDataAccess, ScriptParametersAndRowsOfTheLastSelect) {
  FConn.ExecSQL("create table t (id int, s varchar(20))");
  TUniScript script(&FConn);
  script.SetSQL("insert into t values (:id, 'a;b');\ninsert into t values (:id + 1, ':id');\n"
                "select id, s from t order by id");
  // The script has three traps: ";" inside quotes must not split a statement, ":id" inside quotes
  // is not a parameter, and the two real uses of :id count as one.
  ASSERT_EQ(script.Params().Count(), 1);
  script.Params().ParamByName("id").SetAsInteger(7);
  TUniQuery rows(&FConn);
  // The data set has to be attached before Execute, which then leaves it open on the first row of
  // the select: 7 with "a;b", followed by 8 with ":id".
  script.SetDataSet(&rows);
  script.Execute();
  ASSERT_TRUE(rows.Active());
  EXPECT_EQ(rows.Fields(1).AsString(), "a;b");
  rows.Next();
  EXPECT_EQ(rows.Fields(0).AsInteger(), 8);
  EXPECT_EQ(rows.Fields(1).AsString(), ":id");
}

TEST_P(UniDataAccess, MetadataListsColumnsAndIndexColumnsInOrder) {
  // The columns are declared in an order that is not alphabetical, and the index names them the
  // other way round (mid, zeta). A listing sorted by name, or index columns given in table order,
  // would fail the comparisons.
  FConn.ExecSQL("create table t2 (zeta int, alpha varchar(30) not null, mid decimal(10,2) default 1.5)");
  FConn.ExecSQL("create unique index ix_two on t2 (mid, zeta)");
  FConn.ExecSQL("create table other (x int)");
  TUniMetaData md(&FConn);
  md.SetMetaDataKind("Columns");
  md.Restrictions().SetValue("TABLE_NAME", "t2");
  md.Open();
  std::vector<std::string> cols;
  for (; !md.Eof(); md.Next())
    cols.push_back(md.FieldByName("COLUMN_NAME").AsString() + ":" + md.FieldByName("DATA_TYPE").AsString() +
                   ":" + md.FieldByName("NULLABLE").AsString());
  EXPECT_EQ(cols, (std::vector<std::string>{"zeta:int:1", "alpha:varchar:0", "mid:decimal:1"}));

  md.SetMetaDataKind("IndexColumns");
  // The TABLE_NAME restriction stays in force when the kind changes, so only the index of t2 is
  // listed.
  md.Open();
  std::vector<std::string> ix;
  for (; !md.Eof(); md.Next())
    ix.push_back(md.FieldByName("INDEX_NAME").AsString() + "." + md.FieldByName("COLUMN_NAME").AsString());
  EXPECT_EQ(ix, (std::vector<std::string>{"ix_two.mid", "ix_two.zeta"}));

  md.SetMetaDataKind("Tables");
  // Without this the restriction to t2 would still apply and "other" would be missing. The
  // expected list is in name order, although t2 was created first.
  md.Restrictions().Clear();
  md.Restrictions().SetValue("TABLE_TYPE", "TABLE");
  md.Open();
  std::vector<std::string> tables;
  for (; !md.Eof(); md.Next()) tables.push_back(md.FieldByName("TABLE_NAME").AsString());
  EXPECT_EQ(tables, (std::vector<std::string>{"other", "t2"}));
}

TEST_P(UniDataAccess, LoaderRoundTripsAwkwardValues) {
  FConn.ExecSQL("create table t (id int, s varchar(100))");
  TUniLoader loader(&FConn);
  // The loader is given the table name already quoted, in the quoting style of the provider.
  loader.SetTableName(IsMySQL() ? "`t`" : "\"t\"");
  loader.SetColumns({"id", "s"});
  for (size_t i = 0; i < std::size(kAwkward); ++i) {
    loader.PutColumnData(0, IntToStr(static_cast<int64_t>(i)));
    // A column that gets no data before EndRow is loaded as null. Row 3 checks this, next to row 6
    // whose text is empty but present.
    if (i != 3) loader.PutColumnData(1, kAwkward[i]);
    loader.EndRow();
  }
  EXPECT_EQ(loader.Load(), static_cast<int64_t>(std::size(kAwkward)));
  // Load empties the loader's buffer; rows that stayed pending would be sent again with the next
  // Load.
  EXPECT_EQ(loader.PendingRows(), 0);
  TUniQuery q(&FConn);
  q.SetSQL("select id, s from t order by id");
  q.Open();
  for (size_t i = 0; i < std::size(kAwkward); ++i, q.Next()) {
    ASSERT_FALSE(q.Eof());
    if (i == 3)
      EXPECT_TRUE(q.Fields(1).IsNull());
    else
      EXPECT_EQ(q.Fields(1).AsString(), kAwkward[i]);
  }
}

TEST_P(UniDataAccess, EscapedTextIsASafeLiteral) {
  FConn.ExecSQL("create table t (s varchar(100))");
  // A quote left as it is would end the literal early, and on a server with backslash escapes a
  // trailing backslash would swallow the closing quote. Every value must add exactly one row, also
  // the one that carries a statement of its own.
  for (const char* v : kAwkward) FConn.ExecSQL("insert into t values ('" + FConn.EscapeString(v) + "')");
  EXPECT_EQ(Scalar("select count(*) from t"), IntToStr(static_cast<int64_t>(std::size(kAwkward))));
  EXPECT_EQ(Rows("select s from t").at(2), kAwkward[2]);
}

// The strings are the parameter values that GetParam() returns. "MySQL row by row" puts the same
// tests through a connection without array binding, so both ways of running a batch must give the
// same results.
INSTANTIATE_TEST_SUITE_P(Providers, UniDataAccess, ::testing::Values("SQLite", "MySQL", "MySQL row by row"));

// Tests defined after the INSTANTIATE line still run for each provider, as GoogleTest combines
// tests and values at run time.
TEST_P(UniDataAccess, ArrayBindingPathOfTheServer) {
  EXPECT_EQ(FConn.SupportsArrayBinding(), GetParam() == "MySQL");
}

// MySQL-only connection behaviour.
class MySQLConnection : public ::testing::Test {
protected:
  // The scratch database has to exist before FConn connects, because it is set as the connection's
  // database. FChecker creates it through a connection of its own.
  void SetUp() override {
    REQUIRE_TEST_DB();
    ConfigureTestDbConnection(FConn);
    FChecker = std::make_unique<TTestMariaDb>();
    FDatabase = FChecker->CreateScratchDatabase("myc");
    FConn.SetDatabase(FDatabase);
    FConn.Connect();
  }
  void TearDown() override {
    FConn.Disconnect();
    // GoogleTest calls TearDown even when SetUp was skipped or failed, and FChecker is then
    // possibly still null.
    if (FChecker) FChecker->Exec("drop database `" + FDatabase + "`");
  }
  // Unlike the helper of the other fixture this reads only the first column, and returns "" when
  // there is no row.
  std::string Scalar(const std::string& sql) {
    TUniQuery q(&FConn);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? "" : q.Fields(0).AsString();
  }
  TUniConnection FConn;
  std::unique_ptr<TTestMariaDb> FChecker;
  std::string FDatabase;
};

TEST_F(MySQLConnection, SessionSettings) {
  EXPECT_EQ(Scalar("select @@character_set_client"), "utf8mb4");
  EXPECT_EQ(Scalar("select @@character_set_results"), "utf8mb4");
  EXPECT_TRUE(FConn.SupportsArrayBinding());
  EXPECT_NE(FConn.ServerVersion().find("MariaDB"), std::string::npos);
  // Several statements in one call are never accepted.
  EXPECT_THROW(FConn.ExecSQL("select 1; select 2"), Exception);
  // UPDATE reports the rows it found, also when nothing changes.
  FConn.ExecSQL("create table t (id int, s varchar(5))");
  FConn.ExecSQL("insert into t values (1, 'a')");
  EXPECT_EQ(FConn.ExecSQL("update t set s = 'a' where id = 1"), 1);
}

TEST_F(MySQLConnection, NoSilentReconnect) {
  std::string id = Scalar("select connection_id()");
  // Ends the session from outside, through the second client. Both later calls must fail: a quiet
  // reconnect would give the caller a new session without its temporary tables, variables and open
  // transaction.
  FChecker->Exec("kill " + id);
  EXPECT_THROW(FConn.ExecSQL("select 1"), Exception);
  EXPECT_THROW(FConn.ExecSQL("select 1"), Exception);
}

TEST_F(MySQLConnection, EscapingFollowsTheServersSqlMode) {
  FConn.ExecSQL("create table t (s varchar(50))");
  const std::string v = "a'b\\c\"d";
  FConn.ExecSQL("insert into t values ('" + FConn.EscapeString(v) + "')");
  // From here on a backslash is an ordinary character in this session. Text escaped in the earlier
  // way would be stored with two backslashes, so EscapeString has to follow the change made by a
  // plain statement.
  FConn.ExecSQL("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  FConn.ExecSQL("insert into t values ('" + FConn.EscapeString(v) + "')");
  // FChecker's session did not get the new mode, so its literal doubles the backslash; the C++
  // source needs four for that. Both rows must hold the same original text.
  EXPECT_EQ(FChecker->Query("select s from `" + FDatabase + "`.t where s = " + "'a''b\\\\c\"d'").size(), 2u);
}

TEST_F(MySQLConnection, StreamingResultKeepsTheConnectionBusyUntilRead) {
  FConn.ExecSQL("create table t (id int)");
  FConn.ExecSQL("insert into t values (1), (2)");
  TUniQuery q(&FConn);
  q.SetUniDirectional(true);
  q.SetSQL("select id from t");
  q.Open();
  EXPECT_THROW(FConn.ExecSQL("insert into t values (3)"), Exception);
  // Open stands on row 1, this call moves to row 2 and the next one reaches the end. Only then has
  // everything been read and the connection is free again.
  q.Next();
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(FConn.ExecSQL("insert into t values (3)"), 1);
}

// A server-side cursor runs in the session of the connection's other
// statements, leaves the connection free between its blocks and hands out
// long values whole.
TEST_F(MySQLConnection, ServerCursorSharesTheSessionAndTheConnection) {
  // User variables and temporary tables exist only in the session that made them. The cursor can
  // read both only if it runs in that same session.
  FConn.ExecSQL("set @a = 5");
  FConn.ExecSQL("create temporary table tmp (id int primary key, s longtext)");
  // The seq_1_to_100 table is provided by MariaDB's sequence engine. Row 40 gets 5000 characters
  // among short neighbours, so a buffer sized for the short values would cut it.
  FConn.ExecSQL("insert into tmp select seq, if(seq = 40, repeat('L', 5000), concat('r', seq)) from seq_1_to_100");
  // Runs once without and once with a parameter, since both forms must be able to open a server
  // cursor.
  for (bool withParam : {false, true}) {
    TUniQuery q(&FConn);
    q.SetServerCursor(true);
    q.SetFetchRows(10);
    q.Options().QueryRecCount = true;
    q.SetSQL(withParam ? "select id, s, @a from tmp where id >= :low order by id" : "select id, s, @a from tmp order by id");
    if (withParam) q.ParamByName("low").SetAsInteger(1);
    q.Open();
    ASSERT_TRUE(q.Active());
    EXPECT_TRUE(q.CursorOnServer());
    EXPECT_EQ(q.RecordCount(), 100);
    EXPECT_EQ(q.Fields(2).AsString(), "5");
    int64_t n = 0;
    for (; !q.Eof(); q.Next()) {
      ++n;
      EXPECT_EQ(q.Fields(0).AsInteger(), n);
      EXPECT_EQ(q.Fields(1).AsString(), n == 40 ? std::string(5000, 'L') : "r" + IntToStr(n)) << n;
      // Other statements run between the blocks, in the same session.
      if (n == 15) {
        // At row 15 the second block (11 to 20) is being read and row 100 has not been fetched.
        // The loop still expects "r100" there, so the cursor must show the data as it was when
        // opened.
        EXPECT_EQ(FConn.ExecSQL("update tmp set s = 'changed' where id = 100"), 1);
        EXPECT_EQ(Scalar("select count(*) from tmp"), "100");
      }
    }
    EXPECT_EQ(n, 100) << withParam;
    // Undoes the change for the second pass, which expects "r100" again.
    FConn.ExecSQL("update tmp set s = 'r100' where id = 100");
  }
}

// Closing a cursor before its end leaves the unread rows on the server.
TEST_F(MySQLConnection, ClosingAServerCursorEarlyReadsNoMoreRows) {
  FConn.ExecSQL("create table t (id int primary key, pad char(150))");
  FConn.ExecSQL("insert into t select seq, repeat('p', 150) from seq_1_to_20000");  // about 3 MB
  // Reads the session's own byte counter, which covers the cursor's traffic because both share one
  // session. Column 1 holds the value, column 0 the variable's name.
  auto bytesSent = [&] {
    TUniQuery s(&FConn);
    s.SetSQL("show session status like 'Bytes_sent'");
    s.Open();
    return s.Fields(1).AsInteger();
  };
  const int64_t before = bytesSent();
  {
    TUniQuery q(&FConn);
    q.SetServerCursor(true);
    q.SetFetchRows(25);
    q.SetSQL("select * from t");
    q.Open();
    // Open stands on row 1, so 30 steps lead to row 31, in the second block of 25. Fifty rows of
    // about 150 bytes are some 8 KB, far below the limit checked below; the rest leaves room for
    // overhead and the status query itself.
    for (int i = 0; i < 30; ++i) q.Next();
    EXPECT_EQ(q.Fields(0).AsInteger(), 31);
    q.Close();
  }
  const int64_t sent = bytesSent() - before;
  EXPECT_LT(sent, 100 * 1024) << sent;  // two blocks of rows, not the table
  EXPECT_EQ(Scalar("select count(*) from t"), "20000");
}

// Statements other than queries run as without a cursor: their rows are
// read whole, statements without rows just run.
TEST_F(MySQLConnection, ServerCursorFallsBackToAHeldResult) {
  FConn.ExecSQL("create table t (id int)");
  FConn.ExecSQL("create procedure two() begin select 1; select 2; end");
  // First is the expected first value, or null for a statement that gives no result set. The order
  // of the cases matters: the first one inserts the two rows that the later ones read and that the
  // count after each case expects.
  struct Case {
    const char* Sql;
    bool OnServer;
    const char* First;
  } cases[] = {
      {"insert into t values (1), (2)", false, nullptr},
      {"show create table t", false, "t"},
      {"explain select * from t", false, "1"},
      {"select id into @x from t limit 1", false, nullptr},
      {"with w as (select id from t) select * from w order by id", true, "1"},
      {"call two()", false, "1"},
      {"select id from t order by id", true, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sql);
    TUniQuery q(&FConn);
    q.SetServerCursor(true);
    q.SetSQL(c.Sql);
    q.Open();
    // Open on a statement without rows must not fail; the query is just not active afterwards.
    // "select ... into @x" shows that the first word alone does not decide this.
    EXPECT_EQ(q.Active(), c.First != nullptr) << c.Sql;
    EXPECT_EQ(q.CursorOnServer(), c.OnServer) << c.Sql;
    if (c.First) {
      EXPECT_EQ(q.Fields(0).AsString(), c.First) << c.Sql;
    }
    if (c.First && !c.OnServer) {
      EXPECT_GT(q.RecordCount(), 0) << c.Sql;
    }
    // The procedure returns two result sets. Whatever has not been read must be cleared away here,
    // or the count that follows could not run on this connection.
    q.Close();
    // The connection is ready for the next statement.
    EXPECT_EQ(Scalar("select count(*) from t"), "2") << c.Sql;
  }
}

TEST_F(MySQLConnection, FieldDescriptions) {
  FConn.ExecSQL("create table t (i int, b bigint, v varchar(40), c char(3), d decimal(10,2), dt datetime,"
                " da date, tx text, bl blob, f double)");
  FConn.ExecSQL("insert into t values (1, 2, 'x', 'ab', 3.50, '2024-02-29 13:45:00', '2024-01-02', 't', 'b', 1.5)");
  // Plain and prepared statements deliver their rows in different wire formats, text and binary.
  // Types, sizes and printed values must be the same for both.
  for (bool prepared : {false, true}) {
    TUniQuery q(&FConn);
    q.SetSQL(prepared ? "select * from t where i = :i" : "select * from t");
    if (prepared) q.ParamByName("i").SetAsInteger(1);
    q.Open();
    ASSERT_EQ(q.FieldCount(), 10);
    struct Want {
      TFieldType type;
      int64_t size;
      const char* value;
    } want[] = {{TFieldType::ftInteger, 0, "1"},     {TFieldType::ftLargeint, 0, "2"},   {TFieldType::ftString, 40, "x"},
                {TFieldType::ftFixedChar, 3, "ab"},  {TFieldType::ftBCD, 0, "3.50"},     {TFieldType::ftDateTime, 0, "2024-02-29 13:45:00"},
                {TFieldType::ftDate, 0, "2024-01-02"}, {TFieldType::ftMemo, 0, "t"},     {TFieldType::ftBlob, 0, "b"},
                {TFieldType::ftFloat, 0, "1.5"}};
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(std::string(FieldTypeName(q.Fields(i).DataType())), FieldTypeName(want[i].type)) << i << " " << prepared;
      // Text sizes are in characters, not bytes: varchar(40) must give 40, although utf8mb4 allows
      // up to 160 bytes for it. The other types report 0.
      EXPECT_EQ(q.Fields(i).Size(), want[i].size) << i;
      EXPECT_EQ(q.Fields(i).AsString(), want[i].value) << i << " " << prepared;
    }
    EXPECT_EQ(q.Fields(4).Precision(), 10);
    EXPECT_EQ(q.Fields(4).Scale(), 2);
  }
}

TEST_F(MySQLConnection, LongValuesFromPreparedStatements) {
  FConn.ExecSQL("create table t (id int, s longtext)");
  std::string big(100000, 'x');
  big += "\xF0\x9F\x98\x80";
  TUniQuery ins(&FConn);
  ins.SetSQL("insert into t values (:id, :s)");
  ins.ParamByName("id").SetAsInteger(1);
  ins.ParamByName("s").SetAsString(big);
  ins.Execute();
  // The short text follows a value of 100004 bytes through the same statement, so a length or
  // bytes left from the first run would show. Reading the rows back in this order puts the result
  // side to the same test.
  ins.ParamByName("id").SetAsInteger(2);
  ins.ParamByName("s").SetAsString("short");
  ins.Execute();
  TUniQuery q(&FConn);
  q.SetSQL("select s from t where id >= :id order by id");
  q.ParamByName("id").SetAsInteger(0);
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), big);
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "short");
}

TEST_F(MySQLConnection, ProcedureScriptsAndStatementsThatReturnRows) {
  TUniScript script(&FConn);
  // DELIMITER is a command for the script runner, not for the server. It keeps the semicolons in
  // the procedure body from splitting it. The calls and the select return rows nobody reads; they
  // must be dropped before the next statement can run.
  script.SetSQL("create table t (id int);\n"
                "DELIMITER //\n"
                "create procedure fill(n int)\nbegin\n  insert into t values (n);\n  select n;\nend//\n"
                "DELIMITER ;\n"
                "call fill(1);\ncall fill(2);\nselect * from t;\ninsert into t values (3);");
  script.Execute();
  EXPECT_EQ(Scalar("select group_concat(id order by id) from t"), "1,2,3");
  TUniQuery q(&FConn);
  q.SetSQL("select id from t where id > :id");
  q.ParamByName("id").SetAsInteger(0);
  q.Execute();  // rows of a statement run by Execute are dropped
  EXPECT_EQ(FConn.ExecSQL("delete from t where id = 3"), 1);
}

TEST_F(MySQLConnection, FailedLogonRaisesTheServersMessage) {
  TUniConnection bad;
  bad.SetProviderName("MySQL");
  bad.SetServer(TTestDb::Host());
  bad.SetPort(TTestDb::Port());
  bad.SetUsername("nobody_here");
  bad.SetPassword("wrong");
  try {
    bad.Connect();
    FAIL() << "an unknown user must not connect";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Access denied"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(bad.Connected());
  TUniConnection unknown;
  // The name is accepted here and rejected only by Connect, which must leave the connection
  // closed.
  unknown.SetProviderName("Informix");
  EXPECT_THROW(unknown.Connect(), Exception);
  EXPECT_FALSE(unknown.Connected());
}

TEST_F(MySQLConnection, LoaderTellsWhatTheServerSkippedOrChanged) {
  FConn.ExecSQL("create table t (id int primary key, s varchar(3) not null, d date)");
  TUniLoader loader(&FConn);
  loader.SetTableName("`t`");
  loader.SetColumns({"id", "s", "d"});
  // The date column goes through an expression of the user's format.
  loader.SetTargets({"`id`", "`s`", "@c2"}, "`d` = str_to_date(@c2, '%d/%m/%Y')");
  auto row = [&](const char* id, const char* s, const char* d) {
    loader.PutColumnData(0, id);
    if (s) loader.PutColumnData(1, s);
    loader.PutColumnData(2, d);
    loader.EndRow();
  };
  row("1", "a", "29/02/2024");
  row("2", "b", "01/03/2024");
  EXPECT_EQ(loader.Load(), 2);
  EXPECT_EQ(loader.LastResult().Warnings, 0);
  EXPECT_EQ(Scalar("select group_concat(d order by id) from t"), "2024-02-29,2024-03-01");
  // A duplicate key is skipped, a long text cut, a null made empty: all
  // only warnings in a LOCAL load.
  row("1", "dup", "01/01/2024");
  row("3", "long", "01/01/2024");
  row("4", nullptr, "01/01/2024");
  // Three rows go in and two are stored, as the repeated id 1 is skipped. Each row causes one
  // warning, hence 3, and the skipped row does not stay pending either.
  EXPECT_EQ(loader.Load(), 2);
  EXPECT_EQ(loader.LastResult().Warnings, 3);
  EXPECT_EQ(loader.PendingRows(), 0);
}

TEST_F(MySQLConnection, LoaderSourceFailureKeepsItsOwnMessage) {
  FConn.ExecSQL("create table t (id int primary key)");
  TUniLoader loader(&FConn);
  loader.SetTableName("`t`");
  loader.SetColumns({"id"});
  int calls = 0;
  // Opened before the load so that the rows already sent can be taken back after the failure.
  FConn.StartTransaction();
  try {
    // The source fills the buffer and returns the number of bytes. The first call delivers two
    // rows, the second fails in the middle of the load, and the caller must see this exception
    // rather than an error from the client or server.
    loader.LoadFrom([&](char* buffer, size_t size) -> size_t {
      if (++calls > 1) throw Exception("the source file went away");
      const std::string rows = "1\n2\n";
      std::memcpy(buffer, rows.data(), std::min(size, rows.size()));
      return rows.size();
    });
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "the source file went away");
  }
  // Rows handed over before the failure are undone with the transaction.
  FConn.Rollback();
  EXPECT_EQ(Scalar("select count(*) from t"), "0");
  // The connection goes on as before.
  loader.PutColumnData(0, "5");
  loader.EndRow();
  // The same loader and connection are used again, which works only if the broken-off load left
  // neither of them in a half-finished state.
  EXPECT_EQ(loader.Load(), 1);
  EXPECT_EQ(Scalar("select count(*) from t"), "1");
}
