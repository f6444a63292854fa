/*
 * Runs multi-statement scripts through one executor on a scratch database and reads the table back
 * through the checker to see which statements took effect around a failure.
 */
#include <gtest/gtest.h>

#include "DatabaseTestConnection.h"
#include "USysUtils.h"
#include "UUniSqlExecutor.h"

TEST(UniSqlExecutor, StopsAtTheFailingStatementWithTheServersMessage) {
  REQUIRE_TEST_DB();
  TScratchMySQL db("exe");
  TUniSqlExecutor executor;
  executor.SetConnection(&db.Connection());
  EXPECT_TRUE(executor.Execute("create table t (id int primary key);\ninsert into t values (1)"));
  try {
    // Id 1 is already stored by the first script, so the second insert fails between two that
    // would succeed.
    executor.Execute("insert into t values (2);\ninsert into t values (1);\ninsert into t values (3);");
    FAIL() << "the duplicate key must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Duplicate entry '1' for key 'PRIMARY'");
  }
  // Ids 1 and 2 remain: the insert before the failure is kept, and id 3 was never tried.
  EXPECT_EQ(db.Checker().Query("select id from `" + db.Database() + "`.t order by id").size(), 2u);
  EXPECT_EQ(db.Checker().Scalar("select max(id) from `" + db.Database() + "`.t"), "2");
  // The connection stays usable and open.
  EXPECT_TRUE(executor.Execute("insert into t values (3)"));
  EXPECT_TRUE(db.Connection().Connected());
}
