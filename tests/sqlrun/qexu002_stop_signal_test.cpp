// QEXU002 stopped by SIGTERM, SIGINT or SIGHUP: the running statement is
// let end and reported, no statement after it runs, and every statement
// whose work the database holds is reported, so that a rerun after the
// last reported one runs nothing twice. A second signal ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/random_scenarios.h"
#include "tests/support/signalled_run.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

// Also the highest number inserted, as the script inserts 1 to kStatements in order.
constexpr int kStatements = 300;

// A statement that takes two seconds or so on the database of the kind.
std::string SlowStatement(TestDatabase::Kind kind) {
  switch (kind) {
    case TestDatabase::kPostgres:
      return "SELECT pg_sleep(2)";
    case TestDatabase::kMariaDb:
      return "SELECT SLEEP(2)";
    case TestDatabase::kSqlite:
      // SQLite has no sleep function of its own, so the statement after the switch keeps it busy
      // by counting four million generated rows. Its time depends on the machine.
      break;
  }
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000) SELECT COUNT(*) FROM c";
}

class ScriptStopSignal : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    // A skip in the base SetUp returns from that function only. Without this check the table would
    // be created with no database to hold it.
    if (IsSkipped()) return;
    db().Execute({"CREATE TABLE t (n integer)"});
  }
  std::vector<std::string> Arguments(const std::string& script) const {
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + db().connectionString(),
                                          "SQLFileName=" + script, "Audit=Yes"};
    for (const std::string& naming : db().NamingArguments("Out")) arguments.push_back(naming);
    return arguments;
  }
  long long Count(const std::string& sql) const {
    const Value value = db().Scalar(sql);
    // A null result gives -1, which no row count can equal.
    return value ? std::stoll(*value) : -1;
  }
  long long Reported(const ProgramResult& r) const {
    const std::vector<std::string> numbers = MessageNumbers(r.err);
    // QEXI0004 quotes a statement that was executed, so its count is the number of statements
    // reported as done.
    return std::count(numbers.begin(), numbers.end(), "QEXI0004");
  }

  TempDir dir_;
};

TEST_P(ScriptStopSignal, EveryStatementRunIsReported) {
  std::string script;
  for (int i = 1; i <= kStatements; ++i) script += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  const std::string file = dir_.File("inserts.sql");
  WriteFile(file, script);
  // The first run must end by itself with status 0. Its elapsed time sets the span from which the
  // signals' delays are drawn.
  const SignalledResult whole = RunAndSignal("QEXU002", Arguments(file), Signalling());
  ASSERT_EQ(whole.result.exitStatus, 0) << whole.result.err;
  int span = static_cast<int>(whole.elapsed.count());
  int stopped = 0;
  RunRandomScenarios([&](std::uint64_t seed) {
    RandomDraws draw(seed);
    // Three quarters of the span, for example 300 of 400, so that a signal is likely to come while
    // the script still runs.
    const Signalling signalling = DrawSignalling(draw, span * 3 / 4);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Describe(signalling));
    // Both tables are emptied so that the counts below belong to this run alone.
    db().Execute({"DELETE FROM t", "DELETE FROM dw_audit_table"});
    const ProgramResult r = RunAndSignal("QEXU002", Arguments(file), signalling).result;
    const long long rows = Count("SELECT COUNT(*) FROM t");
    // Checks both directions: no row is held without a report, and no statement is reported whose
    // row is missing.
    EXPECT_EQ(rows, Reported(r)) << r.err;
    // Equal count and maximum mean that the rows are 1 to n without a gap. Had 3 been skipped and
    // 4 run, the count would be 3 and the maximum 4. COALESCE makes an empty table give 0 instead
    // of the -1 of a null.
    EXPECT_EQ(Count("SELECT COALESCE(MAX(n), 0) FROM t"), rows);
    EXPECT_EQ(Count("SELECT total_rows FROM dw_audit_table WHERE field_name LIKE 'Number of SQL Statements Succ%'"),
              rows);
    if (MessageText(r, "QEXS0307").empty()) {  // it ended before the signal stopped anything
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(rows, kStatements);
      // The span is captured by reference, so the new value holds for the scenarios that follow.
      span = SoonerSpan(signalling);
      return;
    }
    ++stopped;
    const std::string text = ExpectStopReported(r, signalling.signal, "QEXS0307");
    // The marks on both sides keep the match exact: "; 12***" is not found in "; 112***".
    EXPECT_NE(text.find("; " + std::to_string(rows) + "***"), std::string::npos) << text;
  });
  // If every run had ended before its signal, the checks of the stop would not have been made at
  // all.
  EXPECT_GT(stopped, 0) << "no signal came while the script ran";
}

TEST_P(ScriptStopSignal, TheRunningStatementEndsAndIsReported) {
  const std::string file = dir_.File("slow.sql");
  WriteFile(file, "INSERT INTO t VALUES (1);\n" + SlowStatement(GetParam()) + ";\nINSERT INTO t VALUES (2);\n");
  Signalling signalling;
  signalling.signal = SIGTERM;
  // Half a second is meant to fall within the slow statement, after the short insert and well
  // before the two seconds are over.
  signalling.delay = std::chrono::milliseconds(500);
  const ProgramResult r = RunAndSignal("QEXU002", Arguments(file), signalling).result;
  const std::string text = ExpectStopReported(r, SIGTERM, "QEXS0307");
  // The two are the first insert and the slow statement, which ended after the signal came.
  EXPECT_NE(text.find("; 2***"), std::string::npos) << text;
  EXPECT_EQ(Reported(r), 2) << r.err;
  EXPECT_NE(MessageText(r, "QEXI0004").find("INSERT INTO t VALUES (1)"), std::string::npos);
  EXPECT_NE(r.err.find(SlowStatement(GetParam())), std::string::npos) << r.err;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t"), 1);
}

TEST_P(ScriptStopSignal, ASecondSignalEndsItAtOnce) {
  const std::string file = dir_.File("slow.sql");
  WriteFile(file, SlowStatement(GetParam()) + ";\n" + SlowStatement(GetParam()) + ";\n");
  Signalling signalling;
  signalling.signal = SIGINT;
  signalling.delay = std::chrono::milliseconds(300);
  signalling.second = std::chrono::milliseconds(200);
  const SignalledResult run = RunAndSignal("QEXU002", Arguments(file), signalling);
  // 128 plus the signal's number is the shell's way of giving an end by a signal.
  EXPECT_EQ(run.result.exitStatus, 128 + SIGINT) << run.result.err;
  // Long before the running statement could have ended.
  EXPECT_LT(run.elapsed.count(), 1500);
}

// Started with SIGHUP ignored (nohup), the run stays deaf to it.
TEST_P(ScriptStopSignal, ASignalIgnoredAtTheStartStaysIgnored) {
  const std::string file = dir_.File("slow.sql");
  WriteFile(file, "INSERT INTO t VALUES (1);\n" + SlowStatement(GetParam()) + ";\nINSERT INTO t VALUES (2);\n");
  // An empty trap makes the shell ignore SIGHUP, and an ignored signal stays ignored across exec.
  // The exec also puts the program in the shell's own process, the one that was started. The first
  // argument after the command text becomes $0, here the program's path, and the rest become "$@".
  std::vector<std::string> arguments = {"-c", "trap '' HUP; exec \"$0\" \"$@\"", ProgramPath("QEXU002")};
  for (const std::string& argument : Arguments(file)) arguments.push_back(argument);
  Signalling signalling;
  signalling.signal = SIGHUP;
  signalling.delay = std::chrono::milliseconds(300);
  const ProgramResult r = RunAndSignal("/bin/sh", arguments, signalling).result;
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // All three statements ran, the insert after the slow one included.
  EXPECT_EQ(Reported(r), 3) << r.err;
  EXPECT_EQ(MessageText(r, "QEXS0307"), "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM t"), 2);
}

QEX_ON_EVERY_DATABASE(ScriptStopSignal);

}  // namespace
}  // namespace qex::test
