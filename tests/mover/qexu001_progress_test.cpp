// QEXU001's progress: the ProgressInterval messages and step summaries
// wherever messages go, and the status line on a terminal. The steps are
// slowed by the database (a sleep per row), never by the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "tests/mover/mover_test_support.h"
#include "tests/support/terminal_run.h"

namespace qex::test {
namespace {

// A table of 'rows' rows, a view of it that sleeps per row read, and an
// empty copy whose inserts sleep per row.
void CreateSlowTables(const TestDatabase& db, int rows, const std::string& sleep) {
  db.Execute({"CREATE TABLE source (pk_id integer PRIMARY KEY, name varchar(20))",
              "INSERT INTO source SELECT i, 'name ' || i FROM generate_series(1, " + std::to_string(rows) + ") AS i",
              "CREATE FUNCTION slow_row() RETURNS boolean AS $$ BEGIN PERFORM pg_sleep(" + sleep +
                  "); RETURN true; END $$ LANGUAGE plpgsql VOLATILE",
              "CREATE VIEW slow_source AS SELECT * FROM source WHERE slow_row()",
              "CREATE TABLE target (pk_id integer PRIMARY KEY, name varchar(20))",
              "CREATE FUNCTION slow_insert() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(" + sleep +
                  "); RETURN NEW; END $$ LANGUAGE plpgsql",
              "CREATE TRIGGER slow BEFORE INSERT ON target FOR EACH ROW EXECUTE FUNCTION slow_insert()"});
}

std::vector<long long> Numbers(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  std::vector<long long> numbers;
  if (!std::regex_search(text, match, pattern)) return numbers;
  for (std::size_t i = 1; i < match.size(); ++i) numbers.push_back(std::stoll(match[i]));
  return numbers;
}

TEST(MoverProgress, IntervalMessagesGrowAndTheSummariesMatchTheAuditRows) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.CreateLogTables();
  CreateSlowTables(db, 1000, "0.003");
  // Through a cursor, the unload's rows (and their sleeps) come block by block.
  std::vector<std::string> arguments = {"DBConnectionInParameter=" + db.connectionString() + "UseDeclareFetch=1;",
                                        "InTableName=slow_source",
                                        "DBConnectionOutParameter=" + db.connectionString(),
                                        "OutTableName=target",
                                        "WorkFileName=" + db.dir().File("work"),
                                        "ErrorMessageOutput=TargetDatabase",
                                        "Audit=Yes",
                                        "ProgressInterval=1"};
  arguments = Join(Join(arguments, db.NamingArguments("In")), db.NamingArguments("Out"));
  const ProgramResult result = RunMover(arguments);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");

  struct Step {
    const char* function;
    std::regex counts;
    std::vector<std::string> auditFields;
  };
  const Step steps[] = {
      {"f1000_unload_table", std::regex("read from the input table (\\d+), written to the work file (\\d+);"),
       {"Num Recs Read from InTable:", "Num Recs Written to WorkFile:"}},
      {"f2000_load_table", std::regex("read from the work file (\\d+), inserted (\\d+), updated (\\d+), deleted (\\d+);"),
       {"Num Recs Read from WorkFile:", "Num Recs Inserted to OutTable:", "Num Recs Updated in OutTable:",
        "Num Recs Deleted from OutTable:"}},
  };
  // A fresh table that is only appended to reads back in the order of its inserts.
  const Rows messages = db.Query("SELECT function_name, message_number, message_text FROM dw_message_table");
  const Rows audit = db.Query("SELECT field_name, total_rows FROM dw_audit_table");
  for (const Step& step : steps) {
    std::vector<long long> last;
    int progress = 0;
    int summaries = 0;
    for (const Row& row : messages) {
      if (*row[0] != step.function) continue;
      const std::vector<long long> counts = Numbers(*row[2], step.counts);
      if (*row[1] == "QEXI0204") {
        ASSERT_EQ(summaries, 0) << "progress after the summary: " << *row[2];
        ASSERT_FALSE(counts.empty()) << *row[2];
        EXPECT_GT(counts[0], last.empty() ? 0 : last[0]) << *row[2];
        EXPECT_NE(row[2]->find(" records per second"), std::string::npos) << *row[2];
        last = counts;
        ++progress;
      } else if (*row[1] == "QEXI0205") {
        ++summaries;
        ASSERT_EQ(counts.size(), step.auditFields.size()) << *row[2];
        for (std::size_t i = 0; i < counts.size(); ++i) {
          bool found = false;
          for (const Row& auditRow : audit) {
            if (auditRow[0]->rfind(step.auditFields[i], 0) != 0) continue;
            found = true;
            EXPECT_EQ(std::to_string(counts[i]), *auditRow[1]) << step.auditFields[i];
          }
          EXPECT_TRUE(found) << step.auditFields[i];
        }
        EXPECT_GE(counts[0], last.empty() ? 0 : last[0]);
      }
    }
    EXPECT_GE(progress, 2) << step.function;
    EXPECT_EQ(summaries, 1) << step.function;
  }
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM target"), "1000");
}

// The line a run leaves on the terminal: what each step did, in how long, how fast.
const std::regex kClosingLoad("QEXU001 load: \\d+ records in \\d+:\\d\\d:\\d\\d\\.\\d\\d, \\d+/s");

TEST(MoverProgress, TheStatusLineIsClearedBeforeEveryMessageAndAtTheEnd) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  CreateSlowTables(db, 300, "0.005");
  const std::string work = db.dir().File("work");
  ASSERT_EQ(RunMover(Join({"DataMovementOption=Unload", "WorkFileName=" + work}, TableArguments(db, "In", "source")))
                .exitStatus,
            0);

  const ProgramResult result = RunOnTerminal(
      "QEXU001", Join({"DataMovementOption=Load", "WorkFileName=" + work, "ProgressInterval=1"},
                      TableArguments(db, "Out", "target")));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const TerminalStream stream = ReadTerminalStream(result.err);
  EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
  ASSERT_FALSE(stream.statusLines.empty()) << result.err;
  const std::regex status("QEXU001 load: \\d+ records, \\d+/s, \\d+:\\d\\d:\\d\\d, \\d+% read(, \\d+:\\d\\d:\\d\\d left)?");
  for (const std::string& line : stream.statusLines) EXPECT_TRUE(std::regex_match(line, status)) << line;

  // What remains are the message lines, whole, and the run's closing line last.
  std::vector<std::string> numbers = MessageNumbers(stream.lines);
  std::vector<std::string> lines = SplitLines(stream.lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), kClosingLoad)) << lines.back();
  lines.pop_back();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Error Message Issued by ProgramName=QEXU001; ", 0), 0u) << line;
  }
  ASSERT_GE(numbers.size(), 5u);
  EXPECT_EQ(numbers.front(), "QEXI0001");
  EXPECT_EQ(numbers[1], "QEXI0002");
  EXPECT_EQ(numbers[numbers.size() - 2], "QEXI0205");
  EXPECT_EQ(numbers.back(), "QEXI0003");
  for (std::size_t i = 2; i + 2 < numbers.size(); ++i) EXPECT_EQ(numbers[i], "QEXI0204");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM target"), "300");
}

// The status line fits the terminal, whatever its width (TIOCGWINSZ, else
// $COLUMNS, else 80): figures go whole, the elapsed time and the program's
// name first, and the line never reaches the last column. A transfer's
// closing line tells both steps.
TEST(MoverProgress, TheStatusLineFitsTheTerminalsWidth) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  CreateSlowTables(db, 200, "0.005");
  const std::string work = db.dir().File("work");
  const std::regex figures(
      "(QEXU001 )?(unload|load): \\d+ records(, \\d+/s)?(, \\d+:\\d\\d:\\d\\d)?(, \\d+% read)?"
      "(, \\d+:\\d\\d:\\d\\d left)?");
  const std::regex closing("QEXU001 unload: 200 records in \\d+:\\d\\d:\\d\\d\\.\\d\\d, \\d+/s; "
                           "load: 200 records in \\d+:\\d\\d:\\d\\d\\.\\d\\d, \\d+/s");
  const struct {
    int terminalColumns;  // 0: the terminal tells none
    const char* environment;  // $COLUMNS, or null
    std::size_t columns;  // the width the line must fit
  } widths[] = {{40, nullptr, 40}, {80, nullptr, 80}, {200, nullptr, 200}, {0, "50", 50}, {0, nullptr, 80}};
  for (const auto& width : widths) {
    SCOPED_TRACE(std::to_string(width.terminalColumns) + " columns, COLUMNS=" +
                 (width.environment ? width.environment : "(none)"));
    db.Execute({"DELETE FROM target"});
    if (width.environment != nullptr) ::setenv("COLUMNS", width.environment, 1);
    const ProgramResult result = RunOnTerminal(
        "QEXU001",
        Join({"DataMovementOption=Transfer", "WorkFileName=" + work},
             Join(TableArguments(db, "In", "slow_source"), TableArguments(db, "Out", "target"))),
        "", width.terminalColumns);
    ::unsetenv("COLUMNS");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const TerminalStream stream = ReadTerminalStream(result.err);
    EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
    ASSERT_FALSE(stream.statusLines.empty()) << result.err;
    for (const std::string& line : stream.statusLines) {
      EXPECT_LT(line.size(), width.columns) << line;
      EXPECT_TRUE(std::regex_match(line, figures)) << line;
      // The load's line (the one with a share read) fits 80 columns whole
      // (some 67), not 40 or 50.
      if (line.find("% read") != std::string::npos) {
        EXPECT_EQ(line.rfind("QEXU001 load: ", 0) == 0, width.columns >= 80) << line;
      }
    }
    const std::vector<std::string> lines = SplitLines(stream.lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), closing)) << lines.back();
  }
}

// A range (FirstRecord to LastRecord) is read from the file's start: its
// progress is the share of its own records loaded, and its summary counts
// them alone, as the audit rows do.
TEST(MoverProgress, ARangesShareIsThatOfItsRecords) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.CreateLogTables();
  CreateSlowTables(db, 1000, "0.005");
  const std::string work = db.dir().File("work");
  ASSERT_EQ(RunMover(Join({"DataMovementOption=Unload", "WorkFileName=" + work}, TableArguments(db, "In", "source")))
                .exitStatus,
            0);
  const ProgramResult result =
      RunMover(Join({"DataMovementOption=Load", "WorkFileName=" + work, "FirstRecord=301", "LastRecord=700",
                     "ErrorMessageOutput=TargetDatabase", "ProgressInterval=1"},
                    TableArguments(db, "Out", "target")));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::regex figures("read from the work file (\\d+), .*; (\\d+)% of the range read");
  int progress = 0;
  for (const Row& row : db.Query("SELECT message_number, message_text FROM dw_message_table "
                                 "WHERE function_name = 'f2000_load_table'")) {
    if (*row[0] == "QEXI0205") {
      EXPECT_NE(row[1]->find("read from the work file 400, inserted 400,"), std::string::npos) << *row[1];
    }
    if (*row[0] != "QEXI0204") continue;
    const std::vector<long long> numbers = Numbers(*row[1], figures);
    ASSERT_EQ(numbers.size(), 2u) << *row[1];
    EXPECT_EQ(numbers[1], static_cast<int>(static_cast<double>(numbers[0]) / 400 * 100)) << *row[1];
    ++progress;
  }
  EXPECT_GE(progress, 1);
  EXPECT_EQ(db.Scalar("SELECT min(pk_id) || ' ' || max(pk_id) || ' ' || count(*) FROM target"), "301 700 400");
}

}  // namespace
}  // namespace qex::test
