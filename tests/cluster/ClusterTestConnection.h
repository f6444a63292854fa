// A scratch database on the throwaway Galera cluster (TTestGalera), created
// through node 1 and dropped again at the end, with connections of the
// data-access layer and independent checkers on each node.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UUniConnection.h"

class TClusterScratch {
public:
  // Creates the database on node 1 and waits until every node has it.
  explicit TClusterScratch(const std::string& prefix) {
    for (int node = 1; node <= 3; ++node)
      FCheckers[node - 1] = std::make_unique<TTestMariaDb>(TTestGalera::Host(), TTestGalera::Port(node),
                                                           TTestGalera::User(), TTestGalera::Password(), "");
    FDatabase = Checker(1).CreateScratchDatabase(prefix);
    for (int node = 2; node <= 3; ++node) {
      const bool there = Eventually(
          [&] {
            return Checker(node).Scalar("select count(*) from information_schema.SCHEMATA where SCHEMA_NAME = '" +
                                        FDatabase + "'") == "1";
          },
          std::chrono::seconds(30));
      if (!there) throw std::runtime_error("node " + std::to_string(node) + " never saw database " + FDatabase);
    }
  }
  ~TClusterScratch() {
    try {
      Checker(1).Exec("drop database if exists `" + FDatabase + "`");
    } catch (const std::exception&) {
      // a test that stopped a node leaves the database to the next start
    }
  }
  TClusterScratch(const TClusterScratch&) = delete;
  TClusterScratch& operator=(const TClusterScratch&) = delete;

  // Points c at node 1, 2 or 3 as the cluster's user (no database).
  static void Configure(TUniConnection& c, int node) {
    c.SetProviderName("MySQL");
    c.SetServer(TTestGalera::Host());
    c.SetPort(TTestGalera::Port(node));
    c.SetUsername(TTestGalera::User());
    c.SetPassword(TTestGalera::Password());
  }
  // An open connection to that node with the scratch database as its own.
  std::unique_ptr<TUniConnection> Connect(int node) const {
    auto c = std::make_unique<TUniConnection>();
    Configure(*c, node);
    c->SetDatabase(FDatabase);
    c->Connect();
    return c;
  }
  // A checker session on that node, outside the data-access layer.
  TTestMariaDb& Checker(int node) const { return *FCheckers.at(static_cast<size_t>(node - 1)); }
  const std::string& Database() const { return FDatabase; }

private:
  std::array<std::unique_ptr<TTestMariaDb>, 3> FCheckers;
  std::string FDatabase;
};
