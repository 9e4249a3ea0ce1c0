// QEXU002's progress: the status line on a terminal and nowhere else, the
// ProgressInterval messages and the summary. The statements take their time
// on the server (pg_sleep).
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/terminal_run.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

// The lines without the start message that quotes the arguments.
std::string WithoutSubmittedParameters(const std::string& lines) {
  // The compared runs are given different arguments, one of them Progress=No, so the message that
  // quotes them would differ even when all else is equal.
  std::string kept;
  for (const std::string& line : SplitLines(lines)) {
    if (line.find("Number=QEXI0002;") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// The last statement names a table that does not exist, so a script has one statement more than
// the sleeps and its run ends with status 1: SleepingScript(6, "0.15") gives 7 statements and
// about 0.9 seconds of sleep.
std::string SleepingScript(int statements, const std::string& seconds) {
  std::string script;
  for (int i = 0; i < statements; ++i) script += "SELECT pg_sleep(" + seconds + ");\n";
  return script + "SELECT * FROM no_such_table;\n";
}

TEST(Qexu002Progress, MessagesReadOnATerminalAsInAFile) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  const std::string script = db.dir().File("script.sql");
  WriteFile(script, SleepingScript(6, "0.15"));
  const std::vector<std::string> arguments = {"SQLFileName=" + script,
                                              "DBConnectionOutParameter=" + db.connectionString()};

  // Standard error to a file: the messages only, as with the status line off.
  const std::string file = db.dir().File("stderr");
  // The shell's exec redirects descriptor 2 before the program starts, so the program finds a file
  // there, not a terminal or a pipe. The path stands in single quotes and so must not contain one.
  const ProgramResult toFile = RunProgramAfter("exec 2>'" + file + "'", "QEXU002", arguments);
  EXPECT_EQ(toFile.exitStatus, 1);
  const std::string messages = ReadFile(file);
  // A carriage return would be a trace of the status line being redrawn.
  EXPECT_EQ(messages.find('\r'), std::string::npos);
  std::vector<std::string> off = arguments;
  off.push_back("Progress=No");
  EXPECT_EQ(WithoutSubmittedParameters(messages), WithoutSubmittedParameters(RunProgram("QEXU002", off).err));

  // On a terminal: the same bytes once the status line's drawing and
  // clearing are taken out, and then the run's closing line.
  const ProgramResult onTerminal = RunOnTerminal("QEXU002", arguments);
  EXPECT_EQ(onTerminal.exitStatus, 1);
  const TerminalStream stream = ReadTerminalStream(onTerminal.err);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
  // Finds where the last line starts. The search begins before the final newline: in "a\nb\n" it
  // starts at index 2, finds the newline at 1 and gives 2, the start of "b\n". With a single line
  // rfind gives npos, and adding 1 wraps to 0. Text under two characters is handled apart, as
  // size() - 2 would wrap around.
  const std::size_t closing = stream.lines.size() < 2 ? 0 : stream.lines.rfind('\n', stream.lines.size() - 2) + 1;
  EXPECT_EQ(stream.lines.substr(0, closing), messages);
  // The 7 are the six sleeps and the failed select, so failures count as statements. The times and
  // the rate vary between runs, and only their form is checked.
  EXPECT_TRUE(std::regex_match(stream.lines.substr(closing),
                               std::regex("QEXU002 script: 7 statements in \\d+:\\d\\d:\\d\\d\\.\\d\\d, \\d+/s\n")))
      << stream.lines.substr(closing);
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(stream.statusLines.empty()) << onTerminal.err;
  const std::regex status(
      "QEXU002 script: \\d+ statements, \\d+/s, \\d+:\\d\\d:\\d\\d, \\d+% read(, \\d+:\\d\\d:\\d\\d left)?");
  for (const std::string& line : stream.statusLines) EXPECT_TRUE(std::regex_match(line, status)) << line;

  // Progress=No: nothing of it on the terminal either.
  const ProgramResult quiet = RunOnTerminal("QEXU002", off);
  EXPECT_EQ(quiet.err.find('\r'), std::string::npos);
  EXPECT_EQ(WithoutSubmittedParameters(quiet.err), WithoutSubmittedParameters(messages));
}

TEST(Qexu002Progress, IntervalMessagesInTheMessageFileAndASummaryThatMatchesTheAudit) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.CreateLogTables();
  const std::string script = db.dir().File("script.sql");
  // 25 sleeps of 0.1 seconds take at least 2.5 seconds, which leaves room for two progress
  // messages at an interval of one second.
  WriteFile(script, SleepingScript(25, "0.1"));
  const std::string messageFile = db.dir().File("messages");
  std::vector<std::string> arguments = {"SQLFileName=" + script, "DBConnectionOutParameter=" + db.connectionString(),
                                        "ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + messageFile,
                                        "Audit=Yes", "ProgressInterval=1"};
  for (const std::string& naming : db.NamingArguments("Out")) arguments.push_back(naming);
  const ProgramResult result = RunProgram("QEXU002", arguments);
  EXPECT_EQ(result.exitStatus, 1);
  // The messages go to the file named above, so standard error stays empty.
  EXPECT_EQ(result.err, "");

  const std::regex counts("statements run (\\d+), succeeded (\\d+), failed (\\d+); elapsed \\d+:\\d\\d:\\d\\d");
  // Starting from 0, the first progress message must already count a statement, and each later one
  // must count more than the one before.
  long long last = 0;
  int progress = 0;
  std::vector<std::string> summary;
  for (const std::string& line : SplitLines(ReadFile(messageFile))) {
    std::smatch match;
    const bool isProgress = line.find("Number=QEXI0204;") != std::string::npos;
    const bool isSummary = line.find("Number=QEXI0205;") != std::string::npos;
    if (!isProgress && !isSummary) continue;
    EXPECT_NE(line.find("Issuing Function Name=f2000_execute_sql_statement;"), std::string::npos) << line;
    // Stops the test on a mismatch, as std::stoll below would throw on an empty group.
    ASSERT_TRUE(std::regex_search(line, match, counts)) << line;
    // The summary comes once and last: a progress message or a second summary after it fails here.
    EXPECT_TRUE(summary.empty()) << "after the summary: " << line;
    if (isProgress) {
      EXPECT_GT(std::stoll(match[1]), last) << line;
      last = std::stoll(match[1]);
      ++progress;
    } else {
      summary = {match[1], match[2], match[3]};
    }
  }
  EXPECT_GE(progress, 2);
  EXPECT_EQ(summary, (std::vector<std::string>{"26", "25", "1"}));
  // In descending order "Successfully" comes before "Failed", so the rows stand in the order of
  // the summary's last two counts, 25 and 1.
  EXPECT_EQ(db.Query("SELECT field_name, CAST(total_rows AS integer) FROM dw_audit_table ORDER BY field_name DESC"),
            (Rows{{"Number of SQL Statements Successfully Executed: ", "25"},
                  {"Number of SQL Statements Failed Execution: ", "1"}}));
}

// Refused at the start, as a QueryTimeout that is no whole number is.
TEST(Qexu002Progress, AnIntervalThatIsNoWholeNumberIsRefused) {
  for (const char* program : {"QEXU001", "QEXU002"}) {
    // The last value is a whole number and is refused all the same.
    for (const char* interval : {"abc", "-1", "1.5", "2147484"}) {
      // A new directory for each case, so that what is found in it at the end comes from this run
      // alone.
      TempDir dir;
      const ProgramResult result =
          RunProgram(program, {"ProgressInterval=" + std::string(interval), "WorkFileName=w", "SQLFileName=s"},
                     dir.path());
      EXPECT_EQ(result.exitStatus, 1) << program << " " << interval;
      EXPECT_EQ(MessageNumbers(result.err),
                (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0204", "QEXS0001"}))
          << program << " " << interval;
      EXPECT_NE(result.err.find("Value of ProgressInterval is as follows:" + std::string(interval) + "***"),
                std::string::npos);
      // The refusal comes before any file is made.
      EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
    }
  }
}

}  // namespace
}  // namespace qex::test
