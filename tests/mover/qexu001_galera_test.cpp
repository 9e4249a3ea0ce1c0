// QEXU001 on a MariaDB Galera cluster: a grouped load through one node is
// read back whole on another; two grouped upserts of the same keys at once
// through two nodes, which meet each other's changes as conflicts, end with
// Retries as serial loads would; a node killed in the middle of a load
// leaves a restart point from which a rerun through another node is exact.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"
#include "tests/support/galera_cluster.h"

namespace qex::test {
namespace {

const std::string kCreateInnoDbDst = kCreateDst + " ENGINE=InnoDB";

// Records of keys from 'first' to 'last' (down, where 'last' is the lower),
// named by 'prefix' and the key.
std::string Records(int first, int last, const std::string& prefix) {
  std::string text = kDstHeader;
  const int step = last >= first ? 1 : -1;
  for (int k = first; k != last + step; k += step) {
    const std::string key = std::to_string(k);
    text += "3~" + key + "~0~" + prefix + key + "~0~" + std::to_string(k % 1000) + "~0~\n";
  }
  return text;
}

ProgramResult Load(const GaleraDatabase& db, int node, const std::string& work, const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"DBConnectionOutParameter=" + db.node(node), "OutTableName=dst",
                                        "WorkFileName=" + work, "DataMovementOption=Load"};
  for (const std::string& naming : db.NamingArguments("Out")) arguments.push_back(naming);
  return RunMover(Join(arguments, extra));
}

// The table as one text per node, to compare the nodes with each other.
std::string Checksum(const GaleraDatabase& db, int node) {
  const Value sum = Scalar(db.node(node), "SELECT CONCAT(count(*), '/', sum(pk_id), '/', sum(amount), '/', "
                                          "sum(crc32(name))) FROM dst");
  return sum.value_or("NULL");
}

// The output table on the shared cluster.
class MoverGalera : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_GALERA(nodes_);
    database_ = std::make_unique<GaleraDatabase>(nodes_);
    Execute(database_->node(1), {kCreateInnoDbDst});
  }
  const GaleraDatabase& db() const { return *database_; }

  std::vector<std::string> nodes_;
  std::unique_ptr<GaleraDatabase> database_;
  TempDir dir_;
};

TEST_F(MoverGalera, AGroupedLoadThroughOneNodeIsReadBackWholeOnAnother) {
  const GaleraDatabase& db = this->db();
  const std::string work = dir_.File("dst.dat");
  WriteFile(work, Records(1, 3000, "n"));
  // InsertOnly groups go by LOAD DATA; InsertThenUpdate by upserts.
  const ProgramResult inserted = Load(db, 1, work, {"CommitInterval=500"});
  EXPECT_EQ(inserted.exitStatus, 0) << inserted.err;
  WriteFile(work, Records(2001, 4000, "u"));
  const ProgramResult upserted = Load(db, 2, work, {"CommitInterval=500", "InsertUpdateOption=InsertThenUpdate"});
  EXPECT_EQ(upserted.exitStatus, 0) << upserted.err;
  EXPECT_EQ(Scalar(db.node(3), "SELECT count(*) FROM dst"), Value("4000"));
  EXPECT_EQ(Scalar(db.node(3), "SELECT count(*) FROM dst WHERE name = CONCAT(IF(pk_id > 2000, 'u', 'n'), pk_id)"),
            Value("4000"));
  EXPECT_EQ(Checksum(db, 3), Checksum(db, 1));
}

// Both work files hold the same keys in the same order, so that the two
// loads' groups change the same rows at about the same time (their
// conflicts, which come in some runs, are retried). However their
// groups met, each key is inserted once and updated once over the two
// loads, and holds the value of one of them, as after either serial order.
TEST_F(MoverGalera, TwoOverlappingGroupedUpsertsThroughTwoNodesEndWithRetriesAsSerialLoads) {
  const GaleraDatabase& db = this->db();
  const std::string a = dir_.File("a.dat");
  const std::string b = dir_.File("b.dat");
  WriteFile(a, Records(1, 30000, "a"));
  WriteFile(b, Records(1, 30000, "b"));
  const std::vector<std::string> extra = {"CommitInterval=1000", "InsertUpdateOption=InsertThenUpdate", "Retries=5",
                                          "Audit=Yes"};
  ProgramResult first;
  ProgramResult second;
  std::thread other([&] { second = Load(db, 2, b, extra); });
  first = Load(db, 1, a, extra);
  other.join();
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(Scalar(db.node(3), "SELECT count(*) FROM dst WHERE name IN (CONCAT('a', pk_id), CONCAT('b', pk_id))"),
            Value("30000"));
  const auto total = [&](const char* field) {
    return Scalar(db.node(3), std::string("SELECT CAST(sum(total_rows) AS CHAR) FROM dw_audit_table ") +
                                  "WHERE field_name LIKE '" + field + "%'");
  };
  EXPECT_EQ(total("Num Recs Read from WorkFile"), Value("60000"));
  EXPECT_EQ(total("Num Recs Inserted"), Value("30000"));
  EXPECT_EQ(total("Num Recs Updated"), Value("30000"));
  EXPECT_EQ(Checksum(db, 2), Checksum(db, 3));
}

// A Galera conflict on a group, made certain: the work file is a pipe, so
// that the load through node 1 holds its group's LOAD DATA open, rows
// sent, while another session through node 2 commits a change of one of
// those rows (inserted and deleted again: nothing of it stays). Applied on
// node 1, that change aborts the group's transaction; with Retries the
// group goes again whole, once, and the table ends as the work file says.
TEST_F(MoverGalera, AGroupThatAReplicatedChangeAbortsIsTriedAgainWhole) {
  const GaleraDatabase& db = this->db();
  const std::string work = dir_.File("dst.fifo");
  ASSERT_EQ(::mkfifo(work.c_str(), 0600), 0);
  const std::string records = Records(1, 45000, "n");
  // The header and records 1 to 35000: the load (reading the file in
  // blocks of 64 KiB) takes the first group whole and enough of the second
  // for the server to insert a part of it (it reads LOAD DATA's input in
  // blocks too).
  const std::size_t firstPart = records.find("\n3~35001~") + 1;
  std::promise<void> rowsLocked;
  std::thread writer([&] {
    std::ofstream pipe(work, std::ios::binary);
    pipe << records.substr(0, firstPart) << std::flush;
    rowsLocked.get_future().wait();
    pipe << records.substr(firstPart);
  });
  ProgramResult loaded;
  std::thread load([&] { loaded = Load(db, 1, work, {"CommitInterval=20000", "Retries=3"}); });
  // The second group's row 20001 is locked on node 1 once its LOAD DATA has sent it.
  DBConnection probe;
  ASSERT_TRUE(probe.Connect(db.node(1)));
  bool locked = false;
  for (int i = 0; i < 600 && !locked; ++i) {
    locked = Scalar(db.node(1), "SELECT count(*) FROM dst").value_or("0") == "20000" &&
             !probe.ExecuteDirect("SELECT pk_id FROM dst WHERE pk_id = 20001 FOR UPDATE NOWAIT");
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(locked);
  DBConnection other;
  ASSERT_TRUE(other.Connect(db.node(2)));
  ASSERT_TRUE(other.SetAutoCommit(false));
  EXPECT_TRUE(other.ExecuteDirect("INSERT INTO dst VALUES (20001, 'other', 0)"));
  EXPECT_TRUE(other.ExecuteDirect("DELETE FROM dst WHERE pk_id = 20001"));
  EXPECT_TRUE(other.Commit());
  rowsLocked.set_value();
  writer.join();
  load.join();
  EXPECT_EQ(loaded.exitStatus, 0) << loaded.err;
  EXPECT_EQ(Steps(loaded), (Numbers{"QEXI0340", "QEXI0003"})) << loaded.err;
  EXPECT_NE(loaded.err.find("records 20001 to 40000, retry 1 of 3"), std::string::npos) << loaded.err;
  EXPECT_EQ(Scalar(db.node(3), "SELECT count(*) FROM dst WHERE name = CONCAT('n', pk_id)"), Value("45000"));
}

// The load through node 2 is cut off when the node is killed; its restart
// message names the record to take it up from, and the rerun through node
// 3 from there leaves every record's row once. The node, started again,
// catches up.
TEST(MoverGaleraNodeLost, ANodeKilledMidLoadLeavesARestartPointFromWhichARerunThroughAnotherNodeIsExact) {
  PrivateGalera cluster;
  if (cluster.nodes().empty()) {
    if (std::getenv("QEX_REQUIRE_GALERA") != nullptr) FAIL() << cluster.failure();
    GTEST_SKIP() << "no private Galera cluster: " << cluster.failure();
  }
  GaleraDatabase db(cluster.nodes());
  Execute(db.node(1), {kCreateInnoDbDst});
  TempDir dir;
  const std::string work = dir.File("dst.dat");
  WriteFile(work, Records(1, 200000, "n"));
  const std::vector<std::string> extra = {"CommitInterval=200", "InsertUpdateOption=InsertThenUpdate"};
  ProgramResult cut;
  std::thread load([&] { cut = Load(db, 2, work, extra); });
  // Killed once some groups are in.
  for (int i = 0; i < 600 && Scalar(db.node(1), "SELECT count(*) FROM dst").value_or("0") == "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(cluster.KillNode(2));
  load.join();
  EXPECT_EQ(cut.exitStatus, 1) << cut.err;
  std::smatch from;
  const std::string restart = RestartText(cut);
  ASSERT_TRUE(std::regex_search(restart, from, std::regex("FirstRecord=([0-9]+)"))) << cut.err;
  const long long next = std::stoll(from[1]);
  EXPECT_GT(next, 1);
  EXPECT_LT(next, 200000);
  const ProgramResult rerun = Load(db, 3, work, Join(extra, {"FirstRecord=" + from[1].str()}));
  EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
  EXPECT_EQ(Scalar(db.node(1), "SELECT count(*) FROM dst WHERE name = CONCAT('n', pk_id)"), Value("200000"));
  ASSERT_TRUE(cluster.RestartNode(2));
  EXPECT_EQ(Checksum(db, 2), Checksum(db, 1));
}

}  // namespace
}  // namespace qex::test
