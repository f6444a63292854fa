// The throwaway Galera cluster as the data-access layer sees it: what one
// node stores, another node serves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ClusterTestConnection.h"
#include "UUniQuery.h"

namespace {

std::string ScalarOf(TUniConnection& conn, const std::string& sql) {
  TUniQuery q(&conn);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() || q.Fields(0).IsNull() ? std::string("NULL") : q.Fields(0).AsString();
}

TEST(Cluster, ARowStoredThroughNodeOneIsReadOnNodeThree) {
  REQUIRE_TEST_GALERA();
  TClusterScratch scratch("cluster");
  auto node1 = scratch.Connect(1);
  auto node3 = scratch.Connect(3);
  // Two servers of one three-node cluster, not one server twice.
  ASSERT_NE(ScalarOf(*node1, "select @@wsrep_node_name"), ScalarOf(*node3, "select @@wsrep_node_name"));
  EXPECT_EQ(ScalarOf(*node3, "select VARIABLE_VALUE from information_schema.GLOBAL_STATUS"
                             " where VARIABLE_NAME = 'wsrep_cluster_size'"),
            "3");

  node1->ExecSQL("create table t (id int primary key, name varchar(20)) engine=InnoDB");
  node1->ExecSQL("insert into t (id, name) values (7, 'Grüße')");

  std::string seen;
  EXPECT_TRUE(Eventually(
      [&] {
        if (ScalarOf(*node3, "select count(*) from information_schema.TABLES where TABLE_SCHEMA = database()"
                             " and TABLE_NAME = 't'") != "1")
          return false;
        seen = ScalarOf(*node3, "select concat(id, ':', name) from t");
        return seen == "7:Grüße";
      },
      std::chrono::seconds(30)))
      << "node 3 holds \"" << seen << "\"";
}

}  // namespace
