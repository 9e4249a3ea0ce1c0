// QEXU001 stopped by SIGTERM, SIGINT or SIGHUP at random moments of a load
// or a transfer, with and without CommitInterval: it stops at a safe point,
// the output table holds exactly the records before the one its restart
// message names (whole groups), the audit rows count them, no hidden work
// file is left, and the rerun it names loads exactly the rest.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"
#include "tests/support/signalled_run.h"

namespace qex::test {
namespace {

constexpr int kRecords = 1500;
const std::string kHeader = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";
const std::string kOldWorkFile = kHeader + "2~1~0~an earlier run's~0~\n";

std::string Records(int count) {
  std::string text = kHeader;
  for (int i = 1; i <= count; ++i) text += "2~" + std::to_string(i) + "~0~name" + std::to_string(i) + "~0~\n";
  return text;
}

class MoverStopSignal : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped()) return;
    db().Execute({"CREATE TABLE src (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))"});
    std::vector<std::string> inserts;
    for (int first = 1; first <= kRecords; first += 250) {
      std::string insert = "INSERT INTO src VALUES ";
      for (int i = first; i < first + 250; ++i) {
        insert += (i == first ? "(" : ", (") + std::to_string(i) + ", 'name" + std::to_string(i) + "')";
      }
      inserts.push_back(insert);
    }
    db().Execute(inserts);
  }

  void FreshOutputTable() const {
    db().Execute({"DROP TABLE IF EXISTS dst", "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                  "DELETE FROM dw_audit_table"});
  }
  long long Count(const std::string& sql) const {
    const Value value = db().Scalar(sql);
    return value ? std::stoll(*value) : -1;
  }
  std::vector<std::string> Arguments(const std::string& movement, const std::string& work,
                                     const std::string& interval) const {
    std::vector<std::string> arguments = Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst"));
    for (const char* argument : {"Audit=Yes", "InsertUpdateOption=InsertOnly"}) arguments.push_back(argument);
    arguments.push_back("DataMovementOption=" + movement);
    arguments.push_back("WorkFileName=" + work);
    arguments.push_back("CommitInterval=" + interval);
    return arguments;
  }
};

TEST_P(MoverStopSignal, StopsAtASafePointAndItsRestartLoadsTheRest) {
  // How long a whole load takes here after its start messages (signal 0
  // reaches no handler): the moments are drawn within it.
  FreshOutputTable();
  TempDir first;
  WriteFile(first.File("w.dat"), Records(kRecords));
  const SignalledResult whole = RunAndSignal("QEXU001", Arguments("Load", first.File("w.dat"), "1"), Signalling());
  ASSERT_EQ(whole.result.exitStatus, 0) << whole.result.err;
  int span = static_cast<int>(whole.elapsed.count());
  int stopped = 0;
  RunRandomScenarios([&](std::uint64_t seed) {
    RandomDraws draw(seed);
    const bool transfer = draw.Chance(40);
    const std::string interval = draw.Pick<std::string>({"1", "7", "40"});
    // The end of a run (its disconnects, its exit) takes a share of the span.
    const Signalling signalling = DrawSignalling(draw, span * (transfer ? 6 : 3) / 4);
    SCOPED_TRACE("seed " + std::to_string(seed) + (transfer ? ", Transfer" : ", Load") + ", CommitInterval=" +
                 interval + ", " + Describe(signalling));
    FreshOutputTable();
    TempDir dir;
    const std::string work = dir.File("w.dat");
    WriteFile(work, transfer ? kOldWorkFile : Records(kRecords));
    const SignalledResult run = RunAndSignal("QEXU001", Arguments(transfer ? "Transfer" : "Load", work, interval),
                                             signalling);
    const ProgramResult& r = run.result;

    for (const std::string& entry : DirectoryEntries(dir.path())) EXPECT_NE(entry[0], '.') << entry;
    const long long rows = Count("SELECT COUNT(*) FROM dst");
    const long long highest = Count("SELECT COALESCE(MAX(pk_id), 0) FROM dst");
    const long long audited =
        Count("SELECT total_rows FROM dw_audit_table WHERE field_name LIKE 'Num Recs Inserted to OutTable%'");
    if (!MessageText(r, "QEXS0306").empty()) {  // in the unload: nothing loaded, the old work file kept
      ExpectStopReported(r, signalling.signal, "QEXS0306");
      EXPECT_EQ(ReadFile(work), kOldWorkFile);
      EXPECT_EQ(rows, 0);
      EXPECT_EQ(audited, 0);
      ++stopped;
      return;
    }
    const std::string restart = MessageText(r, "QEXI0235");
    if (restart.empty()) {  // the signal came after the load's last record, or the run's end
      // A disk or a server faster now than at the first run: later moments come sooner.
      if (r.exitStatus == 0) span = SoonerSpan(signalling);
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(rows, kRecords) << r.err;
      EXPECT_EQ(audited, rows);
      return;
    }
    ExpectStopReported(r, signalling.signal, "QEXS0305");
    EXPECT_EQ(audited, rows);
    ++stopped;
    std::smatch next;
    ASSERT_TRUE(std::regex_search(restart, next, std::regex("rerun with (DataMovementOption=Load and )?FirstRecord=(\\d+)\\*")))
        << restart;
    EXPECT_EQ(next[1].matched, transfer) << restart;
    const long long k = std::stoll(next[2]);
    // Exactly the records before record k, in whole groups.
    EXPECT_EQ(rows, k - 1) << restart;
    EXPECT_EQ(highest, k - 1) << restart;
    EXPECT_EQ((k - 1) % std::stoll(interval), 0) << restart;
    // A transfer's work file is whole: its load is what is left.
    EXPECT_EQ(SplitLines(ReadFile(work)).size(), kRecords + 1u);
    std::vector<std::string> rerun = Arguments("Load", work, interval);
    rerun.push_back("FirstRecord=" + std::to_string(k));
    EXPECT_EQ(RunMover(rerun).exitStatus, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dst"), kRecords);
  });
  EXPECT_GT(stopped, 0) << "no signal came while the run was loading";
}

// A record or group that waits for a lock another session holds does not
// hold the stop back: its statement (or COPY) is cancelled, nothing of it
// is committed. (The SQLite driver's wait for a lock is no statement a
// cancel ends: it lasts to the driver's busy time-out, which QueryTimeout
// shortens; MariaDB's LOAD DATA waits for the server's lock wait timeout.)
class MoverStopInLockWait : public MoverStopSignal {};

TEST_P(MoverStopInLockWait, ALockWaitDoesNotHoldTheStopBack) {
  // One record at a time, groups through ODBC, groups through COPY.
  const bool loadData = GetParam() == TestDatabase::kMariaDb;
  for (const auto& [interval, path] : std::vector<std::pair<std::string, std::string>>{
           {"1", ""}, {"40", "BulkPath=ODBC"}, {"40", loadData ? "BulkPath=ODBC" : ""}}) {
    SCOPED_TRACE("CommitInterval=" + interval + " " + path);
    FreshOutputTable();
    DBConnection holder;
    ASSERT_TRUE(holder.Connect(db().connectionString()));
    ASSERT_TRUE(holder.SetAutoCommit(false));
    ASSERT_TRUE(holder.ExecuteDirect("INSERT INTO dst VALUES (1, 'held')"));
    TempDir dir;
    const std::string work = dir.File("w.dat");
    WriteFile(work, Records(20));
    Signalling signalling;
    signalling.signal = SIGTERM;
    signalling.delay = std::chrono::milliseconds(700);
    std::vector<std::string> arguments = Arguments("Load", work, interval);
    if (!path.empty()) arguments.push_back(path);
    const SignalledResult run = RunAndSignal("QEXU001", arguments, signalling);
    holder.Rollback();
    ExpectStopReported(run.result, SIGTERM, "QEXS0305");
    EXPECT_NE(MessageText(run.result, "QEXI0235").find("rerun with FirstRecord=1*"), std::string::npos) << run.result.err;
    // The cancel follows the signal after a second's grace.
    EXPECT_LT(run.elapsed.count(), 5000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dst"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dw_audit_table WHERE field_name LIKE 'Num Recs Inserted to OutTable%'"),
              1);
  }
}

QEX_ON_EVERY_DATABASE(MoverStopSignal);
INSTANTIATE_TEST_SUITE_P(Databases, MoverStopInLockWait,
                         ::testing::Values(TestDatabase::kPostgres, TestDatabase::kMariaDb), KindParamName());

}  // namespace
}  // namespace qex::test
