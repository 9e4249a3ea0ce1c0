// QEXU002 under QueryTimeout: a statement that runs too long, and a server
// whose network goes silent in the middle of a script.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/silent_proxy.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

long long SecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

std::size_t Count(const Numbers& numbers, const std::string& number) {
  std::size_t count = 0;
  for (const std::string& n : numbers) count += n == number ? 1 : 0;
  return count;
}

// A statement that would run for minutes on each database.
std::string LongStatement(TestDatabase::Kind kind) {
  if (kind == TestDatabase::kPostgres) return "SELECT pg_sleep(120)";
  // MariaDB ends a recursion after max_recursive_iterations (1,000) rows at once: a scan instead.
  if (kind == TestDatabase::kMariaDb) return "SELECT count(*) FROM seq_1_to_10000000000 WHERE seq % 7 = 8";
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
         "SELECT count(*) FROM c";
}

class Qexu002Timeout : public WarehouseTest {};

// The statement is stopped (by the server's statement time-out on
// PostgreSQL, by the session's max_statement_time on MariaDB, whose driver
// refuses the statement time-out, by a cancel on SQLite, whose driver
// ignores it), reported like any failed statement, and the script goes on
// over the same connection.
TEST_P(Qexu002Timeout, AStatementLongerThanTheQueryTimeoutFailsAndTheScriptGoesOn) {
  const std::string script = db().dir().File("script.sql");
  WriteFile(script, "CREATE TABLE loaded (n integer);\n" + LongStatement(GetParam()) +
                        ";\nINSERT INTO loaded VALUES (1);\n");
  const auto started = Clock::now();
  const ProgramResult result = RunProgram(
      "QEXU002", {"SQLFileName=" + script, "DBConnectionOutParameter=" + db().connectionString(), "QueryTimeout=2"},
      "", {}, 60);
  const long long seconds = SecondsSince(started);

  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_LE(seconds, 2 + 10) << "the statement ran past its limit";
  const Numbers numbers = MessageNumbers(result.err);
  EXPECT_EQ(Count(numbers, "QEXI0004"), 2U) << result.err;
  EXPECT_EQ(Count(numbers, "QEXS0132"), 1U) << result.err;
  const char* stopped[] = {"interrupted", "SQLState=57014", "(max_statement_time exceeded)"};
  EXPECT_NE(result.err.find(stopped[GetParam()]), std::string::npos) << result.err;
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM loaded"), "1");
}

QEX_ON_EVERY_DATABASE(Qexu002Timeout);

// The network goes silent while the third statement is on its way: the
// server never hears it and the program never hears back. The run ends
// within the limit with the statement's failure, the watchdog's account and
// the driver's diagnostics; the connection is closed, so the statement after
// it fails at once; the first two statements stay committed. On the
// servers over a network.
class Qexu002SilentNetwork : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(Qexu002SilentNetwork, ARunWhoseServerGoesSilentEndsWithinTheQueryTimeout) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  db.Execute({"CREATE TABLE loaded (n integer)"});
  const std::string trigger = "the network goes silent here";
  const std::string portQuery = GetParam() == TestDatabase::kPostgres ? "SELECT current_setting('port')" : "SELECT @@port";
  SilentProxy proxy(std::stoi(db.Scalar(portQuery).value()), trigger);
  ASSERT_NE(proxy.port(), 0);
  const std::string script = db.dir().File("script.sql");
  WriteFile(script,
            "INSERT INTO loaded VALUES (1);\n"
            "INSERT INTO loaded VALUES (2);\n"
            "SELECT '" + trigger + "';\n"
            "INSERT INTO loaded VALUES (3);\n");

  const auto started = Clock::now();
  const ProgramResult result =
      RunProgram("QEXU002",
                 {"SQLFileName=" + script, "DBConnectionOutParameter=" + WithPort(db.connectionString(), proxy.port()),
                  "QueryTimeout=3"},
                 "", {}, 60);
  const long long seconds = SecondsSince(started);

  EXPECT_TRUE(proxy.silent());
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_LE(seconds, 3 + 10) << result.err;
  const Numbers numbers = MessageNumbers(result.err);
  EXPECT_EQ(Count(numbers, "QEXI0004"), 2U) << result.err;
  EXPECT_EQ(Count(numbers, "QEXS0132"), 2U) << result.err;
  EXPECT_EQ(numbers.back(), "QEXI0003") << result.err;
  EXPECT_NE(result.err.find("SQLState=HYT00; SQLNativeError=0; SQL Error Message=The database did not answer "
                            "within the QueryTimeout"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("The program closed this connection earlier"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(trigger + "'***"), std::string::npos) << result.err;
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM loaded"), "2");
}

INSTANTIATE_TEST_SUITE_P(Servers, Qexu002SilentNetwork,
                         ::testing::Values(TestDatabase::kPostgres, TestDatabase::kMariaDb), KindParamName());

}  // namespace
}  // namespace qex::test
