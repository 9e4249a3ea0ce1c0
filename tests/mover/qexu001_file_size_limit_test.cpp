// A file-size limit (ulimit -f) met by QEXU001's files: the write that
// crosses it fails and is reported as any failed write is, the process is
// not killed; the reject file still ends with a whole record, and an
// unload leaves the earlier work file and no new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

std::vector<std::string> FilesIn(const TempDir& dir) { return DirectoryEntries(dir.path()); }

// The shell's blocks are 512 or 1024 bytes: 8 of them are 4 or 8 KB.
constexpr const char* kLimit = "ulimit -f 8";

TEST(MoverFileSizeLimit, TheRejectFileEndsWithAWholeRecordAndTheLoadStopsAsReported) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.Execute({"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name text)",
              "INSERT INTO dst SELECT i, 'old' FROM generate_series(1, 40) i"});
  TempDir dir;
  // Forty records whose keys are there: each is rejected, about 1 KB each.
  std::string work = "2~pk_id~1~4~10~0~0~name~0~12~2000~0~1~\n";
  for (int key = 1; key <= 40; ++key) work += "2~" + std::to_string(key) + "~0~" + std::string(1000, 'x') + "~0~\n";
  WriteFile(dir.File("t.dat"), work);
  const std::string rejects = dir.File("r.rej");
  std::vector<std::string> arguments = Join(TableArguments(db, "Out", "dst"),
                                            {"WorkFileName=" + dir.File("t.dat"), "DataMovementOption=Load",
                                             "RejectFileName=" + rejects, "MaxErrors=100"});
  const ProgramResult r = RunProgramAfter(kLimit, "QEXU001", arguments);
  EXPECT_EQ(r.exitStatus, 1) << r.err;  // not 128 + SIGXFSZ
  EXPECT_NE(r.err.find("QEXS0236"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("QEXI0235"), std::string::npos) << r.err;
  // Whole lines only: the header and the first records, as the work file held them.
  const std::string kept = ReadFile(rejects);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n');
  EXPECT_EQ(work.compare(0, kept.size(), kept), 0) << "the reject file is not a prefix of whole records";
  EXPECT_GT(kept.size(), 1000u);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dst WHERE name = 'old'"), Value("40"));
}

TEST(MoverFileSizeLimit, AnUnloadLeavesTheEarlierWorkFileAndNoNewOne) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.Execute({"CREATE TABLE src (pk_id integer NOT NULL PRIMARY KEY, name text)",
              "INSERT INTO src SELECT i, repeat('y', 100) FROM generate_series(1, 1000) i"});
  TempDir dir;
  WriteFile(dir.File("t.dat"), "the earlier work file");
  for (const char* path : {"COPY", "ODBC"}) {
    const ProgramResult r = RunProgramAfter(
        kLimit, "QEXU001",
        Join(TableArguments(db, "In", "src"),
             {"WorkFileName=" + dir.File("t.dat"), "DataMovementOption=Unload", std::string("BulkPath=") + path}));
    EXPECT_EQ(r.exitStatus, 1) << path << r.err;
    EXPECT_NE(r.err.find("QEXS0001"), std::string::npos) << path << r.err;
    EXPECT_EQ(ReadFile(dir.File("t.dat")), "the earlier work file") << path;
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"t.dat"}) << path;
  }
}

}  // namespace
}  // namespace qex::test
