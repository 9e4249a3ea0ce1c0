// QEXBM01 and QEXBM02 on a MariaDB Galera cluster: a batch opened through
// one node is seen, refused a second opening and closed through the
// others. Two openings at once through two nodes both find no open batch
// (a node does not see what the other has not yet committed) and would
// both open one, under two numbers: a unique index that allows one open
// batch is the one guard between them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/galera_cluster.h"

namespace qex::test {
namespace {

class GaleraBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_GALERA(nodes_);
    db_ = std::make_unique<GaleraDatabase>(nodes_);
    Execute(db_->node(1), {"CREATE TABLE dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY, "
                           "batch_date date NOT NULL, batch_complete_flag integer NOT NULL) ENGINE=InnoDB",
                           "INSERT INTO dw_batch_control VALUES (1, DATE '2003-05-10', 1)",
                           // The unique index on open rows, as an installation makes it.
                           "ALTER TABLE dw_batch_control ADD COLUMN open_batch integer "
                           "AS (CASE WHEN batch_complete_flag = 0 THEN 0 END) VIRTUAL INVISIBLE, "
                           "ADD UNIQUE INDEX one_open_batch (open_batch)"});
  }
  ProgramResult Run(const char* program, int node) const {
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + db_->node(node),
                                          "OutTableName=dw_batch_control", "Audit=Yes"};
    for (const std::string& naming : db_->NamingArguments("Out")) arguments.push_back(naming);
    return RunProgram(program, arguments);
  }
  Rows Batches(int node) const {
    return Query(db_->node(node), "SELECT pk_batch_number, CAST(batch_date AS CHAR), batch_complete_flag "
                                  "FROM dw_batch_control ORDER BY pk_batch_number");
  }

  std::vector<std::string> nodes_;
  std::unique_ptr<GaleraDatabase> db_;
};

TEST_F(GaleraBatch, ABatchOpenedThroughOneNodeIsSeenRefusedAndClosedThroughTheOthers) {
  const ProgramResult opened = Run("QEXBM01", 1);
  EXPECT_EQ(opened.exitStatus, 0) << opened.err;
  EXPECT_EQ(Batches(2), (Rows{{"1", "2003-05-10", "1"}, {"2", "2003-05-11", "0"}}));
  const ProgramResult again = Run("QEXBM01", 3);
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("QEXS0129"), std::string::npos) << again.err;
  const ProgramResult closed = Run("QEXBM02", 2);
  EXPECT_EQ(closed.exitStatus, 0) << closed.err;
  EXPECT_EQ(Batches(3), (Rows{{"1", "2003-05-10", "1"}, {"2", "2003-05-11", "1"}}));
  // Each run's audit rows, written through its own node, are on every node.
  for (int node = 1; node <= 3; ++node) {
    EXPECT_EQ(Scalar(db_->node(node), "SELECT count(*) FROM dw_audit_table"), Value("5")) << node;
  }
}

TEST_F(GaleraBatch, TwoOpeningsAtOnceThroughTwoNodesLeaveOneOpenBatch) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Execute(db_->node(1), {"UPDATE dw_batch_control SET batch_complete_flag = 1"});
    ProgramResult first;
    ProgramResult second;
    std::thread other([&] { second = Run("QEXBM01", 2); });
    first = Run("QEXBM01", 1);
    other.join();
    EXPECT_EQ(first.exitStatus + second.exitStatus, 1) << first.err << second.err;
    EXPECT_EQ(Scalar(db_->node(3), "SELECT count(*) FROM dw_batch_control WHERE batch_complete_flag = 0"), Value("1"));
  }
}

}  // namespace
}  // namespace qex::test
