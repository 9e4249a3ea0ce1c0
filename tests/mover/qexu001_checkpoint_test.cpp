// QEXU001 with CheckpointTable: every commit of the load rewrites its
// checkpoint in the same transaction, so that a load killed at any moment
// and taken up with FirstRecord=Resume ends as one uninterrupted load: the
// same rows, the same reject file, the same counts, no record lost or twice.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

extern char** environ;

namespace qex::test {
namespace {

constexpr int kRecords = 60;

std::string CheckpointTableSql(TestDatabase::Kind kind) {
  const char* folder = kind == TestDatabase::kSqlite ? "sqlite" : kind == TestDatabase::kPostgres ? "postgresql"
                                                                                                 : "mariadb";
  std::string text = ReadFile(std::string(QEX_SCRIPTS_DIR) + "/../share/sql/" + folder + "/checkpoint_table.sql");
  const std::size_t end = text.rfind(';');
  return end == std::string::npos ? text : text.substr(0, end);
}

// Records 1 to kRecords; with 'bad', every seventh fails by its own fault
// (a negative amount).
std::string WorkFile(bool bad) {
  std::string text = kDstHeader;
  for (int i = 1; i <= kRecords; ++i) {
    const std::string amount = bad && i % 7 == 0 ? "-1" : std::to_string(i);
    text += "3~" + std::to_string(i) + "~0~n" + std::to_string(i) + "~0~" + amount + "~0~\n";
  }
  return text;
}

// Runs the program, its output going nowhere; with a 'kill', kills it
// (SIGKILL) that many microseconds after its start. Gives the microseconds
// it ran (the 1 ms polls of its end included).
long RunKilledAfter(const std::vector<std::string>& arguments, long kill = -1) {
  std::vector<std::string> command = {ProgramPath("QEXU001")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "could not start QEXU001";
    return 0;
  }
  if (kill >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(kill));
    ::kill(pid, SIGKILL);
  }
  // A run that does not end is killed too, and fails the test.
  int status = 0;
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 120000) {
      ADD_FAILURE() << "QEXU001 ran for more than two minutes";
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

class MoverCheckpoint : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute({CheckpointTableSql(GetParam()), kCreateDst});
  }
  // The output table as a load finds it: with 'existing', every third key
  // is there already; no checkpoint, no reject file, no audit rows. Rows
  // are deleted, not the table dropped: a server's DDL is slow under load.
  void Reset(bool existing) const {
    std::vector<std::string> statements = {"DELETE FROM dst", "DELETE FROM qex_checkpoint",
                                           "DELETE FROM dw_audit_table"};
    if (existing) {
      std::string insert = "INSERT INTO dst VALUES ";
      for (int i = 3; i <= kRecords; i += 3) insert += (i == 3 ? "(" : ", (") + std::to_string(i) + ", 'old', 0)";
      statements.push_back(insert);
    }
    db().Execute(statements);
    std::remove(rejects_.c_str());
  }
  std::vector<std::string> Arguments(const std::string& policy, bool grouped, bool withRejects,
                                     const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments =
        Join(TableArguments(db(), "Out", "dst"), {"WorkFileName=" + work_, "DataMovementOption=Load",
                                                  "InsertUpdateOption=" + policy, "CheckpointTable=qex_checkpoint"});
    if (grouped) arguments.push_back("CommitInterval=4");
    if (withRejects) arguments = Join(arguments, {"RejectFileName=" + rejects_, "MaxErrors=1000"});
    return Join(arguments, extra);
  }
  struct Outcome {
    int exitStatus = -1;
    Rows table;
    std::string rejects;
    Rows audit;
  };
  Outcome Observe(const ProgramResult& r) const {
    return {r.exitStatus, db().Query("SELECT pk_id, name, amount FROM dst ORDER BY pk_id"),
            ::access(rejects_.c_str(), F_OK) == 0 ? ReadFile(rejects_) : std::string("(none)"),
            db().Query("SELECT field_name, total_rows FROM dw_audit_table ORDER BY field_name")};
  }
  // The checkpoint's last record, -1 when there is none, kRecords + 1 once done.
  long long CheckpointReached() const {
    const Rows rows = db().Query("SELECT last_record, load_done FROM qex_checkpoint");
    if (rows.empty()) return -1;
    return *rows[0][1] == "1" ? kRecords + 1 : std::stoll(*rows[0][0]);
  }

  TempDir dir_;
  const std::string work_ = dir_.File("dst.dat");
  const std::string rejects_ = dir_.File("dst.rej");
};

// A load killed at random moments (grouped and one statement per commit,
// under every policy, with and without a reject file), then resumed until
// it ends: the table, the reject file, the audit counts and the exit status
// are those of one uninterrupted load. A kill before the checkpoint was
// begun leaves nothing loaded: the resume is refused and the load runs anew.
TEST_P(MoverCheckpoint, LoadKilledAtRandomMomentsAndResumedEndsAsOneUninterruptedLoad) {
  struct Shape {
    std::string policy;
    bool grouped;
    bool rejects;
  };
  std::vector<Shape> shapes;
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    for (const bool grouped : {false, true}) {
      for (const bool withRejects : {false, true}) shapes.push_back({policy, grouped, withRejects});
    }
  }
  // A load without a reject file meets no bad record and, under
  // InsertOnly, no existing key: it runs to its end.
  const auto existing = [](const Shape& s) { return s.rejects || s.policy != "InsertOnly"; };
  std::vector<Outcome> expected;
  struct Window {  // microseconds from a run's start
    long begins = 0;
    long ends = 0;
  };
  std::vector<Window> windows;
  for (const Shape& s : shapes) {
    WriteFile(work_, WorkFile(s.rejects));
    Reset(existing(s));
    const ProgramResult r = RunMover(Arguments(s.policy, s.grouped, s.rejects, {"Audit=Yes"}));
    ASSERT_EQ(r.exitStatus, s.rejects ? 1 : 0) << s.policy << "\n" << r.err;
    expected.push_back(Observe(r));
    ASSERT_EQ(CheckpointReached(), kRecords + 1) << s.policy;
    // How long the run takes, as the killed runs go (without their counts'
    // rows), and how long it takes to reach its first record.
    Reset(existing(s));
    Window window;
    window.ends = RunKilledAfter(Arguments(s.policy, s.grouped, s.rejects));
    WriteFile(work_, kDstHeader);
    Reset(existing(s));
    window.begins = RunKilledAfter(Arguments(s.policy, s.grouped, s.rejects)) * 4 / 5;
    windows.push_back(window);
  }

  const char* given = std::getenv("QEX_RANDOM_SEED");
  const std::uint64_t seed = given != nullptr ? std::strtoull(given, nullptr, 10)
                                              : static_cast<std::uint64_t>(std::random_device{}());
  SCOPED_TRACE("QEX_RANDOM_SEED=" + std::to_string(seed));
  RandomDraws draws(seed);
  int midLoad = 0;
  for (int kill = 0; kill < 100; ++kill) {
    const std::size_t which = static_cast<std::size_t>(kill) % shapes.size();
    const Shape& s = shapes[which];
    WriteFile(work_, WorkFile(s.rejects));
    Reset(existing(s));
    // Most kills come while records are loaded, the others at any moment
    // of the run (its checkpoint begun, marked done, the counts written).
    const Window& w = windows[which];
    const auto moment = [&] {
      return draws.Chance(80) ? draws.Number(static_cast<int>(w.begins), static_cast<int>(w.ends))
                              : draws.Number(0, static_cast<int>(w.ends));
    };
    const long micros = moment();
    SCOPED_TRACE(s.policy + (s.grouped ? " grouped" : "") + (s.rejects ? " with rejects" : "") + ", killed after " +
                 std::to_string(micros) + " us");
    RunKilledAfter(Arguments(s.policy, s.grouped, s.rejects), micros);
    const long long reached = CheckpointReached();
    if (reached > 0 && reached <= kRecords) ++midLoad;
    // Killed again while resuming, one time in four.
    if (reached >= 0 && draws.Chance(25)) {
      RunKilledAfter(Arguments(s.policy, s.grouped, s.rejects, {"FirstRecord=Resume"}), moment());
    }
    // A killed run that ended before its kill wrote the counts: the resume's are compared.
    db().Execute({"DELETE FROM dw_audit_table"});
    ProgramResult r = RunMover(Arguments(s.policy, s.grouped, s.rejects, {"Audit=Yes", "FirstRecord=Resume"}));
    if (reached < 0 && MessageNumbers(r.err).size() > 2 && MessageNumbers(r.err)[2] == "QEXS0347") {
      db().Execute({"DELETE FROM dw_audit_table"});
      r = RunMover(Arguments(s.policy, s.grouped, s.rejects, {"Audit=Yes"}));
    }
    const Outcome got = Observe(r);
    const Outcome& want = expected[which];
    EXPECT_EQ(got.exitStatus, want.exitStatus) << r.err;
    EXPECT_EQ(got.table, want.table);
    EXPECT_EQ(got.rejects, want.rejects);
    EXPECT_EQ(got.audit, want.audit) << r.err;
    if (HasFailure()) break;
  }
  // The kills are no test where none of them stopped a load midway.
  EXPECT_GE(midLoad, 10);
}

// A resume goes on only from the checkpoint of this very work file and
// table: without CheckpointTable, in a transfer, without a checkpoint, or
// after the work file changed, it is refused before anything is loaded.
// After a load that ended well it loads nothing, says so and reports the
// load's counts; after a load that stopped (a clash under InsertOnly), it
// takes it up at the failed record once that is mended.
TEST_P(MoverCheckpoint, ResumeGoesOnOnlyFromTheCheckpointOfThisWorkFileAndTable) {
  WriteFile(work_, WorkFile(false));
  Reset(true);
  const auto resume = [&](const std::vector<std::string>& extra) {
    db().Execute({"DELETE FROM dw_audit_table"});
    return RunMover(Arguments("InsertOnly", false, false, Join({"Audit=Yes", "FirstRecord=Resume"}, extra)));
  };
  const auto table = [&] { return db().Query("SELECT pk_id, name FROM dst ORDER BY pk_id"); };

  // Record 3 clashes: the load stops after records 1 and 2.
  ProgramResult r = RunMover(Arguments("InsertOnly", false, false, {"Audit=Yes"}));
  ASSERT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(RestartText(r).find("or rerun with FirstRecord=Resume"), std::string::npos) << r.err;
  EXPECT_EQ(db().Query("SELECT last_record, records_read, records_inserted, load_done FROM qex_checkpoint"),
            (Rows{{"2", "2", "2", "0"}}));
  const Rows stopped = table();
  std::string other = kCreateDst;
  other.replace(other.find(" dst "), 5, " dst_other ");
  db().Execute({"DROP TABLE IF EXISTS dst_other", other});

  struct Refusal {
    std::vector<std::string> arguments;  // beside FirstRecord=Resume
    Numbers steps;
  };
  const std::vector<Refusal> refusals = {
      {{"CheckpointTable=Not Set"}, {"QEXS0345", "QEXS0001"}},
      {{"DataMovementOption=Transfer", "InTableName=dst"}, {"QEXS0346", "QEXS0001"}},
      {{"OutTableName=dst_other"}, {"QEXS0347", "QEXS0001", "QEXI0003"}},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.arguments[0]);
    r = resume(refusal.arguments);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Steps(r), refusal.steps) << r.err;
    EXPECT_EQ(table(), stopped);
  }

  // Mended (the clashing rows gone), the load goes on at record 3.
  db().Execute({"DELETE FROM dst WHERE name = 'old'"});
  r = resume({});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Steps(r), (Numbers{"QEXI0351", "QEXI0003"})) << r.err;
  EXPECT_NE(r.err.find("follows:2 (2, 2, 0, 0, 0)***"), std::string::npos) << r.err;
  const Rows loaded = table();
  EXPECT_EQ(loaded.size(), static_cast<std::size_t>(kRecords));
  const Rows counts = db().Query("SELECT total_rows FROM dw_audit_table ORDER BY field_name");
  EXPECT_EQ(counts, (Rows{{"0"}, {std::to_string(kRecords)}, {std::to_string(kRecords)}, {"0"}}));

  // Ended well: nothing left, the load's counts again.
  r = resume({});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Steps(r), (Numbers{"QEXI0352", "QEXI0003"})) << r.err;
  EXPECT_EQ(table(), loaded);
  EXPECT_EQ(db().Query("SELECT total_rows FROM dw_audit_table ORDER BY field_name"), counts);

  // A table whose changes no rollback undoes cannot share the checkpoint's
  // transaction: such a load is refused before its first record.
  if (GetParam() == TestDatabase::kMariaDb) {
    db().Execute({"DROP TABLE dst_other", other + " ENGINE=MyISAM"});
    r = RunMover(Arguments("InsertOnly", false, false, {"OutTableName=dst_other"}));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Steps(r), (Numbers{"QEXS0354", "QEXS0001", "QEXI0003"})) << r.err;
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM dst_other"), "0");
  }

  // The work file written again under its name is another file.
  WriteFile(work_, WorkFile(false) + "3~999~0~n999~0~1~0~\n");
  r = resume({});
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(Steps(r), (Numbers{"QEXS0348", "QEXS0001", "QEXI0003"})) << r.err;
  EXPECT_NE(r.err.find("size"), std::string::npos) << r.err;
  EXPECT_EQ(table(), loaded);
}

QEX_ON_EVERY_DATABASE(MoverCheckpoint);

}  // namespace
}  // namespace qex::test
