#include <gtest/gtest.h>

#include "TestMariaDb.h"
#include "TestSupport.h"

// The throwaway server must speak utf8mb4 and allow LOAD DATA LOCAL, or the
// database tests would prove nothing about real servers.
TEST(ThrowawayServer, IsUtf8mb4WithLocalInfile) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  EXPECT_EQ(db.Scalar("select @@character_set_server"), "utf8mb4");
  EXPECT_EQ(db.Scalar("select @@local_infile"), "1");
  std::string name = db.CreateScratchDatabase();
  db.Exec("create table `" + name + "`.t (s varchar(10))");
  db.Exec("insert into `" + name + "`.t values ('Grüße😀')");
  EXPECT_EQ(db.Scalar("select s from `" + name + "`.t"), "Grüße😀");
  db.Exec("drop database `" + name + "`");
}
