// Memory stays flat however many rows a run moves on MariaDB: the built
// QEXU001, run as a scheduler runs it on a default connection string,
// unloads a table of 1,000,000 rows and loads them into an output table of
// 1,000,000 rows (each record an update of its row, in groups), within a
// bound far below what the rows take (MariaDB Connector/ODBC stores every
// result whole on the client: about 110 MB for these rows on the ODBC path
// in a release build, 150 MB under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

constexpr long kRows = 1000000;
constexpr long kPeakBoundKilobytes = 64 * 1024;

// The child's sanitizer settings: those of the run, and a quarantine of
// 4 MB instead of AddressSanitizer's 256 MB. The quarantine holds freed
// blocks back to catch their later use, and a run that frees a row's
// buffers a million times would fill it, so that the resident size told
// the quarantine's size rather than the program's. With 4 MB a release
// build's 12 MB become about 50 MB (the shadow memory and the allocator's
// own), still well under the bound and far from the ODBC path's 150 MB.
std::string SanitizerSettings() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") +
         "quarantine_size_mb=4";
}

// Runs QEXU001 under GNU time, which starts it and reads its rusage
// (wait4) into 'peakFile': the largest resident size of the program alone.
// The test cannot read that itself: a child the test starts shares the
// test's own memory until it executes the program, and the kernel counts
// the larger of the two as the child's peak.
ProgramResult RunMeasured(const std::vector<std::string>& arguments, const std::string& peakFile) {
  std::vector<std::string> timed = {"-f", "%M", "-o", peakFile, ProgramPath("QEXU001")};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/time", timed, "", {SanitizerSettings()}, 900);
}

TEST(MoverMariaDbPeakMemory, AMillionRowsUnloadAndLoadInFlatMemory) {
  QEX_REQUIRE_DATABASE(TestDatabase::kMariaDb);
  TestDatabase db(TestDatabase::kMariaDb);
  const std::string rows = "seq_1_to_" + std::to_string(kRows);
  db.Execute({"CREATE TABLE big_in (pk_id int PRIMARY KEY, name varchar(40), note varchar(80), amount decimal(12,2), "
              "day date, qty int NULL) ENGINE=InnoDB",
              "INSERT INTO big_in SELECT seq, CONCAT('name-', seq), CONCAT('a note about row ', seq), "
              "(seq % 100000) / 7, DATE_ADD('2000-01-01', INTERVAL seq % 9000 DAY), IF(seq % 5 = 0, NULL, seq % 1000) "
              "FROM " + rows,
              "CREATE TABLE big_out LIKE big_in",
              "INSERT INTO big_out SELECT seq, 'old', NULL, 0, '1999-01-01', seq FROM " + rows});
  const TempDir dir;
  const std::vector<std::string> arguments =
      Join(Join(TableArguments(db, "In", "big_in"), TableArguments(db, "Out", "big_out")),
           {"WorkFileName=" + dir.File("big.dat"), "DataMovementOption=Transfer", "InsertUpdateOption=InsertThenUpdate",
            "CommitInterval=1000", "DebugLevel=1"});
  const ProgramResult run = RunMeasured(arguments, dir.File("peak.txt"));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("Unload_Path=LIBMARIADB"), std::string::npos) << run.out;
  const long peakKilobytes = std::atol(ReadFile(dir.File("peak.txt")).c_str());
  EXPECT_GT(peakKilobytes, 0);
  EXPECT_LT(peakKilobytes, kPeakBoundKilobytes);
  RecordProperty("peakResidentKilobytes", static_cast<int>(peakKilobytes));
  // Every row arrived, each value as it was.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM big_in i JOIN big_out o ON o.pk_id = i.pk_id AND o.name <=> i.name AND "
                      "o.note <=> i.note AND o.amount <=> i.amount AND o.day <=> i.day AND o.qty <=> i.qty"),
            std::to_string(kRows));
}

}  // namespace
}  // namespace qex::test
