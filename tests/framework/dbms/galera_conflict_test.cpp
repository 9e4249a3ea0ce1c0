// What a Galera cluster's conflict gives through MariaDB Connector/ODBC:
// two sessions on two nodes change the same row; the first commit wins,
// and the other transaction (aborted by the replicated change, or failing
// its certification at commit) fails with the server's 1213, SQLSTATE
// 40001, which the MariaDB Dbms judges a transient conflict; so it does a
// lock wait time-out (1205) but not a refused value or a lost connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/dbms/dbms.h"
#include "framework/odbc/db_connection.h"
#include "tests/support/galera_cluster.h"

namespace qex::test {
namespace {

TEST(GaleraConflict, TheLosingTransactionFailsWith1213AndIsATransientConflict) {
  std::vector<std::string> nodes;
  QEX_REQUIRE_GALERA(nodes);
  GaleraDatabase db(nodes);
  Execute(db.node(1),
          {"CREATE TABLE t (id integer PRIMARY KEY, n integer) ENGINE=InnoDB", "INSERT INTO t VALUES (1, 0)"});
  DBConnection first;
  DBConnection second;
  ASSERT_TRUE(first.Connect(db.node(1)));
  ASSERT_TRUE(second.Connect(db.node(2)));
  ASSERT_TRUE(first.SetAutoCommit(false));
  ASSERT_TRUE(second.SetAutoCommit(false));
  ASSERT_TRUE(first.ExecuteDirect("UPDATE t SET n = 1 WHERE id = 1"));
  ASSERT_TRUE(second.ExecuteDirect("UPDATE t SET n = 2 WHERE id = 1"));  // no lock on node 1's row here
  ASSERT_TRUE(first.Commit());
  EXPECT_FALSE(second.Commit());
  ASSERT_FALSE(second.diagnostics.records.empty());
  const DiagnosticRecord& failure = second.diagnostics.records.front();
  EXPECT_EQ(failure.nativeError, 1213) << failure.text;
  EXPECT_EQ(failure.sqlState, "40001") << failure.text;
  EXPECT_EQ(&second.dbms(), &MariaDbDbms());
  EXPECT_TRUE(second.dbms().TransientConflict(failure));
  EXPECT_TRUE(second.dbms().TransientConflict(DiagnosticRecord{"HY000", 1205, "Lock wait timeout exceeded"}));
  EXPECT_FALSE(second.dbms().TransientConflict(DiagnosticRecord{"23000", 1062, "Duplicate entry"}));
  EXPECT_FALSE(second.dbms().TransientConflict(DiagnosticRecord{"HY000", 2013, "Lost connection"}));
  second.Rollback();
  for (int node = 1; node <= 3; ++node) EXPECT_EQ(Scalar(db.node(node), "SELECT n FROM t"), Value("1")) << node;
}

}  // namespace
}  // namespace qex::test
