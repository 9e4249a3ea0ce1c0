// QEXU001 with a reject file, an error limit and a first record: records
// that fail by their own fault go to the reject file (itself a work file
// that loads again once mended) and the load goes on; more of them than
// MaxErrors stop it; FirstRecord takes a stopped load up again, where the
// restart message says, so that the rerun ends as one uninterrupted load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

// Eight records, bad ones at the start, in the middle and at the end:
// 1 a NULL name, 4 a negative amount, 6 the key of the row already there
// (a clash only InsertOnly does not resolve), 8 a name longer than its
// column, on a line written on Windows.
const std::vector<std::string> kRecords = {
    "3~10~0~~1~1.5~0~\n",      "3~11~0~n11~0~2~0~\n", "3~12~0~n12~0~~1~\n",
    "3~13~0~n13~0~-1~0~\n",    "3~14~0~n14~0~4~0~\n", "3~1~0~new1~0~6~0~\n",
    "3~15~0~n15~0~7~0~\n",     "3~16~0~" + std::string(200, 'x') + "~0~8~0~\r\n"};

std::string Lines(const std::vector<std::string>& records, std::initializer_list<int> numbers) {
  std::string text;
  for (const int n : numbers) text += records[static_cast<std::size_t>(n - 1)];
  return text;
}

std::string AllRecords() {
  std::string text = kDstHeader;
  for (const std::string& record : kRecords) text += record;
  return text;
}

bool Exists(const std::string& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0;
}

class MoverRejects : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Reset();
  }
  // A fresh table, and the earlier case's reject file moved away, as a run
  // from record 1 requires.
  void Reset() const {
    db().Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table", kCreateDst,
                  "INSERT INTO dst VALUES (1, 'old1', 1)"});
    std::remove(rejects_.c_str());
  }
  ProgramResult Load(const std::string& work, const std::string& policy, const std::vector<std::string>& extra) const {
    return RunMover(Join(Join(TableArguments(db(), "Out", "dst"),
                              {"WorkFileName=" + work, "DataMovementOption=Load", "Audit=Yes",
                               "InsertUpdateOption=" + policy}),
                         extra));
  }
  Rows Table() const { return db().Query("SELECT pk_id, name FROM dst ORDER BY pk_id"); }
  Rows Audit() const { return db().Query("SELECT field_name, total_rows FROM dw_audit_table"); }
  std::string File(const std::string& name, const std::string& text) const {
    WriteFile(dir_.File(name), text);
    return dir_.File(name);
  }

  TempDir dir_;
  const std::string rejects_ = dir_.File("dst.rej");
};

// Under each policy the records that fail go to the reject file, byte for
// byte and in order after the work file's header, each reported by the
// failure's usual messages and QEXI0234 but no QEXS0001; the load goes on,
// the counts add up (read = loaded + rejected), the exit status is 1. The
// reject file, mended, loads with the same command.
TEST_P(MoverRejects, BadRecordsGoToTheRejectFileUnderEveryPolicyAndLoadOnceMended) {
  struct Case {
    const char* policy;
    std::vector<int> rejected;
    Numbers steps;
    std::vector<std::string> counts;  // read, inserted, updated, deleted, rejected
    Rows table;
  };
  const Rows fresh = {{"11", "n11"}, {"12", "n12"}, {"14", "n14"}, {"15", "n15"}};
  const auto with = [&](Row first) {
    Rows rows = {std::move(first)};
    rows.insert(rows.end(), fresh.begin(), fresh.end());
    return rows;
  };
  const std::vector<Case> cases = {
      {"InsertOnly", {1, 4, 6, 8},
       {"QEXS0114", "QEXI0234", "QEXS0114", "QEXI0234", "QEXS0020", "QEXI0234", "QEXS0019", "QEXS0230", "QEXI0234",
        "QEXI0003"},
       {"8", "4", "0", "0", "4"}, with({"1", "old1"})},
      {"InsertThenUpdate", {1, 4, 8},
       {"QEXS0114", "QEXI0234", "QEXS0114", "QEXI0234", "QEXS0019", "QEXS0230", "QEXI0234", "QEXI0003"},
       {"8", "4", "1", "0", "3"}, with({"1", "new1"})},
      {"InsertThenDeleteInsert", {1, 4, 8},
       {"QEXS0114", "QEXI0234", "QEXS0114", "QEXI0234", "QEXS0019", "QEXS0230", "QEXI0234", "QEXI0003"},
       {"8", "5", "0", "1", "3"}, with({"1", "new1"})},
      {"UpdateThenInsert", {1, 4, 8},
       {"QEXS0028", "QEXI0234", "QEXS0028", "QEXI0234", "QEXS0026", "QEXS0230", "QEXI0234", "QEXI0003"},
       {"8", "4", "1", "0", "3"}, with({"1", "new1"})},
  };
  const std::string work = File("dst.dat", AllRecords());
  const std::string table = QualifiedName(db(), "dst");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    Reset();
    const ProgramResult r = Load(work, c.policy, {"RejectFileName=" + rejects_});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Steps(r), c.steps) << r.err;
    std::string expected = kDstHeader;
    std::size_t from = 0;
    for (const int n : c.rejected) {
      expected += kRecords[static_cast<std::size_t>(n - 1)];
      const std::string named = "the reject file are as follows:" + std::to_string(n) + ", " + rejects_ + "***";
      from = r.err.find(named, from);
      EXPECT_NE(from, std::string::npos) << named << "\n" << r.err;
    }
    EXPECT_EQ(ReadFile(rejects_), expected);
    EXPECT_EQ(Table(), c.table);
    const Rows audit = Audit();
    ASSERT_EQ(audit.size(), 5u);
    EXPECT_EQ(audit[4][0], "Num Recs Rejected to RejectFile:" + rejects_);
    std::vector<std::string> counts;
    for (const Row& row : audit) counts.push_back(*row[1]);
    EXPECT_EQ(counts, c.counts);
    // Read = loaded (inserted or updated; a delete goes with an insert) + rejected.
    EXPECT_EQ(std::stoi(counts[0]), std::stoi(counts[1]) + std::stoi(counts[2]) + std::stoi(counts[4]));

    // Mended (a name, an amount, a key of its own, a shorter name), the
    // reject file loads whole: nothing rejected, its own reject file gone.
    std::string mended = ReadFile(rejects_);
    for (const auto& [bad, good] : std::vector<std::pair<std::string, std::string>>{
             {"3~10~0~~1~", "3~10~0~n10~0~"}, {"~-1~0~", "~3~0~"}, {"3~1~0~new1~", "3~17~0~new1~"},
             {std::string(200, 'x'), "n16"}}) {
      const std::size_t at = mended.find(bad);
      if (at != std::string::npos) mended.replace(at, bad.size(), good);
    }
    const std::string again = File("again.dat", mended);
    db().Execute({"DELETE FROM dw_audit_table"});
    const ProgramResult reload = Load(again, c.policy, {"RejectFileName=" + dir_.File("again.rej")});
    EXPECT_EQ(reload.exitStatus, 0) << reload.err;
    EXPECT_FALSE(Exists(dir_.File("again.rej")));
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value(std::to_string(c.table.size() + c.rejected.size())));
  }
}

// MaxErrors: exactly that many rejects pass, one more stops the load as a
// failure does (its messages, QEXS0001), with that record in the reject
// file, and the restart message names the record to go on with; rerun from
// there, the load ends as one that was allowed every reject. Without
// MaxErrors ten rejects pass.
TEST_P(MoverRejects, MaxErrorsPassesThatManyRejectsAndStopsAtOneMore) {
  const std::string work = File("dst.dat", AllRecords());
  struct Case {
    const char* maxErrors;
    std::vector<int> rejected;
    std::string restart;  // empty: the load went through
  };
  const std::string upTo = " of the work file were committed by this run (or rejected); ";
  const std::string continues = "; the rerun continues the reject file " + rejects_ + ", which holds the records rejected so far";
  const std::vector<Case> cases = {
      {"3", {1, 4, 8}, ""},
      {"2", {1, 4, 8}, "records 1 to 8" + upTo + "more records were rejected than MaxErrors allows, and no record is left to load"},
      {"1", {1, 4}, "records 1 to 4" + upTo + "more records were rejected than MaxErrors allows; rerun with FirstRecord=5" +
                        continues},
      {"0", {1}, "record 1 of the work file was committed by this run (or rejected); more records were rejected than "
                 "MaxErrors allows; rerun with FirstRecord=2" + continues},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("MaxErrors=") + c.maxErrors);
    Reset();
    const ProgramResult r =
        Load(work, "InsertThenUpdate", {"RejectFileName=" + rejects_, std::string("MaxErrors=") + c.maxErrors});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    std::string expected = kDstHeader;
    for (const int n : c.rejected) expected += kRecords[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(ReadFile(rejects_), expected);
    EXPECT_EQ(RestartText(r), c.restart) << r.err;
    const Numbers steps = Steps(r);
    ASSERT_GE(steps.size(), 4u);
    if (c.restart.empty()) {
      EXPECT_EQ(std::count(steps.begin(), steps.end(), "QEXS0001"), 0) << r.err;
      continue;
    }
    EXPECT_EQ(Numbers(steps.end() - 5, steps.end()),
              (Numbers{"QEXI0234", "QEXS0237", "QEXS0001", "QEXI0235", "QEXI0003"}))
        << r.err;
    EXPECT_NE(r.err.find("Value of MaxErrors is as follows:" + std::string(c.maxErrors) + "***"), std::string::npos);
    const std::size_t at = c.restart.find("FirstRecord=");
    if (at == std::string::npos) continue;
    // The rest, with a reject file of its own: the two reject files hold
    // the rejects of one load, the table is that load's.
    const std::string second = dir_.File("second.rej");
    std::remove(second.c_str());
    const ProgramResult rest = Load(work, "InsertThenUpdate",
                                    {"RejectFileName=" + second, "MaxErrors=3", c.restart.substr(at, c.restart.find(';', at) - at)});
    EXPECT_EQ(rest.exitStatus, 1) << rest.err;
    EXPECT_EQ(RestartText(rest), "");
    EXPECT_EQ(ReadFile(rejects_) + ReadFile(second).substr(kDstHeader.size()), kDstHeader + Lines(kRecords, {1, 4, 8}));
    EXPECT_EQ(Table(), (Rows{{"1", "new1"}, {"11", "n11"}, {"12", "n12"}, {"14", "n14"}, {"15", "n15"}}));
  }
  // The default: ten rejects pass, the eleventh stops the load.
  std::string bad = kDstHeader;
  for (int i = 1; i <= 12; ++i) bad += "3~" + std::to_string(100 + i) + "~0~~1~1~0~\n";
  Reset();
  const ProgramResult r = Load(File("bad.dat", bad), "InsertOnly", {"RejectFileName=" + rejects_});
  EXPECT_EQ(RestartText(r), "records 1 to 11" + upTo + "more records were rejected than MaxErrors allows; rerun with "
                            "FirstRecord=12" + continues)
      << r.err;
  EXPECT_NE(r.err.find("Value of MaxErrors is as follows:10 (the default)***"), std::string::npos);
  EXPECT_EQ(SplitLines(ReadFile(rejects_)).size(), 12u);
}

// A load that stops (no reject file) says where it stopped; mended and run
// again with the FirstRecord it gave, the load ends as one uninterrupted
// load of the mended file, under InsertOnly without a clash: after a
// refused value and after a damaged line, one statement per commit and in
// groups (a group replayed record by record).
TEST_P(MoverRejects, ARerunFromTheFirstRecordTheRestartMessageGivesEndsAsOneLoad) {
  std::string good = kDstHeader;
  for (int i = 1; i <= 8; ++i) good += "3~" + std::to_string(20 + i) + "~0~n" + std::to_string(i) + "~0~1~0~\n";
  const std::vector<std::string> lines = SplitLines(good);
  const struct {
    const char* what;
    int record;
    std::string line;
  } faults[] = {{"a refused value", 5, "3~25~0~n5~0~-5~0~"}, {"a damaged line", 6, "3~26~0~n6~0~"}};
  db().Execute({"DROP TABLE IF EXISTS dst", kCreateDst});
  const ProgramResult whole = Load(File("good.dat", good), "InsertOnly", {});
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const Rows oneLoad = Table();
  for (const auto& fault : faults) {
    for (const std::string interval : {"1", "3"}) {
      SCOPED_TRACE(std::string(fault.what) + ", CommitInterval=" + interval);
      db().Execute({"DELETE FROM dst"});
      std::string damaged;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        damaged += (static_cast<int>(i) == fault.record ? fault.line : lines[i]) + "\n";
      }
      const std::string work = File("dst.dat", damaged);
      const ProgramResult cut = Load(work, "InsertOnly", {"CommitInterval=" + interval});
      EXPECT_EQ(cut.exitStatus, 1);
      const std::string k = std::to_string(fault.record);
      EXPECT_EQ(RestartText(cut), "records 1 to " + std::to_string(fault.record - 1) +
                                      " of the work file were committed by this run (or rejected); record " + k +
                                      " failed; after mending it, rerun with FirstRecord=" + k)
          << cut.err;
      WriteFile(work, good);
      const ProgramResult rerun = Load(work, "InsertOnly", {"CommitInterval=" + interval, "FirstRecord=" + k});
      EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
      EXPECT_EQ(Table(), oneLoad);
    }
  }
}

// FirstRecord skips the records before it (read and checked, not loaded,
// not counted); one beyond the last record is refused before any work,
// and a damaged line among the skipped ones stops the load before any row.
TEST_P(MoverRejects, FirstRecordStartsWithThatRecord) {
  std::string text = kDstHeader;
  for (int i = 1; i <= 6; ++i) text += "3~" + std::to_string(20 + i) + "~0~n~0~1~0~\n";
  const std::string work = File("dst.dat", text);
  const struct {
    const char* first;
    std::vector<std::string> keys;
  } cases[] = {{"1", {"1", "21", "22", "23", "24", "25", "26"}}, {"4", {"1", "24", "25", "26"}}, {"6", {"1", "26"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Reset();
    const ProgramResult r = Load(work, "InsertOnly", {std::string("FirstRecord=") + c.first});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> keys;
    for (const Row& row : Table()) keys.push_back(*row[0]);
    EXPECT_EQ(keys, c.keys);
    const std::string loaded = std::to_string(c.keys.size() - 1);
    EXPECT_EQ(*Audit()[0][1], loaded);  // read from the work file
    EXPECT_EQ(*Audit()[1][1], loaded);  // inserted
  }
  Reset();
  const ProgramResult beyond = Load(work, "InsertOnly", {"FirstRecord=7"});
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(Steps(beyond), (Numbers{"QEXS0239", "QEXS0001"})) << beyond.err;
  EXPECT_NE(beyond.err.find("Value of FirstRecord is as follows:7 (the work file holds 6 records)***"),
            std::string::npos);
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("1"));

  std::string damaged = text;
  damaged.replace(damaged.find("3~22~0~n~0~1~0~"), 15, "3~22~0~n~0~1~");
  const ProgramResult skipped = Load(File("damaged.dat", damaged), "InsertOnly", {"FirstRecord=4"});
  EXPECT_EQ(skipped.exitStatus, 1);
  EXPECT_EQ(Steps(skipped), (Numbers{"QEXS0229", "QEXS0018", "QEXS0001", "QEXI0235", "QEXI0003"})) << skipped.err;
  EXPECT_EQ(RestartText(skipped), "no record was loaded by this run; after mending the failure, rerun with FirstRecord=4");
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("1"));
}

// Under Transfer the unload writes the whole table and FirstRecord applies
// to the load; a row the output table refuses goes to the reject file,
// whose header is the unload's.
TEST_P(MoverRejects, UnderTransferFirstRecordAppliesToTheLoadOnly) {
  db().Execute({"DROP TABLE IF EXISTS src", "CREATE TABLE src (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) "
                                            "NOT NULL, amount integer)"});
  for (int i = 1; i <= 5; ++i) {
    db().Execute({"INSERT INTO src VALUES (" + std::to_string(20 + i) + ", 'n', " + (i == 4 ? "-1" : "1") + ")"});
  }
  const std::string work = dir_.File("src.dat");
  const ProgramResult r =
      RunMover(Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
                    {"WorkFileName=" + work, "Audit=Yes", "FirstRecord=2", "RejectFileName=" + rejects_}));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  std::vector<std::string> counts;
  for (const Row& row : Audit()) counts.push_back(*row[1]);
  EXPECT_EQ(counts, (std::vector<std::string>{"5", "5", "4", "3", "0", "0", "1"}));
  EXPECT_EQ(Table(), (Rows{{"1", "old1"}, {"22", "n"}, {"23", "n"}, {"25", "n"}}));
  const std::vector<std::string> unloaded = SplitLines(ReadFile(work));
  ASSERT_EQ(unloaded.size(), 6u);
  EXPECT_EQ(ReadFile(rejects_), unloaded[0] + "\n" + unloaded[4] + "\n");

  // A FirstRecord beyond the table's rows: the unload runs, the load refuses it.
  db().Execute({"DELETE FROM dw_audit_table"});
  const ProgramResult beyond = RunMover(Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
                                             {"WorkFileName=" + work, "Audit=Yes", "FirstRecord=6"}));
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(Steps(beyond), (Numbers{"QEXS0239", "QEXS0001", "QEXI0003"})) << beyond.err;
  EXPECT_NE(beyond.err.find("as follows:6 (the work file holds 5 records)***"), std::string::npos) << beyond.err;
  EXPECT_EQ(*Audit()[2][1], "0");  // read from the work file
}

// Refused before any row is loaded, each with its own message, exit 1: the
// work file and the table stay as they were, no reject file is left.
TEST_P(MoverRejects, ParametersThatCannotWorkAreRefusedBeforeAnyRow) {
  const std::string work = File("dst.dat", AllRecords());
  ASSERT_EQ(::link(work.c_str(), dir_.File("hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink(work.c_str(), dir_.File("soft.dat").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
    std::string value;
  } cases[] = {
      {{"RejectFileName=" + work}, "QEXS0234", work},
      {{"RejectFileName=" + dir_.path() + "/./dst.dat"}, "QEXS0234", dir_.path() + "/./dst.dat"},
      {{"RejectFileName=" + dir_.File("hard.dat")}, "QEXS0234", dir_.File("hard.dat")},
      {{"RejectFileName=" + dir_.File("soft.dat")}, "QEXS0234", dir_.File("soft.dat")},
      {{"RejectFileName=" + dir_.File("missing/dst.rej")}, "QEXS0235",
       dir_.File("missing/dst.rej") + " (No such file or directory)"},
      {{"RejectFileName=" + dir_.path()}, "QEXS0235", dir_.path() + " (Is a directory)"},
      {{"MaxErrors=ten", "RejectFileName=" + rejects_}, "QEXS0238", "ten"},
      {{"MaxErrors=-1", "RejectFileName=" + rejects_}, "QEXS0238", "-1"},
      {{"MaxErrors=2.5"}, "QEXS0238", "2.5"},
      {{"FirstRecord=0"}, "QEXS0239", "0"},
      {{"FirstRecord=x"}, "QEXS0239", "x"},
      {{"FirstRecord=-3"}, "QEXS0239", "-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ProgramResult r = Load(work, "InsertOnly", c.arguments);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(Steps(r), (Numbers{c.message, "QEXS0001"})) << r.err;
    EXPECT_NE(r.err.find("as follows:" + c.value + "***"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(work), AllRecords());
    EXPECT_EQ(Table(), (Rows{{"1", "old1"}}));
    EXPECT_FALSE(Exists(rejects_));
  }
  // A transfer is refused before its unload touches the work file.
  const ProgramResult transfer = RunMover(Join(Join(TableArguments(db(), "In", "dst"), TableArguments(db(), "Out", "dst")),
                                               {"WorkFileName=" + work, "RejectFileName=" + dir_.File("soft.dat")}));
  EXPECT_EQ(Steps(transfer), (Numbers{"QEXS0234", "QEXS0001"})) << transfer.err;
  EXPECT_EQ(ReadFile(work), AllRecords());
}

// The reject file is created or emptied when the run starts and removed at
// the end when nothing was rejected, so that a reject file found after a
// run is that run's: also after a load that failed before any record. A
// special file is written in place and never removed. It gets the modes
// the umask allows.
TEST_P(MoverRejects, ARejectFileFoundAfterARunIsThatRunsOwn) {
  const std::string clean = File("clean.dat", kDstHeader + Lines(kRecords, {2, 3}));
  File("dst.rej", "an earlier run's rejects\n");
  EXPECT_EQ(Load(clean, "InsertOnly", {"RejectFileName=" + rejects_}).exitStatus, 0);
  EXPECT_FALSE(Exists(rejects_));

  File("dst.rej", "an earlier run's rejects\n");
  const ProgramResult failed = Load(dir_.File("none.dat"), "InsertOnly", {"RejectFileName=" + rejects_});
  EXPECT_EQ(Steps(failed), (Numbers{"QEXS0016", "QEXS0001", "QEXI0235", "QEXI0003"})) << failed.err;
  EXPECT_FALSE(Exists(rejects_));

  Reset();
  EXPECT_EQ(Load(clean, "InsertOnly", {"RejectFileName=/dev/null"}).exitStatus, 0);
  struct stat info{};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  for (const auto& [umask, mode] : {std::pair<const char*, mode_t>{"umask 022", 0644}, {"umask 077", 0600}}) {
    Reset();
    ::unlink(rejects_.c_str());
    const ProgramResult r =
        RunProgramAfter(umask, "QEXU001",
                        Join(TableArguments(db(), "Out", "dst"),
                             {"WorkFileName=" + File("dst.dat", AllRecords()), "DataMovementOption=Load",
                              "RejectFileName=" + rejects_}));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    ASSERT_EQ(::stat(rejects_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << umask;
  }
}

// No run discards rejected records: the rerun that the restart message
// gives continues the reject file (a line a killed run cut short is cut
// off first), and a run from record 1 is refused while the file holds
// records, which stay as they are.
TEST_P(MoverRejects, ARerunContinuesTheRejectFileAndNoRunEmptiesOne) {
  const std::string work = File("dst.dat", AllRecords());
  const auto stopAfterTwo = [&] {
    Reset();
    const ProgramResult first = Load(work, "InsertThenUpdate", {"RejectFileName=" + rejects_, "MaxErrors=1"});
    EXPECT_EQ(RestartText(first), "records 1 to 4 of the work file were committed by this run (or rejected); more "
                                  "records were rejected than MaxErrors allows; rerun with FirstRecord=5; the rerun "
                                  "continues the reject file " + rejects_ + ", which holds the records rejected so far");
    EXPECT_EQ(ReadFile(rejects_), kDstHeader + Lines(kRecords, {1, 4}));
  };
  const Rows whole = {{"1", "new1"}, {"11", "n11"}, {"12", "n12"}, {"14", "n14"}, {"15", "n15"}};
  for (const std::string torn : {"", "3~99~0~cut sho"}) {
    SCOPED_TRACE(torn.empty() ? "as left" : "a line cut short");
    stopAfterTwo();
    WriteFile(rejects_, ReadFile(rejects_) + torn);
    const ProgramResult rerun = Load(work, "InsertThenUpdate", {"RejectFileName=" + rejects_, "FirstRecord=5"});
    EXPECT_EQ(rerun.exitStatus, 1) << rerun.err;
    EXPECT_EQ(RestartText(rerun), "") << rerun.err;
    EXPECT_EQ(ReadFile(rejects_), kDstHeader + Lines(kRecords, {1, 4, 8}));
    EXPECT_EQ(Table(), whole);
  }
  // From record 1 again: refused, the file and the table as they were.
  const ProgramResult again = Load(work, "InsertThenUpdate", {"RejectFileName=" + rejects_});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(Steps(again), (Numbers{"QEXS0288", "QEXS0001"})) << again.err;
  EXPECT_NE(again.err.find("as follows:" + rejects_ + " (3 records)***"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(rejects_), kDstHeader + Lines(kRecords, {1, 4, 8}));
  EXPECT_EQ(Table(), whole);
  // A file of another work file's records is not continued.
  const std::string other = File("other.dat", "2~pk_id~1~4~10~0~0~name~0~12~30~0~0~\n2~50~0~x~0~\n2~51~0~y~0~\n");
  const ProgramResult mixed = Load(other, "InsertOnly", {"RejectFileName=" + rejects_, "FirstRecord=1"});
  EXPECT_EQ(Steps(mixed), (Numbers{"QEXS0288", "QEXS0001"})) << mixed.err;
  const ProgramResult continued = Load(other, "InsertOnly", {"RejectFileName=" + rejects_, "FirstRecord=2"});
  EXPECT_EQ(continued.exitStatus, 1);
  EXPECT_NE(continued.err.find("QEXS0289"), std::string::npos) << continued.err;
  EXPECT_EQ(ReadFile(rejects_), kDstHeader + Lines(kRecords, {1, 4, 8}));
}

// A record the reject file cannot take stops the load with its own
// message: nothing rejected is lost without a word.
TEST_P(MoverRejects, ARejectThatCannotBeWrittenStopsTheLoad) {
  // A file size limit that the header passes and the long record does not.
  const std::string longRecord = "3~30~0~" + std::string(6000, 'y') + "~0~1~0~\n";
  const std::string work = File("dst.dat", kDstHeader + longRecord + kRecords[1]);
  const ProgramResult r =
      RunProgramAfter("trap '' XFSZ; ulimit -f 4", "QEXU001",
                      Join(TableArguments(db(), "Out", "dst"),
                           {"WorkFileName=" + work, "DataMovementOption=Load", "RejectFileName=" + rejects_}));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(Steps(r), (Numbers{"QEXS0019", "QEXS0230", "QEXS0236", "QEXS0001", "QEXI0235", "QEXI0003"})) << r.err;
  EXPECT_NE(r.err.find("the reason are as follows:" + rejects_ + " (File too large)***"), std::string::npos) << r.err;
  // The reject file is the cause: the record is rejected again once it takes it.
  EXPECT_EQ(RestartText(r), "no record was committed by this run; record 1 failed; once the cause is removed, "
                            "rerun with FirstRecord=1");
  EXPECT_EQ(Table(), (Rows{{"1", "old1"}}));
}

// The reject file holds the lines as the work file held them: a fact
// table's DK_ names in the header, which the reload renames again.
TEST_P(MoverRejects, AFactTablesRejectsLoadAgainWithItsKeys) {
  db().Execute({"DROP TABLE IF EXISTS fact",
                "CREATE TABLE fact (pk_date integer NOT NULL PRIMARY KEY, amount integer CHECK (amount >= 0))"});
  const std::string header = "2~DK_DATE~0~4~10~0~0~amount~0~4~10~0~1~\n";
  const std::string work = File("fact.dat", header + "2~20030510~0~5~0~\n2~20030511~0~-5~0~\n");
  const auto load = [&](const std::string& file) {
    return RunMover(Join(TableArguments(db(), "Out", "fact"), {"WorkFileName=" + file, "DataMovementOption=Load",
                                                               "LoadFactTable=Yes", "RejectFileName=" + rejects_}));
  };
  EXPECT_EQ(load(work).exitStatus, 1);
  EXPECT_EQ(ReadFile(rejects_), header + "2~20030511~0~-5~0~\n");
  const std::string mended = File("mended.dat", header + "2~20030511~0~6~0~\n");
  // The rejects are mended: the file moves away, as a run from record 1 needs.
  ASSERT_EQ(std::rename(rejects_.c_str(), dir_.File("fact.rej.mended").c_str()), 0);
  EXPECT_EQ(load(mended).exitStatus, 0);
  EXPECT_EQ(db().Query("SELECT pk_date, amount FROM fact ORDER BY pk_date"),
            (Rows{{"20030510", "5"}, {"20030511", "6"}}));
}

QEX_ON_EVERY_DATABASE(MoverRejects);

}  // namespace
}  // namespace qex::test
