// QEXU001 over a range of the work file (FirstRecord to LastRecord): a range
// loads what a work file of its records alone would load, the records after
// it unread; runs over the ranges of one file, at once, give the table of one
// run over the whole file; a range that stops says how to load the rest of
// it; a range the file cannot have is refused before anything is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

// Record i: key 100 + i, an amount the table refuses where 'bad'.
std::string Record(int i, bool bad = false) {
  return "3~" + std::to_string(100 + i) + "~0~n" + std::to_string(i) + "~0~" + (bad ? "-" : "") + std::to_string(i) +
         ".25~0~\n";
}

// The arguments of a rerun as a restart message gives them ("FirstRecord=6 LastRecord=9").
std::vector<std::string> RerunArguments(const std::string& restart) {
  const std::string mark = "rerun with ";
  const std::size_t at = restart.find(mark);
  if (at == std::string::npos) return {};
  std::vector<std::string> arguments;
  std::size_t from = at + mark.size();
  for (;;) {
    const std::size_t end = restart.find_first_of(" ,;", from);
    arguments.push_back(restart.substr(from, end - from));
    if (end == std::string::npos || restart[end] != ' ' || restart.compare(end + 1, 6, "LastRe") != 0) break;
    from = end + 1;
  }
  return arguments;
}

class MoverRanges : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Reset({});
  }
  // The output table afresh, with an old row for each of the keys given.
  void Reset(const std::vector<int>& oldRecords) const {
    db().Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table", kCreateDst});
    for (const int i : oldRecords) {
      db().Execute({"INSERT INTO dst VALUES (" + std::to_string(100 + i) + ", 'old', 0)"});
    }
  }
  ProgramResult Load(const std::string& work, const std::vector<std::string>& extra) const {
    return RunMover(Join(Join(TableArguments(db(), "Out", "dst"), {"WorkFileName=" + work, "DataMovementOption=Load",
                                                                    "Audit=Yes"}),
                         extra));
  }
  Rows Table() const { return db().Query("SELECT pk_id, name, amount FROM dst ORDER BY pk_id"); }
  // The audit counts, in the order they were written.
  std::vector<std::string> AuditCounts() const {
    std::vector<std::string> counts;
    for (const Row& row : db().Query("SELECT total_rows FROM dw_audit_table")) counts.push_back(*row[0]);
    return counts;
  }
  std::string File(const std::string& name, const std::string& text) const {
    WriteFile(dir_.File(name), text);
    return dir_.File(name);
  }

  TempDir dir_;
};

// What a load did: its exit status, messages (numbers), table, audit
// counts and reject file.
struct Outcome {
  int exitStatus;
  Numbers steps;
  Rows table;
  std::vector<std::string> audit;
  std::string rejects;
  bool operator==(const Outcome& o) const {
    return exitStatus == o.exitStatus && steps == o.steps && table == o.table && audit == o.audit &&
           rejects == o.rejects;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "exit " << o.exitStatus << ", messages";
  for (const std::string& n : o.steps) out << " " << n;
  out << ", " << o.table.size() << " rows, audit";
  for (const std::string& n : o.audit) out << " " << n;
  return out << ", rejects:\n" << o.rejects;
}

// Records 3 to 8 of twelve, under every policy, one statement per commit
// and in groups: the outcome is that of a work file holding records 3 to 8
// alone, a clash (record 4 meets its old row) and a refused value (record
// 6, rejected) included. The records after the range are never read: among
// them a clash, a refused value, a damaged line, one longer than any line
// and a last line cut short, any of which would show.
TEST_P(MoverRanges, ARangeLoadsWhatAFileOfItsRecordsAloneLoads) {
  std::string range;
  for (int i = 3; i <= 8; ++i) range += Record(i, i == 6);
  const std::string before = Record(1) + Record(2);
  const std::string after = Record(9) + Record(10, true) + "3~111~0~n11~0~" + "\n" + "3~112~0~" +
                      std::string(120000, 'x') + "~0~1~0~\n" + "3~113~0~n13~0";
  const std::string whole = File("whole.dat", kDstHeader + before + range + after);
  const std::string alone = File("alone.dat", kDstHeader + range);
  const std::string rejects = dir_.File("dst.rej");
  const auto outcome = [&](const std::string& work, const std::vector<std::string>& extra) {
    const ProgramResult r = Load(work, Join(extra, {"RejectFileName=" + rejects}));
    Outcome o{r.exitStatus, Steps(r), Table(), AuditCounts(), ReadFile(rejects)};
    ::unlink(rejects.c_str());
    return o;
  };
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    for (const char* interval : {"1", "4"}) {
      SCOPED_TRACE(std::string(policy) + ", CommitInterval=" + interval);
      const std::vector<std::string> options = {std::string("InsertUpdateOption=") + policy,
                                                std::string("CommitInterval=") + interval};
      Reset({4, 9});
      const Outcome expected = outcome(alone, options);
      Reset({4, 9});
      const Outcome got = outcome(whole, Join(options, {"FirstRecord=3", "LastRecord=8"}));
      EXPECT_EQ(got, expected);
      EXPECT_EQ(got.audit[0], "6");  // read from the work file: the range's records
    }
  }
  // A range of one record, refused and rejected.
  Reset({});
  const ProgramResult one = Load(whole, {"FirstRecord=10", "LastRecord=10", "RejectFileName=" + rejects});
  EXPECT_EQ(one.exitStatus, 1) << one.err;
  EXPECT_EQ(Steps(one), (Numbers{"QEXS0114", "QEXI0234", "QEXI0003"})) << one.err;
  EXPECT_EQ(ReadFile(rejects), kDstHeader + Record(10, true));
  EXPECT_EQ(AuditCounts(), (std::vector<std::string>{"1", "0", "0", "0", "1"}));
}

// The operator's split: the work file's count of records from its lines
// (all but the header), cut into N ranges that N runs load at once, each
// with its own reject file. The table, the rejects (in range order) and
// the summed audit counts are those of one run over the whole file, under
// each policy, with and without CommitInterval; each run's exit status
// says whether it rejected a record.
TEST_P(MoverRanges, RunsOverTheRangesOfAFileAtOnceGiveTheTableOfOneRun) {
  const auto scenario = [&](std::uint64_t seed) {
    RandomDraws draw(seed);
    const int records = draw.Number(1, 1500);
    std::vector<int> old;
    std::string text = kDstHeader;
    for (int i = 1; i <= records; ++i) {
      text += Record(i, draw.Chance(2));
      if (draw.Chance(5)) old.push_back(i);
    }
    const std::string work = File("work.dat", text);
    const std::string policy = draw.Pick<std::string>({"InsertOnly", "InsertThenUpdate", "UpdateThenInsert"});
    const std::string interval = draw.Pick<std::string>({"1", "7", "500"});
    const std::vector<std::string> options = {"InsertUpdateOption=" + policy, "CommitInterval=" + interval,
                                              "MaxErrors=100000"};
    SCOPED_TRACE(std::to_string(records) + " records, " + policy + ", CommitInterval=" + interval);
    Reset(old);
    // Each night's runs start with no reject file: an earlier one's records are never emptied.
    std::remove(dir_.File("whole.rej").c_str());
    const ProgramResult single = Load(work, Join(options, {"RejectFileName=" + dir_.File("whole.rej")}));
    const Rows oneRun = Table();
    const std::vector<std::string> oneAudit = AuditCounts();
    const std::string oneRejects = ReadFile(dir_.File("whole.rej"));

    // N ranges of about the same size, as the operator cuts them.
    const long long count = static_cast<long long>(std::count(text.begin(), text.end(), '\n')) - 1;
    const int n = draw.Number(1, std::min(6, records));
    Reset(old);
    std::vector<std::future<ProgramResult>> runs;
    std::vector<std::string> rejectFiles;
    for (int r = 0; r < n; ++r) {
      const long long first = count * r / n + 1;
      const long long last = count * (r + 1) / n;
      rejectFiles.push_back(dir_.File("range" + std::to_string(r) + ".rej"));
      std::remove(rejectFiles.back().c_str());
      const std::vector<std::string> arguments =
          Join(options, {"FirstRecord=" + std::to_string(first), "LastRecord=" + std::to_string(last),
                         "RejectFileName=" + rejectFiles.back()});
      runs.push_back(std::async(std::launch::async, [this, work, arguments] { return Load(work, arguments); }));
    }
    std::string rangeRejects;
    std::vector<long long> sums(oneAudit.size(), 0);
    bool anyRejected = false;
    for (int r = 0; r < n; ++r) {
      const ProgramResult result = runs[static_cast<std::size_t>(r)].get();
      const std::string rejected = ReadFile(rejectFiles[static_cast<std::size_t>(r)]);
      EXPECT_EQ(result.exitStatus, rejected.empty() ? 0 : 1) << result.err;
      EXPECT_EQ(RestartText(result), "") << result.err;
      if (!rejected.empty()) {
        EXPECT_EQ(rejected.compare(0, kDstHeader.size(), kDstHeader), 0);
        rangeRejects += rejected.substr(kDstHeader.size());
        anyRejected = true;
      }
    }
    // Each run wrote its five audit rows: summed by field, in the order of one run's.
    const Rows audit = db().Query("SELECT field_name, total_rows FROM dw_audit_table");
    ASSERT_EQ(audit.size(), oneAudit.size() * static_cast<std::size_t>(n));
    for (const Row& row : audit) {
      const std::size_t field = row[0]->rfind("Num Recs Read", 0) == 0       ? 0
                                : row[0]->rfind("Num Recs Inserted", 0) == 0 ? 1
                                : row[0]->rfind("Num Recs Updated", 0) == 0  ? 2
                                : row[0]->rfind("Num Recs Deleted", 0) == 0  ? 3
                                                                             : 4;
      sums[field] += std::stoll(*row[1]);
    }
    for (std::size_t f = 0; f < oneAudit.size(); ++f) EXPECT_EQ(std::to_string(sums[f]), oneAudit[f]) << f;
    EXPECT_EQ(Table(), oneRun);
    EXPECT_EQ(anyRejected ? kDstHeader + rangeRejects : std::string(), oneRejects);
    EXPECT_EQ(single.exitStatus, anyRejected ? 1 : 0) << single.err;
  };
  EXPECT_GE(RunRandomScenarios(scenario), 1);
}

// A range that stops says which of its records are in the table and gives
// the rerun that loads exactly the rest of it, LastRecord kept: run as it
// says (after mending the record, or with a reject file of its own), the
// range ends as one uninterrupted load of it, the records after it untouched.
TEST_P(MoverRanges, ARangeThatStopsGivesTheRerunOfTheRestOfIt) {
  const struct Case {
    const char* what;
    int bad;                         // the refused record
    std::vector<std::string> extra;  // the first run's
    std::string restart;
  } cases[] = {
      {"a refused value", 6, {},
       "records 3 to 5 of the work file were committed by this run (or rejected); record 6 failed; after mending "
       "it, rerun with FirstRecord=6 LastRecord=9"},
      {"the range's first record refused", 3, {},
       "no record was committed by this run; record 3 failed; after mending it, rerun with "
       "FirstRecord=3 LastRecord=9"},
      {"the second record refused", 4, {},
       "record 3 of the work file was committed by this run (or rejected); record 4 failed; after mending it, rerun "
       "with FirstRecord=4 LastRecord=9"},
      {"more rejects than MaxErrors", 6, {"MaxErrors=0", "RejectFileName=" + dir_.File("first.rej")},
       "records 3 to 6 of the work file were committed by this run (or rejected); more records were rejected than "
       "MaxErrors allows; rerun with FirstRecord=7 LastRecord=9; the rerun continues the reject file " +
           dir_.File("first.rej") + ", which holds the records rejected so far"},
      {"the range's last record over MaxErrors", 9, {"MaxErrors=0", "RejectFileName=" + dir_.File("first.rej")},
       "records 3 to 9 of the work file were committed by this run (or rejected); more records were rejected than "
       "MaxErrors allows, and no record of the range is left to load"},
  };
  std::string good;
  for (int i = 1; i <= 12; ++i) good += Record(i);
  const std::string work = dir_.File("dst.dat");
  for (const Case& c : cases) {
    for (const char* interval : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.what) + ", CommitInterval=" + interval);
      std::string damaged;
      for (int i = 1; i <= 12; ++i) damaged += Record(i, i == c.bad || i == 11);
      const std::vector<std::string> range = {"FirstRecord=3", "LastRecord=9",
                                              std::string("CommitInterval=") + interval};
      Reset({});
      WriteFile(work, kDstHeader + damaged);
      const ProgramResult cut = Load(work, Join(range, c.extra));
      EXPECT_EQ(cut.exitStatus, 1);
      EXPECT_EQ(RestartText(cut), c.restart) << cut.err;
      const std::vector<std::string> rerun = RerunArguments(c.restart);
      if (!rerun.empty()) {
        ASSERT_EQ(rerun.size(), 2u) << c.restart;
        // Mended where the record failed; past MaxErrors, the rest with a reject file of its own.
        if (c.extra.empty()) WriteFile(work, kDstHeader + good);
        const ProgramResult rest = Load(work, Join(Join(rerun, {std::string("CommitInterval=") + interval}),
                                                   {"RejectFileName=" + dir_.File("rest.rej")}));
        EXPECT_EQ(rest.exitStatus, 0) << rest.err;
      }
      // The range whole, but for a record that went to the reject file.
      Rows expected;
      for (int i = 3; i <= 9; ++i) {
        if (!c.extra.empty() && i == c.bad) continue;
        expected.push_back({std::to_string(100 + i), "n" + std::to_string(i), std::to_string(i) + ".25"});
      }
      EXPECT_EQ(Table(), expected);
    }
  }
  // A failure before the range's first record: nothing of it is loaded.
  std::string damaged = good;
  damaged.replace(damaged.find("3~102~0~n2~0~2.25~0~"), 20, "3~102~0~n2~0~2.25~");
  const ProgramResult early = Load(File("early.dat", kDstHeader + damaged), {"FirstRecord=3", "LastRecord=9"});
  EXPECT_EQ(Steps(early), (Numbers{"QEXS0229", "QEXS0018", "QEXS0001", "QEXI0235", "QEXI0003"})) << early.err;
  EXPECT_EQ(RestartText(early),
            "no record was loaded by this run; after mending the failure, rerun with FirstRecord=3 LastRecord=9");
}

// A LastRecord that cannot be is refused before any work, exit 1, the
// table and the work file as they were: no whole number, 0, before
// FirstRecord, beyond the work file's last record (the message gives the
// file's count). Under Transfer the unload runs and the load refuses a
// LastRecord beyond the rows it wrote.
TEST_P(MoverRanges, ALastRecordThatCannotBeIsRefusedBeforeAnyRow) {
  std::string text = kDstHeader;
  for (int i = 1; i <= 6; ++i) text += Record(i);
  const std::string work = File("dst.dat", text);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
    std::string value;
  } cases[] = {
      {{"LastRecord=x"}, "QEXS0280", "x"},
      {{"LastRecord=0"}, "QEXS0280", "0"},
      {{"LastRecord=-3"}, "QEXS0280", "-3"},
      {{"LastRecord=2.5"}, "QEXS0280", "2.5"},
      {{"LastRecord= 4"}, "QEXS0280", " 4"},
      {{"FirstRecord=4", "LastRecord=3"}, "QEXS0280", "3 (FirstRecord is 4)"},
      {{"LastRecord=7"}, "QEXS0280", "7 (the work file holds 6 records)"},
      {{"FirstRecord=2", "LastRecord=99999999999"}, "QEXS0280", "99999999999 (the work file holds 6 records)"},
      {{"FirstRecord=8", "LastRecord=9"}, "QEXS0239", "8 (the work file holds 6 records)"},
      {{"FirstRecord=0", "LastRecord=3"}, "QEXS0239", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult r = Load(work, Join(c.arguments, {"RejectFileName=" + dir_.File("dst.rej")}));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(Steps(r), (Numbers{c.message, "QEXS0001"})) << r.err;
    EXPECT_NE(r.err.find("as follows:" + c.value + "***"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(work), text);
    EXPECT_EQ(Table(), Rows{});
  }
  // The range that is the whole file passes.
  EXPECT_EQ(Load(work, {"FirstRecord=1", "LastRecord=6"}).exitStatus, 0);
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("6"));

  // Under Transfer the range applies to the load.
  db().Execute({"DROP TABLE IF EXISTS src", "CREATE TABLE src (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) "
                                            "NOT NULL, amount numeric(8,2))"});
  for (int i = 1; i <= 5; ++i) db().Execute({"INSERT INTO src VALUES (" + std::to_string(200 + i) + ", 'n', 1)"});
  const auto transfer = [&](const std::vector<std::string>& range) {
    db().Execute({"DELETE FROM dw_audit_table", "DELETE FROM dst"});
    return RunMover(Join(Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
                              {"WorkFileName=" + dir_.File("src.dat"), "Audit=Yes"}),
                         range));
  };
  const ProgramResult loaded = transfer({"FirstRecord=2", "LastRecord=4"});
  EXPECT_EQ(loaded.exitStatus, 0) << loaded.err;
  EXPECT_EQ(AuditCounts(), (std::vector<std::string>{"5", "5", "3", "3", "0", "0"}));
  const std::vector<std::string> unloaded = SplitLines(ReadFile(dir_.File("src.dat")));
  ASSERT_EQ(unloaded.size(), 6u);
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("3"));
  for (std::size_t line = 2; line <= 4; ++line) {
    const std::string key = unloaded[line].substr(2, 3);
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst WHERE pk_id = " + key), Value("1")) << key;
  }
  const ProgramResult beyond = transfer({"FirstRecord=2", "LastRecord=6"});
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(Steps(beyond), (Numbers{"QEXS0280", "QEXS0001", "QEXI0003"})) << beyond.err;
  EXPECT_NE(beyond.err.find("as follows:6 (the work file holds 5 records)***"), std::string::npos) << beyond.err;
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
}

QEX_ON_EVERY_DATABASE(MoverRanges);

}  // namespace
}  // namespace qex::test
