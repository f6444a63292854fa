/*
 * Runs TQueryDataSet against a live MariaDB server, from opening a query to writing edits back.
 * Each test fills a table through one connection, opens a select on that same connection and then
 * checks the rows held by the data set. Edits made with SetCell stay in the data set until
 * ApplyUpdates sends them, so the tests read the table with separate queries to see what really
 * arrived. Row and column indexes count from 0, while the ids in the tables start at 1, so row 3
 * holds id 4.
 */
#include <gtest/gtest.h>

#include "DatabaseTestConnection.h"
#include "UQueryDataSet.h"
#include "USysUtils.h"

TEST(QueryDataSet, RowsArriveInBlocksAndTheConnectionStaysFree) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("qds");
  db.Exec("create table t (id int primary key, name varchar(20), note text)");
  // seq_1_to_100 is a sequence table built into MariaDB that yields 1 to 100. The note is as long
  // as the id, but null where 7 divides it.
  db.Exec("insert into t select seq, concat('n', seq), if(seq % 7 = 0, null, repeat('x', seq)) from seq_1_to_100");

  TQueryDataSet ds(&db.Connection());
  ds.SetFetchRows(10);
  ds.Query().SetSQL("select id, name, note from t order by id");
  ds.Open();
  EXPECT_EQ(ds.RowCount(), 10);
  EXPECT_FALSE(ds.AllFetched());
  // The rows wait on the server: the connection runs other statements
  // meanwhile.
  EXPECT_EQ(db.Connection().ExecSQL("update t set name = 'other' where id = 100"), 1);

  ASSERT_TRUE(ds.EnsureRow(54));
  // Row 54 is the 55th, so at least 55 rows must be held; fewer than 100 shows that the rest was
  // not fetched along with it.
  EXPECT_GE(ds.RowCount(), 55);
  EXPECT_LT(ds.RowCount(), 100);
  EXPECT_EQ(ds.Value(54, 1), "n55");
  EXPECT_EQ(ds.Value(54, 2), std::string(55, 'x'));
  // Row 6 is id 7, whose note is null; row 7 is id 8, with eight characters.
  EXPECT_TRUE(ds.IsNull(6, 2));
  EXPECT_FALSE(ds.IsNull(7, 2));
  ds.Last();
  EXPECT_TRUE(ds.AllFetched());
  EXPECT_EQ(ds.RowCount(), 100);
  EXPECT_EQ(ds.RecNo(), 99);
  EXPECT_TRUE(ds.Eof());
  EXPECT_FALSE(ds.EnsureRow(100));
  EXPECT_EQ(ds.Value(0, 0), "1");
}

TEST(QueryDataSet, EditsOfAnOpenResultOverATemporaryTableAreApplied) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("qds");
  TUniConnection& c = db.Connection();
  // A temporary table exists only for the session that created it, so the select, the update and
  // the check must all use this connection.
  c.ExecSQL("create temporary table tmp (id int primary key, name varchar(10))");
  c.ExecSQL("insert into tmp select seq, concat('n', seq) from seq_1_to_100");
  TQueryDataSet ds(&c);
  ds.SetFetchRows(10);
  ds.Query().SetSQL("select * from tmp order by id");
  ds.Open();
  ASSERT_TRUE(ds.CanModify());
  ASSERT_FALSE(ds.AllFetched());
  ds.SetCell(3, 1, std::string("edited"));
  EXPECT_TRUE(ds.ApplyUpdates());
  TUniQuery check(&c);
  check.SetSQL("select name from tmp where id = 4");
  check.Open();
  EXPECT_EQ(check.Fields(0).AsString(), "edited");
  check.Close();
  ds.Last();
  EXPECT_EQ(ds.RowCount(), 100);
  EXPECT_EQ(ds.Value(3, 1), "edited");
  EXPECT_EQ(ds.Value(99, 1), "n100");
}

TEST(QueryDataSet, ATableWithoutKeyIsUpdatedByTheRowsValuesOneRowAtATime) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("qds");
  db.Exec("create table t (a varchar(10), b int)");
  // The two equal rows differ in nothing a condition could name, and their null b is not matched
  // by a plain "b = null".
  db.Exec("insert into t values ('x', null), ('x', null), ('y', 1)");
  TQueryDataSet ds(&db.Connection());
  ds.Query().SetSQL("  SELECT a, b FROM `t` where a = 'x'");
  ds.Open();
  ASSERT_TRUE(ds.CanModify());
  EXPECT_EQ(ds.UpdateTable(), "`t`");
  ds.SetCell(0, 0, std::string("z"));
  EXPECT_TRUE(ds.ApplyUpdates());
  EXPECT_EQ(db.Scalar("select count(*) from t where a = 'z' and b is null"), "1");
  EXPECT_EQ(db.Scalar("select count(*) from t where a = 'x'"), "1");
}

TEST(QueryDataSet, AFailedUpdateGoesToTheHandlerAndStaysCached) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("qds");
  db.Exec("create table t (id int primary key, n int not null)");
  db.Exec("insert into t values (1, 1), (2, 2)");
  // Strict mode makes the server refuse a null for n instead of storing 0 with a warning. It holds
  // for this session only, which is also the data set's.
  db.Connection().ExecSQL("set session sql_mode = 'STRICT_ALL_TABLES'");
  TQueryDataSet ds(&db.Connection());
  ds.Query().SetSQL("select id, n from t order by id");
  ds.Open();
  ds.SetCell(0, 1, std::nullopt);            // refused: not null
  ds.SetCell(1, 1, std::string("20"));
  std::vector<std::string> errors;
  ds.SetOnUpdateError([&](const Exception& e, bool& goOn) {
    errors.push_back(e.Message());
    // Ends the run at the first failure, so the edit of id 2 is not sent.
    goOn = false;
  });
  EXPECT_FALSE(ds.ApplyUpdates());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be null"), std::string::npos) << errors[0];
  EXPECT_TRUE(ds.UpdatesPending());
  EXPECT_EQ(db.Scalar("select n from t where id = 2"), "2");  // aborted before it
  ds.CancelUpdates();
  EXPECT_EQ(ds.Value(1, 1), "2");
}

TEST(QueryDataSet, OnlySingleTableSelectsCanBeModified) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("qds");
  db.Exec("create table t (id int primary key, v int)");
  db.Exec("create table u (id int primary key, w int)");
  // One row in each table lets each select below return a row, so Edit is not refused merely
  // because the result is empty.
  db.Exec("insert into t values (1, 1)");
  db.Exec("insert into u values (1, 1)");
  struct TCase {
    const char* Sql;
    bool Modifiable;
  } cases[] = {
      {"select * from t", true},
      {"select id, v from t x where id > 0 order by id limit 5", true},
      {"select * from t join u on t.id = u.id", false},
      {"select * from t, u", false},
      {"select v, count(*) from t group by v", false},
      {"select distinct v from t", false},
      {"select * from t union select * from u", false},
      // The table of a subquery is not the table of the rows shown.
      {"select * from t a, u b where a.id = b.id and b.w in (select w from u where u.id = 1)", false},
      {"select x.v from t x straight_join u y where y.w in (select w from u where u.id = 1)", false},
      {"select * from t where id in (select id from u where w > 0)", true},
      {"select ')' as p, v from t", true},
      {"select (select max(w) from u) as m, v from t", true},
  };
  for (const TCase& c : cases) {
    TQueryDataSet ds(&db.Connection());
    ds.Query().SetSQL(c.Sql);
    ds.Open();
    EXPECT_EQ(ds.CanModify(), c.Modifiable) << c.Sql << " -> " << ds.UpdateTable();
    if (!c.Modifiable) {
      EXPECT_THROW(ds.Edit(), Exception) << c.Sql;
    }
  }
}

