// Memory stays flat however many records an InsertOnly load sends to
// MariaDB through LOAD DATA: the built QEXU001 loads a million records in
// groups of 1,000 within a bound far below what the records take. The
// program holds a group's records and two pieces of its text, never the
// group's text whole nor the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

constexpr long kRecords = 1000000;
constexpr long kPeakBoundKilobytes = 64 * 1024;

// The child's sanitizer settings: those of the run, and a quarantine of
// 4 MB instead of AddressSanitizer's 256 MB, which a run that frees its
// buffers a million times would fill: the resident size would tell the
// quarantine's size rather than the program's.
std::string SanitizerSettings() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") +
         "quarantine_size_mb=4";
}

TEST(MoverLoadDataMemory, AMillionRecordsLoadThroughLoadDataInFlatMemory) {
  QEX_REQUIRE_DATABASE(TestDatabase::kMariaDb);
  TestDatabase db(TestDatabase::kMariaDb);
  db.Execute({"CREATE TABLE big_load (pk_id int PRIMARY KEY, name varchar(40), note varchar(80), amount decimal(12,2), "
              "day date, qty int NULL) ENGINE=InnoDB"});
  const TempDir dir;
  std::string file =
      "6~pk_id~1~4~10~0~0~name~0~12~40~0~1~note~0~12~80~0~1~amount~0~3~12~2~1~day~0~91~10~0~1~qty~0~4~10~0~1~\n";
  for (long i = 1; i <= kRecords; ++i) {
    const std::string n = std::to_string(i);
    file += "6~" + n + "~0~name-" + n + "~0~a note about row " + n + "~0~" + std::to_string(i % 100000) + ".25~0~2001-" +
            (i % 2 == 0 ? "02-03" : "11-30") + "~0~" + (i % 5 == 0 ? "~1~" : std::to_string(i % 1000) + "~0~") + "\n";
  }
  WriteFile(dir.File("big.dat"), file);
  file.clear();
  file.shrink_to_fit();
  // GNU time starts the program and reads its rusage (wait4): the largest
  // resident size of the program alone, which a child of the test sharing
  // its memory until it executes the program would not tell.
  std::vector<std::string> timed = {"-f", "%M", "-o", dir.File("peak.txt"), ProgramPath("QEXU001")};
  for (const std::string& argument :
       Join(TableArguments(db, "Out", "big_load"), {"WorkFileName=" + dir.File("big.dat"), "DataMovementOption=Load",
                                                   "InsertUpdateOption=InsertOnly", "CommitInterval=1000",
                                                   "DebugLevel=1"})) {
    timed.push_back(argument);
  }
  const ProgramResult run = RunProgram("/usr/bin/time", timed, "", {SanitizerSettings()}, 900);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("Load_Path=LOAD DATA"), std::string::npos) << run.out;
  const long peakKilobytes = std::atol(ReadFile(dir.File("peak.txt")).c_str());
  EXPECT_GT(peakKilobytes, 0);
  EXPECT_LT(peakKilobytes, kPeakBoundKilobytes);
  RecordProperty("peakResidentKilobytes", static_cast<int>(peakKilobytes));
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM big_load WHERE note = CONCAT('a note about row ', pk_id)"),
            std::to_string(kRecords));
}

}  // namespace
}  // namespace qex::test
