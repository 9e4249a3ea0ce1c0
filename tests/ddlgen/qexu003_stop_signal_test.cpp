// QEXU003 stopped by SIGTERM, SIGINT or SIGHUP at random moments: it stops
// between tables, every script it wrote is whole (the one a full run
// writes), none of the later tables has one, and no hidden file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/ddlgen/ddl_warehouse.h"
#include "tests/support/random_scenarios.h"
#include "tests/support/signalled_run.h"

namespace qex::test {
namespace {

// Each table brings a table script and a view script, so a full run writes 80 files. That run
// gives the reference texts and the time a run takes; the signalled runs are then measured against
// both.
constexpr int kTables = 40;

class GeneratorStopSignal : public ::testing::TestWithParam<TestDatabase::Kind> {};

// The scripts in the directory, by name; the directory is emptied.
std::map<std::string, std::string> TakeScripts(const std::string& dir) {
  std::map<std::string, std::string> scripts;
  // Emptying the directory as it is read means the next call returns only what the run in between
  // wrote.
  for (const std::string& entry : DirectoryEntries(dir)) {
    scripts[entry] = ReadFile(dir + "/" + entry);
    ::unlink((dir + "/" + entry).c_str());
  }
  return scripts;
}

TEST_P(GeneratorStopSignal, StopsBetweenTablesWithEveryScriptWhole) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  warehouse.db.CreateLogTables(GetParam() == TestDatabase::kPostgres ? "dw" : "");
  const std::string out = warehouse.db.dir().File("scripts");
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  for (int i = 1; i <= kTables; ++i) {
    const std::string table = "t" + std::to_string(i);
    warehouse.AddTable("y", table, "v_" + table, "detail", out + "/" + table + ".sql", out + "/v_" + table + ".sql");
    warehouse.AddColumns(table, {{"id", "id", "int", 1, "N"}, {"name", "name", "varchar(20)", 0, "Y"}});
  }
  std::vector<std::string> arguments = warehouse.Arguments();
  // Auditing gives a second count of the tables done, checked below against the stop message.
  arguments.push_back("Audit=Yes");
  const SignalledResult whole = RunAndSignal("QEXU003", arguments, Signalling());
  ASSERT_EQ(whole.result.exitStatus, 0) << whole.result.err;
  const std::map<std::string, std::string> all = TakeScripts(out);
  ASSERT_EQ(all.size(), 2u * kTables);
  int span = static_cast<int>(whole.elapsed.count());
  int stopped = 0;
  RunRandomScenarios([&](std::uint64_t seed) {
    RandomDraws draw(seed);
    // Aims within the first three quarters of the span, in whole numbers: a span of 400 gives 300.
    const Signalling signalling = DrawSignalling(draw, span * 3 / 4);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Describe(signalling));
    // Clears the previous run's audit row, so the total read below belongs to this run.
    warehouse.db.Execute({"DELETE FROM " + warehouse.Prefix() + "dw_audit_table"});
    const ProgramResult r = RunAndSignal("QEXU003", arguments, signalling).result;
    const std::map<std::string, std::string> written = TakeScripts(out);
    for (const auto& [name, text] : written) {
      // A leftover under a temporary name is not among the reference names and fails here, before
      // at() could throw for it.
      ASSERT_EQ(all.count(name), 1u) << name;  // no hidden file either
      EXPECT_EQ(text, all.at(name)) << name;
    }
    const Value audited = warehouse.db.Scalar("SELECT total_rows FROM " + warehouse.Prefix() + "dw_audit_table");
    ASSERT_TRUE(audited.has_value());
    const std::string stop = MessageText(r, "QEXS0305");
    std::smatch tables;
    // With no stop message the run must have finished normally with all 80 scripts. The span is
    // then adjusted, and being captured by reference it carries over to the later scenarios.
    if (!std::regex_search(stop, tables, std::regex("after (\\d+) of the selected tables"))) {
      EXPECT_EQ(r.exitStatus, 0) << r.err;  // it ended before the signal stopped anything
      EXPECT_EQ(written.size(), all.size());
      span = SoonerSpan(signalling);
      return;
    }
    ++stopped;
    ExpectStopReported(r, signalling.signal, "QEXS0305");
    // Two scripts for each finished table: "after 7 of the selected tables" needs 14 files and an
    // audited total of 7.
    EXPECT_EQ(written.size(), 2 * std::stoul(tables[1])) << r.err;
    EXPECT_EQ(std::stoul(*audited), std::stoul(tables[1]));
  });
  // Without this the test could pass with every run finishing before its signal, and no stop ever
  // checked.
  EXPECT_GT(stopped, 0) << "no signal came while the scripts were written";
}

QEX_ON_EVERY_DATABASE(GeneratorStopSignal);

}  // namespace
}  // namespace qex::test
