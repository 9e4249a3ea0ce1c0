// Runs that share one message file and append to it at the same time: each
// report arrives whole, so no line is torn by another run's.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {
namespace {

TEST(SharedMessageFile, ParallelRunsNeverTearEachOthersLines) {
  constexpr int kRuns = 6;
  constexpr int kStatements = 40;
  // Each failure report (a diagnostic line and the quote of its statement)
  // is longer than 4 KiB, the size a buffered stream writes at a time.
  const std::string filler(3800, 'x');
  TestDatabase db(TestDatabase::kSqlite);
  TempDir dir;
  const std::string messages = dir.File("messages.log");
  std::vector<std::future<ProgramResult>> runs;
  for (int r = 0; r < kRuns; ++r) {
    std::string script;
    for (int n = 0; n < kStatements; ++n) {
      script += "SELECT 'r" + std::to_string(r) + "s" + std::to_string(n) + filler + "' FROM no_such_table;\n";
    }
    const std::string path = dir.File("script" + std::to_string(r) + ".sql");
    WriteFile(path, script);
    runs.push_back(std::async(std::launch::async, [&, path] {
      return RunProgram("QEXU002", {"SQLFileName=" + path, "DBConnectionOutParameter=" + db.connectionString(),
                                    "ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + messages});
    }));
  }
  for (auto& run : runs) {
    const ProgramResult result = run.get();
    EXPECT_EQ(result.exitStatus, 1);  // every statement failed
    EXPECT_EQ(result.err, "");
  }

  const std::string prefix = "Error Message Issued by ProgramName=QEXU002; Issuing Function Name=";
  std::map<std::string, int> quotes;  // each statement's quote, by run and statement
  const std::vector<std::string> lines = SplitLines(ReadFile(messages));
  std::size_t diagnostics = 0;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line.substr(0, 200);
    ASSERT_EQ(line.find("Error Message Issued by", 1), std::string::npos) << line.substr(0, 200);
    if (line.find("Error Message Number=QEXS9001") != std::string::npos) ++diagnostics;
    const std::size_t quote = line.find("as follows:SELECT 'r");
    if (quote == std::string::npos) continue;
    const std::size_t mark = line.find(filler, quote);
    ASSERT_NE(mark, std::string::npos) << line.substr(0, 300);
    EXPECT_EQ(line.substr(mark + filler.size()), "' FROM no_such_table***");
    ++quotes[line.substr(quote + 19, mark - quote - 19)];
  }
  EXPECT_EQ(quotes.size(), static_cast<std::size_t>(kRuns * kStatements));
  for (const auto& [statement, count] : quotes) EXPECT_EQ(count, 1) << statement;
  EXPECT_EQ(diagnostics, static_cast<std::size_t>(kRuns * kStatements));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRuns * (3 + 2 * kStatements)));
}

}  // namespace
}  // namespace qex::test
