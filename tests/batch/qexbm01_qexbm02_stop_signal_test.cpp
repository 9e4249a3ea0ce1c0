// QEXBM01 and QEXBM02 stopped by SIGTERM, SIGINT or SIGHUP at random
// moments: each stops before its change of the batch control table or
// after its commit, says which, and the table and the audit rows agree.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/batch/batch_fixture.h"
#include "tests/support/random_scenarios.h"
#include "tests/support/signalled_run.h"

namespace qex::test {
namespace {

class BatchStopSignal : public BatchWarehouse {};

TEST_P(BatchStopSignal, StopsBeforeItsChangeOrAfterItsCommit) {
  AddBatch(1, "2003-05-10", 1);
  int span = 400;
  bool before = false;
  RunRandomScenarios([&](std::uint64_t seed) {
    RandomDraws draw(seed);
    const std::vector<std::string> earlier = Batches();
    const bool open = earlier.back().back() == '1';  // the last batch is complete: open the next
    const std::string program = open ? "QEXBM01" : "QEXBM02";
    const Signalling signalling = DrawSignalling(draw, span);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + program + ", " + Describe(signalling));
    db().Execute({"DELETE FROM dw_audit_table"});
    const ProgramResult r = RunAndSignal(program, Arguments(), signalling).result;
    const std::vector<std::string> now = Batches();
    const bool changed = now != earlier;
    // QEXBM01 adds one open batch; QEXBM02 closes the open one.
    if (changed) {
      EXPECT_EQ(now.size(), earlier.size() + (open ? 1 : 0));
      EXPECT_EQ(now.back().back(), open ? '0' : '1');
    }
    const std::vector<std::string> audit = AuditRows();
    const std::string written = open ? "Num Recs Written" : "Num Recs Updated";
    const auto row = std::find_if(audit.begin(), audit.end(),
                                  [&](const std::string& line) { return line.find(written) != std::string::npos; });
    if (!MessageText(r, "QEXS0308").empty()) {
      ExpectStopReported(r, signalling.signal, "QEXS0308");
      EXPECT_FALSE(changed);
      ASSERT_NE(row, audit.end()) << r.err;
      EXPECT_EQ(row->substr(row->rfind('|')), "|0");
      before = true;
      return;
    }
    ASSERT_NE(row, audit.end()) << r.err;
    EXPECT_EQ(row->substr(row->rfind('|')), "|1");
    EXPECT_TRUE(changed) << r.err;
    if (!MessageText(r, "QEXS0309").empty()) {
      ExpectStopReported(r, signalling.signal, "QEXS0309");
    } else {
      EXPECT_EQ(r.exitStatus, 0) << r.err;  // the signal came after its last step
      span = SoonerSpan(signalling, 20);
    }
  });
  EXPECT_TRUE(before) << "no signal came before the change";
}

QEX_ON_EVERY_DATABASE(BatchStopSignal);

}  // namespace
}  // namespace qex::test
