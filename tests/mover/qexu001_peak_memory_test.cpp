// The program's memory stays flat whatever the table's size, on the
// connection strings the drivers' documentation shows (no tuning options):
// an unload and a transfer of 1,000,000 warehouse-shaped rows, and a load
// of their work file into the table that then holds them (InsertThenUpdate
// in groups, which reads the output table), each peaks under 64 MB, read
// from the finished child as a scheduler would: through /usr/bin/time,
// whose wait4 gives its child's peak. (A child this test spawned itself
// would carry the test's own high-water mark: the kernel takes it over from
// the process that spawns, at the exec.)
//
// Under AddressSanitizer (the test build) the child's resident size is not
// the program's: ASan keeps freed blocks in a quarantine (256 MB by
// default, which alone would pass any bound), puts red zones around every
// block, the drivers' too, and shadow memory over all of it; a run over
// 1,000 rows already peaks at 32 to 53 MB, where a Release build peaks at
// 7 to 16 MB. There the child runs without quarantine (a freed block is
// used again at once, as without ASan), and the bound holds what the rows
// add over the same step on a table of 1,000 rows: 64 MB less the 16 MB
// that a Release build's run over few rows takes. The red zones make that
// growth larger than a Release build's, never smaller.
//
// MariaDB joins with one more value in the instantiation below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

constexpr long kBoundKb = 64 * 1024;
constexpr int kRows = 1000000;
constexpr int kFewRows = 1000;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr long kReleaseFixedKb = 16 * 1024;

const char* const kColumns =
    "(pk_id integer NOT NULL PRIMARY KEY, name1 varchar(30), name2 varchar(30), amount numeric(12,2), day date, "
    "maybe integer)";

// The table 'name' of the warehouse shape with 'rows' rows, made by the server.
std::vector<std::string> FilledTable(Kind kind, const std::string& name, int rows) {
  const std::string n = std::to_string(rows);
  const std::string create = "CREATE TABLE " + name + " " + kColumns;
  switch (kind) {
    case Kind::kSqlite:
      return {create, "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n +
                          ") INSERT INTO " + name +
                          " SELECT i, 'name ' || i, 'second name ' || (i % 977), (i % 100000) / 100.0 - 500, "
                          "date('2000-01-01', '+' || (i % 9000) || ' days'), "
                          "CASE WHEN i % 10 = 0 THEN NULL ELSE i % 1000 END FROM s"};
    case Kind::kPostgres:
      return {create, "INSERT INTO " + name +
                          " SELECT i, 'name ' || i, 'second name ' || (i % 977), (i % 100000) / 100.0 - 500, "
                          "DATE '2000-01-01' + (i % 9000), CASE WHEN i % 10 = 0 THEN NULL ELSE i % 1000 END "
                          "FROM generate_series(1, " + n + ") AS i"};
    case Kind::kMariaDb:
      return {create, "INSERT INTO " + name +
                          " SELECT seq, concat('name ', seq), concat('second name ', seq % 977), "
                          "(seq % 100000) / 100.0 - 500, DATE '2000-01-01' + INTERVAL (seq % 9000) DAY, "
                          "IF(seq % 10 = 0, NULL, seq % 1000) FROM seq_1_to_" + n};
  }
  return {};
}

class MoverPeakMemory : public WarehouseTest {
 protected:
  // Runs QEXU001 over 'rows' rows (the table src<rows> into dst<rows>
  // through the work file of that size); its peak resident size in KB.
  long Run(int rows, const std::string& movement, const std::vector<std::string>& extra) const {
    const std::string n = std::to_string(rows);
    std::vector<std::string> arguments =
        Join(Join(TableArguments(db(), "In", "src" + n), TableArguments(db(), "Out", "dst" + n)),
             {"WorkFileName=" + dir_.File("w" + n + ".dat"), "DataMovementOption=" + movement});
    arguments = Join(arguments, extra);
    std::vector<std::string> environment;
    if (kSanitized) {
      const char* inherited = std::getenv("ASAN_OPTIONS");
      environment.push_back(std::string("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "") +
                            ":quarantine_size_mb=0");
    }
    const std::string peakFile = dir_.File("peak");
    arguments.insert(arguments.begin(), {"-f", "%M", "-o", peakFile, ProgramPath("QEXU001")});
    const ProgramResult result = RunProgram("/usr/bin/time", arguments, "", environment, 600);
    EXPECT_EQ(result.exitStatus, 0) << movement << " " << n << " rows\n" << result.err;
    const std::string peak = ReadFile(peakFile);
    return peak.empty() ? -1 : std::stol(peak);
  }

  // The step's peak over kRows rows, within the bound (see above).
  void ExpectFlat(const std::string& movement, const std::vector<std::string>& extra) const {
    const long peak = Run(kRows, movement, extra);
    const long few = kSanitized ? Run(kFewRows, movement, extra) : 0;
    ASSERT_GT(peak, 0);
    const long measured = peak - few;
    const long bound = kSanitized ? kBoundKb - kReleaseFixedKb : kBoundKb;
    EXPECT_LT(measured, bound) << movement << " " << testing::PrintToString(extra) << ": peak " << peak
                               << " KB, over " << kFewRows << " rows " << few << " KB";
    RecordProperty(movement + (extra.empty() ? "" : " " + extra[0]),
                   std::to_string(peak) + " KB" + (kSanitized ? ", over few rows " + std::to_string(few) + " KB" : ""));
  }

  TempDir dir_;
};

TEST_P(MoverPeakMemory, UnloadTransferAndLoadStayUnder64MbForAMillionRows) {
  for (const int rows : {kRows, kFewRows}) {
    const std::string n = std::to_string(rows);
    db().Execute(FilledTable(db().kind(), "src" + n, rows));
    db().Execute({"CREATE TABLE dst" + n + " " + kColumns});
  }
  const std::string interval = "CommitInterval=10000";
  ExpectFlat("Unload", {});
  if (db().kind() == Kind::kPostgres) ExpectFlat("Unload", {"BulkPath=ODBC"});
  ExpectFlat("Transfer", {"InsertUpdateOption=InsertOnly", interval});
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst" + std::to_string(kRows)), Value(std::to_string(kRows)));
  // Every record finds its row.
  ExpectFlat("Load", {"InsertUpdateOption=InsertThenUpdate", interval});
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst" + std::to_string(kRows)), Value(std::to_string(kRows)));
}

INSTANTIATE_TEST_SUITE_P(Databases, MoverPeakMemory, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         KindParamName());

}  // namespace
}  // namespace qex::test
