// The tests' MariaDB Galera cluster of three nodes on loopback
// (scripts/galera_cluster.sh): the shared one that scripts/run_tests.sh
// starts (QEX_TEST_GALERA_CONN, the nodes' connection strings one a line),
// or a private one for the cases that kill a node.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {

// The shared cluster's nodes' connection strings; empty, with 'why', where
// none was given.
std::vector<std::string> SharedGaleraNodes(std::string& why);

// A cluster of the test's own, stopped and removed with the object.
class PrivateGalera {
 public:
  PrivateGalera();  // starts it; nodes() is empty, with failure(), where it did not start
  ~PrivateGalera();
  PrivateGalera(const PrivateGalera&) = delete;
  PrivateGalera& operator=(const PrivateGalera&) = delete;

  const std::vector<std::string>& nodes() const { return nodes_; }
  const std::string& failure() const { return failure_; }
  // Node 1 to 3 killed at once (as in a crash), and started again: it
  // rejoins and takes what it missed.
  bool KillNode(int node) const;
  bool RestartNode(int node) const;

 private:
  std::string dir_;
  std::vector<std::string> nodes_;
  std::string failure_;
};

// A database of the test's own on a cluster, made through node 1 and
// dropped at the end, with the log tables (given a primary key, as on a
// cluster every table needs one).
class GaleraDatabase {
 public:
  explicit GaleraDatabase(const std::vector<std::string>& nodes);
  ~GaleraDatabase();
  GaleraDatabase(const GaleraDatabase&) = delete;
  GaleraDatabase& operator=(const GaleraDatabase&) = delete;

  const std::string& name() const { return name_; }
  // Node i's (1 to 3) connection string to the database; its sessions wait
  // until the node has applied what the cluster committed before each read.
  const std::string& node(int i) const { return nodes_.at(static_cast<std::size_t>(i - 1)); }
  // The arguments that name a table of the database for a program's side.
  std::vector<std::string> NamingArguments(const std::string& side) const;
  std::string QualifiedName(const std::string& table) const { return name_ + "." + table; }

 private:
  std::vector<std::string> nodes_;
  std::string name_;
};

}  // namespace qex::test

// Skips a case without the shared cluster (fails when QEX_REQUIRE_GALERA is set).
#define QEX_REQUIRE_GALERA(nodes)                                               \
  do {                                                                          \
    std::string qexWhy;                                                         \
    (nodes) = ::qex::test::SharedGaleraNodes(qexWhy);                           \
    if ((nodes).empty()) {                                                      \
      if (std::getenv("QEX_REQUIRE_GALERA") != nullptr) FAIL() << qexWhy;       \
      GTEST_SKIP() << qexWhy;                                                   \
    }                                                                           \
  } while (0)
