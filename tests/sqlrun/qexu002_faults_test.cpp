// QEXU002 under the faults a nightly run meets: the server going down in the
// middle of a script, message files that cannot be written, scripts that
// cannot be read or are no text at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

std::size_t Count(const Numbers& numbers, const std::string& number) {
  std::size_t count = 0;
  for (const std::string& n : numbers) count += n == number ? 1 : 0;
  return count;
}

// Waits until a session of the server runs a statement that begins with 'start'.
bool WaitForStatement(const PrivateServer& server, const std::string& start) {
  const std::string sessions = server.kind() == TestDatabase::kMariaDb
                                   ? "SELECT count(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '"
                                   : "SELECT count(*) FROM pg_stat_activity WHERE query LIKE '";
  for (int i = 0; i < 100; ++i) {
    const Value running = Scalar(server.connectionString(), sessions + start + "%'");
    if (running == "1") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The server stops (immediate shutdown) while the third statement sleeps:
// the statements before it stay committed, the run reports the loss with the
// driver's diagnostics, goes on failing fast and ends with status 1. The
// message table is gone with the server, so the rest of the lines reach the
// console; the audit rows, which need the server, are lost, and their counts
// reach the console instead.
class Qexu002ServerLoss : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(Qexu002ServerLoss, AServerStoppedMidScriptIsReportedAndTheCommittedStatementsStay) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  CreateLogTables(connection);
  Execute(connection, {"CREATE TABLE loaded (n integer)"});
  TempDir dir;
  const std::string script = dir.File("script.sql");
  const std::string sleep = GetParam() == TestDatabase::kMariaDb ? "SELECT SLEEP(" : "SELECT pg_sleep(";
  WriteFile(script,
            "INSERT INTO loaded VALUES (1);\n"
            "INSERT INTO loaded VALUES (2);\n" +
                sleep + "30);\n"
            "INSERT INTO loaded VALUES (3);\n");
  std::vector<std::string> arguments = {"SQLFileName=" + script, "DBConnectionOutParameter=" + connection,
                                        "ErrorMessageOutput=TargetDatabase", "Audit=Yes"};
  for (const std::string& naming : server.NamingArguments("Out")) arguments.push_back(naming);

  const auto started = std::chrono::steady_clock::now();
  auto run = std::async(std::launch::async, [&] { return RunProgram("QEXU002", arguments, "", {}, 60); });
  ASSERT_TRUE(WaitForStatement(server, sleep));
  ASSERT_TRUE(server.StopImmediately());
  const ProgramResult result = run.get();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();

  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_LT(seconds, 25) << "the run waited for the sleep instead of failing";
  // On the console: the lost statement and the one after it, each after the
  // driver's diagnostics, and the closing message.
  const Numbers numbers = MessageNumbers(result.err);
  ASSERT_FALSE(numbers.empty()) << result.err;
  EXPECT_EQ(numbers.front(), "QEXS9001") << result.err;
  EXPECT_EQ(Count(numbers, "QEXS0132"), 2U) << result.err;
  EXPECT_EQ(numbers.back(), "QEXI0003") << result.err;
  EXPECT_EQ(Count(numbers, "QEXI0004"), 0U) << result.err;
  EXPECT_NE(result.err.find(sleep + "30)***"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("INSERT INTO loaded VALUES (3)***"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("SQLState=08S01"), std::string::npos) << "the connection is lost:\n" << result.err;
  EXPECT_EQ(Count(numbers, "QEXS0203"), 2U) << result.err;
  for (const std::string& count : {std::string("Value: 2; Field name: Number of SQL Statements Successfully Executed: ***"),
                                   std::string("Value: 2; Field name: Number of SQL Statements Failed Execution: ***")}) {
    EXPECT_NE(result.err.find("Could not write an audit row; its count is reported here instead. " + count),
              std::string::npos)
        << result.err;
  }

  ASSERT_TRUE(server.Restart());
  EXPECT_EQ(Query(connection, "SELECT n FROM loaded ORDER BY n"), (Rows{{"1"}, {"2"}}));
  // What reached the message table before the stop stays there.
  const Rows delivered =
      Query(connection, "SELECT message_number FROM dw_message_table WHERE program_name = 'QEXU002'");
  EXPECT_EQ(delivered, (Rows{{"QEXI0001"}, {"QEXI0002"}, {"QEXI0004"}, {"QEXI0005"}, {"QEXI0004"}, {"QEXI0005"}}));
  EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM dw_audit_table"), "0");
}

INSTANTIATE_TEST_SUITE_P(Servers, Qexu002ServerLoss, ::testing::Values(TestDatabase::kPostgres, TestDatabase::kMariaDb),
                         KindParamName());

// A SQLite warehouse for the file faults.
class Qexu002FileFaults : public ::testing::Test {
 protected:
  Qexu002FileFaults() : db_(TestDatabase::kSqlite) {}

  ProgramResult Run(const std::string& scriptPath, std::vector<std::string> extra = {},
                    const std::string& runAs = "") const {
    std::vector<std::string> arguments = {"SQLFileName=" + scriptPath,
                                          "DBConnectionOutParameter=" + db_.connectionString(),
                                          "TargetDatabase=MSACCESS"};
    for (const std::string& a : extra) arguments.push_back(a);
    if (runAs.empty()) return RunProgram("QEXU002", arguments);
    arguments.insert(arguments.begin(), {"-u", runAs, "--", ProgramPath("QEXU002")});
    return RunProgram("/usr/sbin/runuser", arguments);
  }

  std::string Script(const std::string& content) const {
    const std::string path = db_.dir().File("script.sql");
    WriteFile(path, content);
    return path;
  }

  TestDatabase db_;
};

// A message file that cannot take the lines: every line reaches the console
// instead, in the console form, and the run's outcome is unchanged.
TEST_F(Qexu002FileFaults, MessagesThatCannotReachTheMessageFileReachTheConsole) {
  const std::string script = Script("CREATE TABLE region (id integer);\nINSERT INTO missing VALUES (1);\n");
  const Numbers expected = {"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005", "QEXS9001", "QEXS0132", "QEXI0003"};
  // A message file that works takes every line and leaves the console quiet.
  const std::string good = db_.dir().File("messages.log");
  ProgramResult result = Run(script, {"ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + good});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MessageNumbers(ReadFile(good)), expected);
  for (const std::string& messageFile : {std::string("/dev/full"), db_.dir().path()}) {
    db_.Execute({"DROP TABLE region"});
    result = Run(script, {"ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + messageFile});
    EXPECT_EQ(result.exitStatus, 1) << messageFile;
    EXPECT_EQ(MessageNumbers(result.err), expected) << messageFile << "\n" << result.err;
  }
}

// The script file without read permission, for a user the permission binds
// (root reads every file). Opening fails: the run ends at once.
TEST_F(Qexu002FileFaults, AScriptWithoutReadPermissionCannotBeOpened) {
  const bool root = geteuid() == 0;
  if (root && access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "runs as root and runuser is missing";
  const std::string script = Script("SELECT 1;\n");
  ASSERT_EQ(chmod(script.c_str(), 0200), 0);
  // The non-root user must be able to use the warehouse itself.
  db_.Execute({"CREATE TABLE region (id integer)"});
  ASSERT_EQ(chmod(db_.dir().File("warehouse.db").c_str(), 0666), 0);
  ASSERT_EQ(chmod(db_.dir().path().c_str(), 0777), 0);
  if (root && RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/bin/true"}).exitStatus != 0) {
    GTEST_SKIP() << "cannot run a program as the user nobody";
  }

  const ProgramResult result = Run(script, {"Audit=Yes"}, root ? "nobody" : "");
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0134", "QEXS0001"})) << result.err;
  EXPECT_NE(result.err.find("Value of SQLFileName is as follows:" + script), std::string::npos) << result.err;
}

// A binary file given as a script: each "statement" it yields is sent (or,
// holding a NUL, refused unsent) and reported; nothing crashes; status 1.
TEST_F(Qexu002FileFaults, ABinaryFileGivenAsAScriptIsReportedStatementByStatement) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37 + i / 7) % 256));
  db_.CreateLogTables();
  const ProgramResult result = Run(Script(binary), {"Audit=Yes"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  const Numbers numbers = MessageNumbers(result.err);
  ASSERT_FALSE(numbers.empty()) << result.err;
  EXPECT_EQ(numbers.back(), "QEXI0003");
  const std::size_t refused = Count(numbers, "QEXS0261") + Count(numbers, "QEXS0132");
  EXPECT_GT(refused, 0U) << result.err;
  EXPECT_EQ(Count(numbers, "QEXI0004"), 0U) << result.err;
  // The audit rows count every refusal.
  EXPECT_EQ(db_.Scalar("SELECT CAST(total_rows AS integer) FROM dw_audit_table WHERE field_name LIKE '%Failed%'"),
            std::to_string(refused));
}

}  // namespace
}  // namespace qex::test
