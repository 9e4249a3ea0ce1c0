// QEXU001 under the faults a nightly run meets: the server going down in the
// middle of a load, an unload or a transfer, and work files that cannot be
// read, are no work files at all, were cut short or belong to another table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/dbms/dbms.h"
#include "mover/target/target_database.h"
#include "tests/mover/mover_test_support.h"
#include "tests/support/silent_proxy.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

constexpr int kWorkFileRows = 50000;
const std::string kHeader = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";

std::size_t Count(const Numbers& numbers, const std::string& number) {
  std::size_t count = 0;
  for (const std::string& n : numbers) count += n == number ? 1 : 0;
  return count;
}

std::string Record(int n) { return "2~" + std::to_string(n) + "~0~row " + std::to_string(n) + "~0~\n"; }

std::string WorkFile(int rows) {
  std::string text = kHeader;
  for (int n = 1; n <= rows; ++n) text += Record(n);
  return text;
}

long long SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
}

// Waits until the table holds at least 'rows' rows (the load is under way).
bool WaitForRows(const std::string& connectionString, const std::string& table, int rows) {
  for (int i = 0; i < 600; ++i) {
    const Value count = Scalar(connectionString, "SELECT count(*) FROM " + table);
    if (count && std::stoll(*count) >= rows) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The rows of the work file that are missing, doubled or different in the table.
std::string Differences(const PrivateServer& server, int rows) {
  const std::string n = std::to_string(rows);
  const std::string missing =
      server.kind() == TestDatabase::kMariaDb
          ? "SELECT count(*) FROM seq_1_to_" + n +
                " g LEFT JOIN dst ON dst.pk_id = g.seq WHERE NOT (dst.name <=> concat('row ', g.seq))"
          : "SELECT count(*) FROM generate_series(1, " + n +
                ") g LEFT JOIN dst ON dst.pk_id = g WHERE dst.name IS DISTINCT FROM 'row ' || g";
  return *Scalar(server.connectionString(), "SELECT (" + missing + ") + (SELECT count(*) - count(DISTINCT pk_id) FROM dst) + "
                                            "(SELECT count(*) FROM dst WHERE pk_id NOT BETWEEN 1 AND " + n + ")");
}

// The server stops (immediate shutdown) in the middle of a load: the insert
// it cut off is reported with the driver's diagnostics, the rows inserted
// before it stay (each insert commits on its own), and the run ends with
// status 1. The audit rows would go to the stopped server: they are lost,
// and each count is reported in the message log instead.
// Once the server is back, the same load run again with InsertThenUpdate or
// UpdateThenInsert completes it: every row once, none lost.
// The log tables, the table dst and a work file of kWorkFileRows records
// for it on the server; returns the work file's path.
std::string PrepareLoad(const std::string& connection, const TempDir& dir) {
  CreateLogTables(connection);
  Execute(connection, {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"});
  const std::string work = dir.File("dst.dat");
  WriteFile(work, WorkFile(kWorkFileRows));
  return work;
}

// The work file into dst under a policy, with the further arguments given.
ProgramResult LoadDst(const PrivateServer& server, const std::string& work, const std::string& policy,
                      const std::vector<std::string>& further) {
  std::vector<std::string> arguments = {"DBConnectionOutParameter=" + server.connectionString(), "OutTableName=dst",
                                        "WorkFileName=" + work, "DataMovementOption=Load",
                                        "InsertUpdateOption=" + policy};
  for (const std::string& naming : server.NamingArguments("Out")) arguments.push_back(naming);
  return RunProgram("QEXU001", Join(arguments, further), "", {}, 300);
}

// The SQLSTATEs of a session the server cut off: PostgreSQL's "terminated
// by the administrator" or a lost connection.
bool ConnectionLost(const std::string& err) {
  return err.find("SQLState=57P01") != std::string::npos || err.find("SQLState=08S01") != std::string::npos;
}

// A server of the test's own of each kind that can be stopped.
class MoverServerLoss : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(MoverServerLoss, ALoadCutOffByTheServerIsReportedAndARerunCompletesIt) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  const std::string dst = server.QualifiedName("dst");
  TempDir dir;
  const std::string work = PrepareLoad(connection, dir);
  const auto load = [&](const std::string& policy) { return LoadDst(server, work, policy, {"Audit=Yes"}); };

  for (const std::string policy : {"InsertThenUpdate", "UpdateThenInsert"}) {
    Execute(connection, {"DELETE FROM dst", "DELETE FROM dw_audit_table"});
    const auto started = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] { return load("InsertOnly"); });
    ASSERT_TRUE(WaitForRows(connection, "dst", 500)) << policy;
    ASSERT_TRUE(server.StopImmediately());
    const ProgramResult cut = run.get();
    EXPECT_LT(SecondsSince(started), 60) << "the run did not end when the server went";

    EXPECT_EQ(cut.exitStatus, 1) << cut.err;
    const Numbers numbers = MessageNumbers(cut.err);
    EXPECT_EQ(Count(numbers, "QEXS0114"), 1U) << cut.err;
    // After the failure, with the diagnostics of each report folded: the
    // four lost audit rows, each after the reason, then the closing message.
    Numbers folded;
    for (const std::string& number : numbers) {
      if (number != "QEXS9001" || folded.empty() || folded.back() != "QEXS9001") folded.push_back(number);
    }
    ASSERT_GE(folded.size(), 13U) << cut.err;
    EXPECT_EQ(Numbers(folded.end() - 13, folded.end()),
              (Numbers{"QEXS9001", "QEXS0114", "QEXS0001", "QEXI0235", "QEXS9001", "QEXS0203", "QEXS9001", "QEXS0203",
                       "QEXS9001", "QEXS0203", "QEXS9001", "QEXS0203", "QEXI0003"}))
        << cut.err;
    // The four counts with their field names, as the audit rows would have held them.
    const std::string lostText = "Error Message=Could not write an audit row; its count is reported here instead. Value: ";
    std::vector<std::string> fields, values;
    for (const std::string& line : SplitLines(cut.err)) {
      const std::size_t at = line.find(lostText);
      if (at == std::string::npos) continue;
      const std::size_t field = line.find("; Field name: ", at);
      ASSERT_NE(field, std::string::npos) << line;
      values.push_back(line.substr(at + lostText.size(), field - at - lostText.size()));
      fields.push_back(line.substr(field + 14));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"Num Recs Read from WorkFile:" + work + "***",
                                                "Num Recs Inserted to OutTable:" + dst + "***",
                                                "Num Recs Updated in OutTable:" + dst + "***",
                                                "Num Recs Deleted from OutTable:" + dst + "***"}))
        << cut.err;
    ASSERT_EQ(values.size(), 4U);

    EXPECT_TRUE(ConnectionLost(cut.err)) << cut.err;
    EXPECT_NE(cut.err.find("as follows:" + dst + "***"), std::string::npos) << cut.err;

    ASSERT_TRUE(server.Restart());
    const long long committed = std::stoll(*Scalar(connection, "SELECT count(*) FROM dst"));
    EXPECT_GE(committed, 500) << "rows committed before the stop are gone";
    // Inserted as counted (the insert cut off may have committed unseen).
    EXPECT_LE(committed - std::stoll(values[1]), 1) << values[1];
    EXPECT_GE(committed - std::stoll(values[1]), 0) << values[1];
    EXPECT_EQ(values[2], "0");
    EXPECT_EQ(values[3], "0");
    EXPECT_LT(committed, kWorkFileRows) << "the server stopped too late to cut the load";
    EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM dw_audit_table"), Value("0"));

    const ProgramResult rerun = load(policy);
    EXPECT_EQ(rerun.exitStatus, 0) << policy << "\n" << rerun.err.substr(0, 3000);
    EXPECT_EQ(Differences(server, kWorkFileRows), "0") << policy;
    // The counts: every record read; the ones loaded before the stop updated.
    const Rows audit = Query(connection, "SELECT total_rows FROM dw_audit_table");
    const Rows expected = {{std::to_string(kWorkFileRows)},
                           {std::to_string(kWorkFileRows - committed)},
                           {std::to_string(committed)},
                           {"0"}};
    EXPECT_EQ(audit, expected) << policy;
  }
}

// The same with CommitInterval: what stays are whole groups (where the
// database's loads are grouped), and a rerun that meets them (as multi-row
// updates) completes the load.
TEST_P(MoverServerLoss, AGroupedLoadCutOffKeepsWholeGroupsAndARerunCompletesIt) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  TempDir dir;
  const std::string work = PrepareLoad(connection, dir);
  const auto load = [&](const std::string& policy) { return LoadDst(server, work, policy, {"CommitInterval=100"}); };
  auto run = std::async(std::launch::async, [&] { return load("InsertOnly"); });
  ASSERT_TRUE(WaitForRows(connection, "dst", 500));
  ASSERT_TRUE(server.StopImmediately());
  const ProgramResult cut = run.get();
  EXPECT_EQ(cut.exitStatus, 1) << cut.err;
  EXPECT_EQ(Count(MessageNumbers(cut.err), "QEXS9001"), 1U) << cut.err;
  EXPECT_EQ(MessageNumbers(cut.err).back(), "QEXI0003") << cut.err;

  ASSERT_TRUE(server.Restart());
  const long long committed = std::stoll(*Scalar(connection, "SELECT count(*) FROM dst"));
  if (TargetDatabaseOf(DbmsNamed(KindName(GetParam()))).groupsLoads()) {
    EXPECT_EQ(committed % 100, 0) << "a group was kept in part";
  }
  EXPECT_LT(committed, kWorkFileRows) << "the server stopped too late to cut the load";
  const ProgramResult rerun = load("InsertThenUpdate");
  EXPECT_EQ(rerun.exitStatus, 0) << rerun.err.substr(0, 3000);
  EXPECT_EQ(Differences(server, kWorkFileRows), "0");
}

// The number after 'key' in the text, from 'from' on; -1 when there is none.
long long NumberAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(at + key.size()));
}

bool RowThere(const std::string& connection, long long key) {
  return *Scalar(connection, "SELECT count(*) FROM dst WHERE pk_id = " + std::to_string(key)) == "1";
}

// The FirstRecord a restart message gives: where the connection went before
// the answer came, the one that the row it names (there or not) selects.
long long FirstRecordToRerun(const std::string& restart, const std::string& connection) {
  const long long k = NumberAfter(restart, "rerun with FirstRecord=");
  const std::string otherwise = ", else with FirstRecord=";
  if (restart.find(otherwise) == std::string::npos) return k;
  const long long asked = restart.find("if the row of record ") != std::string::npos
                              ? NumberAfter(restart, "if the row of record ")
                              : k;  // the record's own key is its number in this work file
  return RowThere(connection, asked) ? NumberAfter(restart, otherwise) : k;
}

// The server stops in the middle of an InsertOnly load, one statement per
// commit and in groups: the restart message states what is committed
// (exactly records 1 to K-1 are in the table), and a rerun with the
// FirstRecord it gives ends as one uninterrupted load would, without a
// clash, every record once.
TEST_P(MoverServerLoss, ARerunFromTheRestartMessageEndsAsOneUninterruptedLoad) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  TempDir dir;
  std::string work = PrepareLoad(connection, dir);
  for (const std::string interval : {"1", "100"}) {
    SCOPED_TRACE("CommitInterval=" + interval);
    // Groups load the file in well under a second: a longer one, so that
    // the server stops while the load is under way however busy the machine.
    const int rows = interval == "1" ? kWorkFileRows : 10 * kWorkFileRows;
    if (rows != kWorkFileRows) {
      work = dir.File("dst_grouped.dat");
      WriteFile(work, WorkFile(rows));
    }
    Execute(connection, {"DELETE FROM dst"});
    auto run = std::async(std::launch::async,
                          [&] { return LoadDst(server, work, "InsertOnly", {"CommitInterval=" + interval}); });
    ASSERT_TRUE(WaitForRows(connection, "dst", 500));
    ASSERT_TRUE(server.StopImmediately());
    const ProgramResult cut = run.get();
    ASSERT_TRUE(server.Restart());
    EXPECT_EQ(cut.exitStatus, 1) << cut.err;
    const std::string mark = "how to go on are as follows:";
    const std::size_t at = cut.err.find(mark);
    ASSERT_NE(at, std::string::npos) << cut.err;
    const std::string restart = cut.err.substr(at + mark.size(), cut.err.find("***", at) - at - mark.size());
    const long long first = FirstRecordToRerun(restart, connection);
    ASSERT_GT(first, 1) << restart;
    EXPECT_LT(first, rows) << "the server stopped too late to cut the load";
    EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM dst"), Value(std::to_string(first - 1))) << restart;
    EXPECT_EQ(Scalar(connection, "SELECT max(pk_id) FROM dst"), Value(std::to_string(first - 1))) << restart;
    if (interval == "100" && TargetDatabaseOf(DbmsNamed(KindName(GetParam()))).groupsLoads()) {
      EXPECT_EQ((first - 1) % 100, 0) << restart;
    }

    const ProgramResult rerun = LoadDst(server, work, "InsertOnly",
                                        {"CommitInterval=" + interval, "FirstRecord=" + std::to_string(first)});
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err.substr(0, 3000);
    EXPECT_EQ(Differences(server, rows), "0");
  }
}

// The log tables, dst and a work file of kBulkRows records, enough that
// groups of 20,000 are still being loaded when the server stops.
constexpr int kBulkRows = 10 * kWorkFileRows;
std::string PrepareBulkLoad(const std::string& connection, const TempDir& dir) {
  PrepareLoad(connection, dir);
  const std::string work = dir.File("dst_bulk.dat");
  WriteFile(work, WorkFile(kBulkRows));
  return work;
}

// The server stops while groups of 20,000 records go through the database's
// own bulk load (COPY, LOAD DATA) on its session beside the load's ODBC
// connection. Nothing of the group being sent was committed: the restart
// message names one certain FirstRecord, the group's first, and does not go
// on through ODBC to leave a record in doubt. Only where the group's commit
// was under way is the group (never one record) in doubt. Either way the
// table holds exactly the records before the FirstRecord to rerun with.
TEST_P(MoverServerLoss, AServerStoppedDuringABulkGroupLeavesOneCertainRestartPoint) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  TempDir dir;
  const int rows = kBulkRows;
  const std::string work = PrepareBulkLoad(connection, dir);
  auto run = std::async(std::launch::async, [&] {
    return LoadDst(server, work, "InsertOnly", {"CommitInterval=20000", "DebugLevel=1"});
  });
  ASSERT_TRUE(WaitForRows(connection, "dst", 20000));
  ASSERT_TRUE(server.StopImmediately());
  const ProgramResult cut = run.get();
  ASSERT_TRUE(server.Restart());
  EXPECT_NE(cut.out.find(GetParam() == TestDatabase::kMariaDb ? "Load_Path=LOAD DATA" : "Load_Path=COPY"),
            std::string::npos)
      << cut.out;
  EXPECT_EQ(cut.exitStatus, 1) << cut.err;
  const std::string restart = RestartText(cut);
  const long long first = FirstRecordToRerun(restart, connection);
  EXPECT_EQ((first - 1) % 20000, 0) << restart;
  EXPECT_LT(first, rows) << "the server stopped too late to cut the load";
  EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM dst"), Value(std::to_string(first - 1))) << restart;
  const bool inDoubt = restart.find(", else") != std::string::npos;
  if (inDoubt) {
    EXPECT_NE(restart.find("were committed as one transaction"), std::string::npos) << restart;
  } else {
    EXPECT_EQ(Steps(cut), (Numbers{"QEXS0282", "QEXS0001", "QEXI0235", "QEXI0003"})) << cut.err;
    EXPECT_NE(restart.find("the load stopped before record " + std::to_string(first) + ";"), std::string::npos)
        << restart;
  }
}

// The server stops while a COPY group's commit is under way (held by a
// synchronous standby that never answers: the commit is written, its answer
// waits): the answer never comes, the group may be committed, and the
// restart message says which row tells; it does not go on through ODBC.
// Here the commit was done: the rerun after that row completes the load.
TEST(MoverCopyCommitLoss, AServerStoppedDuringACopyGroupsCommitLeavesTheGroupInDoubt) {
  PrivateServer server(TestDatabase::kPostgres);
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const std::string connection = server.connectionString();
  TempDir dir;
  const int rows = kBulkRows;
  const std::string work = PrepareBulkLoad(connection, dir);
  const auto load = [&](const std::vector<std::string>& further) {
    return LoadDst(server, work, "InsertOnly", Join({"CommitInterval=20000", "DebugLevel=1"}, further));
  };
  auto run = std::async(std::launch::async, [&] { return load({}); });
  ASSERT_TRUE(WaitForRows(connection, "dst", 20000));
  Execute(connection, {"ALTER SYSTEM SET synchronous_standby_names = 'nobody'", "SELECT pg_reload_conf()"});
  bool committing = false;
  for (int i = 0; i < 600 && !committing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    committing = Scalar(connection, "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'SyncRep'") == Value("1");
  }
  ASSERT_TRUE(committing);
  ASSERT_TRUE(server.StopImmediately());
  const ProgramResult cut = run.get();
  ASSERT_TRUE(server.Restart());
  Execute(connection, {"ALTER SYSTEM RESET synchronous_standby_names", "SELECT pg_reload_conf()"});
  EXPECT_NE(cut.out.find("Load_Path=COPY"), std::string::npos) << cut.out;
  EXPECT_EQ(cut.exitStatus, 1) << cut.err;
  EXPECT_EQ(Steps(cut), (Numbers{"QEXS0281", "QEXS0001", "QEXI0235", "QEXI0003"})) << cut.err;
  const std::string restart = RestartText(cut);
  const long long first = NumberAfter(restart, "rerun with FirstRecord=");
  const long long last = NumberAfter(restart, "if the row of record ");
  EXPECT_EQ((first - 1) % 20000, 0) << restart;
  EXPECT_EQ(last, first + 19999) << restart;
  EXPECT_EQ(restart, "records 1 to " + std::to_string(first - 1) +
                         " of the work file were committed by this run (or rejected); the connection was lost while "
                         "records " + std::to_string(first) + " to " + std::to_string(last) +
                         " were committed as one transaction, which the database may have done: rerun with "
                         "FirstRecord=" + std::to_string(first) + " if the row of record " + std::to_string(last) +
                         " is not in the output table, else with FirstRecord=" + std::to_string(last + 1))
      << cut.err;
  // The commit was written before its answer waited.
  EXPECT_TRUE(RowThere(connection, last)) << restart;
  EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM dst"), Value(std::to_string(last)));
  const ProgramResult rerun = load({"FirstRecord=" + std::to_string(FirstRecordToRerun(restart, connection))});
  EXPECT_EQ(rerun.exitStatus, 0) << rerun.err.substr(0, 3000);
  EXPECT_EQ(Differences(server, rows), "0");
}

// The server stops while the rows of the input table are fetched (a view
// that sleeps per row, read through a cursor): the unload reports the
// failed fetch with the driver's diagnostics and ends with status 1; the
// audit rows reach the SQLite warehouse with the counts reached, and the
// work file of the earlier run stays as it was, with no new file left
// beside it. A transfer loads nothing. MariaDB's driver reads the whole
// result when the select is executed: there the select itself fails, and
// the counts reached are 0.
TEST_P(MoverServerLoss, AnUnloadCutOffByTheServerReportsTheCountsReached) {
  PrivateServer server(GetParam());
  QEX_REQUIRE_PRIVATE_SERVER(server);
  const bool mariaDb = GetParam() == TestDatabase::kMariaDb;
  const std::string source = server.connectionString() + (mariaDb ? "" : "UseDeclareFetch=1;");
  if (mariaDb) {
    Execute(server.connectionString(), {"CREATE VIEW slow AS SELECT seq AS pk_id, concat('row ', seq) AS name "
                                        "FROM seq_1_to_20000 WHERE SLEEP(0.002) = 0"});
  } else {
    Execute(server.connectionString(),
            {"CREATE FUNCTION slow_row(n integer) RETURNS integer LANGUAGE plpgsql AS "
             "'BEGIN PERFORM pg_sleep(0.002); RETURN n; END'",
             "CREATE VIEW slow AS SELECT slow_row(g) AS pk_id, 'row ' || g AS name FROM generate_series(1, 20000) g"});
  }
  TestDatabase warehouse(TestDatabase::kSqlite);
  warehouse.CreateLogTables();
  warehouse.Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"});

  for (const std::string movement : {"Unload", "Transfer"}) {
    SCOPED_TRACE(movement);
    if (movement == "Transfer") {
      ASSERT_TRUE(server.Restart());
    }
    warehouse.Execute({"DELETE FROM dw_audit_table"});
    const std::string work = warehouse.dir().File(movement + ".dat");
    const std::string earlier = WorkFile(3);
    WriteFile(work, earlier);
    std::vector<std::string> arguments = {"DBConnectionInParameter=" + source, "InTableName=slow",
                                          "DBConnectionOutParameter=" + warehouse.connectionString(),
                                          "TargetDatabase=MSACCESS", "OutTableName=dst", "WorkFileName=" + work,
                                          "DataMovementOption=" + movement, "Audit=Yes"};
    for (const std::string& naming : server.NamingArguments("In")) arguments.push_back(naming);
    const auto started = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] { return RunProgram("QEXU001", arguments, "", {}, 120); });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(server.StopImmediately());
    const ProgramResult r = run.get();
    EXPECT_LT(SecondsSince(started), 30) << "the run did not end when the server went";

    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const Numbers numbers = MessageNumbers(r.err);
    ASSERT_GE(numbers.size(), 6U) << r.err;
    EXPECT_EQ(Count(numbers, mariaDb ? "QEXS0005" : "QEXS0222"), 1U) << r.err;
    EXPECT_EQ(numbers[numbers.size() - 4], "QEXS9001") << r.err;
    EXPECT_EQ(numbers.back(), "QEXI0003") << r.err;

    const Rows audit = warehouse.Query("SELECT field_name, total_rows FROM dw_audit_table");
    ASSERT_EQ(audit.size(), movement == "Unload" ? 2U : 6U) << r.err;
    const std::string reached = *audit[0][1];
    if (mariaDb) {
      EXPECT_EQ(reached, "0");
    } else {
      EXPECT_GT(std::stoll(reached), 0);
      EXPECT_LT(std::stoll(reached), 20000);
    }
    EXPECT_EQ(*audit[1][1], reached);
    EXPECT_EQ(ReadFile(work), earlier);
    EXPECT_EQ(DirectoryEntries(warehouse.dir().path()),
              movement == "Unload" ? (std::vector<std::string>{"Unload.dat", "warehouse.db"})
                                   : (std::vector<std::string>{"Transfer.dat", "Unload.dat", "warehouse.db"}));
    for (std::size_t i = 2; i < audit.size(); ++i) EXPECT_EQ(*audit[i][1], "0") << *audit[i][0];
    EXPECT_EQ(warehouse.Scalar("SELECT count(*) FROM dst"), Value("0"));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, MoverServerLoss, ::testing::Values(TestDatabase::kPostgres, TestDatabase::kMariaDb),
                         KindParamName());

// The network to the server goes silent in the middle of a load (the
// proxy hears record 500 on its way and forwards nothing more): under
// QueryTimeout the run ends within the limit with the insert's failure and
// status 1, the rows committed before it stay; a grouped load too, where
// the group's COPY lost its session before the commit was sent and the
// load's connection does not answer either: nothing of the group was
// committed, and the restart point is certain.
TEST(MoverSilentNetwork, ALoadWhoseServerGoesSilentEndsWithinTheQueryTimeout) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"});
  const std::string trigger = "network goes silent";
  std::string text = kHeader;
  for (int n = 1; n <= 1000; ++n) text += n == 500 ? "2~500~0~" + trigger + "~0~\n" : Record(n);
  const std::string work = db.dir().File("dst.dat");
  WriteFile(work, text);
  const int serverPort = std::stoi(*Scalar(db.connectionString(), "SELECT current_setting('port')"));

  for (const std::string grouping : {"CommitInterval=1", "CommitInterval=100"}) {
    SCOPED_TRACE(grouping);
    db.Execute({"DELETE FROM dst"});
    SilentProxy proxy(serverPort, trigger);
    ASSERT_NE(proxy.port(), 0);
    const std::string connection = WithPort(db.connectionString(), proxy.port());
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r =
        RunProgram("QEXU001",
                   {"DBConnectionOutParameter=" + connection, "OutCatalogName=" + db.catalog(), "OutSchemaName=public",
                    "OutTableName=dst", "WorkFileName=" + work, "DataMovementOption=Load", "QueryTimeout=3", grouping},
                   "", {}, 60);
    EXPECT_LE(SecondsSince(started), 3 + 10) << r.err;

    EXPECT_TRUE(proxy.silent());
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const Numbers numbers = MessageNumbers(r.err);
    ASSERT_GE(numbers.size(), 6U) << r.err;
    const bool grouped = grouping != "CommitInterval=1";
    EXPECT_EQ(numbers[numbers.size() - 4], grouped ? "QEXS0282" : "QEXS0114") << r.err;
    EXPECT_EQ(numbers.back(), "QEXI0003") << r.err;
    EXPECT_NE(r.err.find("SQLState=HYT00"), std::string::npos) << r.err;
    const long long kept = std::stoll(*db.Scalar("SELECT count(*) FROM dst"));
    EXPECT_EQ(kept, grouped ? 400 : 499);
    const std::string k = std::to_string(kept + 1);
    if (grouped) {
      EXPECT_NE(r.err.find("as follows:records 1 to 400 of the work file were committed by this run (or rejected); "
                           "the load stopped before record 401; after mending the failure, rerun with "
                           "FirstRecord=401***"),
                std::string::npos)
          << r.err;
      continue;
    }
    // The answer never came: the record may have been committed, and the
    // restart message says how to tell.
    EXPECT_NE(r.err.find("as follows:records 1 to " + std::to_string(kept) +
                         " of the work file were committed by this run (or rejected); the connection was lost "
                         "while record " + k + " was loaded, and the database may have committed it: rerun with "
                         "FirstRecord=" + k + " if its row is not in the output table, else with FirstRecord=" +
                         std::to_string(kept + 2) + "***"),
              std::string::npos)
        << r.err;
  }
}

// A SQLite warehouse and an output table with a key and a column that
// must not be NULL, for the work-file faults of a load.
class MoverWorkFileFaults : public ::testing::Test {
 protected:
  MoverWorkFileFaults() : db_(TestDatabase::kSqlite) {
    db_.CreateLogTables();
    db_.Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), note varchar(30) NOT NULL)"});
  }

  ProgramResult Load(const std::string& workFile, const std::string& runAs = "") const {
    std::vector<std::string> arguments = Join(TableArguments(db_, "Out", "dst"),
                                              {"WorkFileName=" + workFile, "DataMovementOption=Load", "Audit=Yes"});
    if (runAs.empty()) return RunProgram("QEXU001", arguments, "", {}, 60);
    arguments.insert(arguments.begin(), {"-u", runAs, "--", ProgramPath("QEXU001")});
    return RunProgram("/usr/sbin/runuser", arguments, "", {}, 60);
  }

  std::string File(const std::string& name, const std::string& content) const {
    const std::string path = db_.dir().File(name);
    WriteFile(path, content);
    return path;
  }

  // The message numbers between the two opening and the closing message.
  static Numbers Failure(const ProgramResult& r) {
    Numbers numbers = MessageNumbers(r.err);
    if (numbers.size() < 3) return numbers;
    return Numbers(numbers.begin() + 2, numbers.end() - 1);
  }

  TestDatabase db_;
};

const std::string kDstHeader = "3~pk_id~1~4~10~0~0~name~0~12~30~0~1~note~0~12~30~0~0~\n";

// Files that are no work file of this table: each refused with its message
// and status 1, nothing loaded, or (a cut file) the rows before the cut
// loaded and the cut reported.
TEST_F(MoverWorkFileFaults, WorkFilesThatCannotBeLoadedAreReportedAndLoadNothingWrong) {
  std::string binary;
  for (int i = 0; i < 65536; ++i) binary.push_back(static_cast<char>((i * 37 + i / 7) % 256));
  std::string binaryAfterHeader = kDstHeader;
  for (int i = 0; i < 4096; ++i) binaryAfterHeader.push_back(static_cast<char>((i * 131 + 7) % 256));
  std::string nulLines;
  for (int i = 0; i < 50; ++i) nulLines += std::string(20, '\0') + "\n";
  struct Case {
    std::string name;
    std::string path;
    Numbers failure;
    std::string loaded;  // count of rows in dst after the run
    std::vector<std::string> audit;
  };
  const std::vector<Case> cases = {
      {"directory", db_.dir().path(), {"QEXS0016", "QEXS0001", "QEXI0235"}, "0", {"0", "0", "0", "0"}},
      // Reading the full-disk device gives NUL bytes without end: a line too long.
      {"/dev/full", "/dev/full", {"QEXS0017", "QEXS0001", "QEXI0235"}, "0", {"0", "0", "0", "0"}},
      // Its "header" names no column of the table.
      {"binary", File("binary.dat", binary), {"QEXS0226", "QEXS0001", "QEXI0235"}, "0", {"0", "0", "0", "0"}},
      // NUL lines read as a header of no columns: no column matches.
      {"NUL lines", File("nul.dat", nulLines), {"QEXS0226", "QEXS0001", "QEXI0235"}, "0", {"0", "0", "0", "0"}},
      // Its first "row" is no record of the header.
      {"binary rows", File("rows.dat", binaryAfterHeader), {"QEXS0229", "QEXS0018", "QEXS0001", "QEXI0235"}, "0",
       {"0", "0", "0", "0"}},
      {"cut in a row", File("cut.dat", kDstHeader + "3~1~0~a~0~x~0~\n3~2~0~b~0~x~0~\n3~3~0~c~0"),
       {"QEXS0225", "QEXS0001", "QEXI0235"}, "2", {"2", "2", "0", "0"}},
      {"cut in the header", File("cuthead.dat", kDstHeader.substr(0, 20)), {"QEXS0225", "QEXS0001", "QEXI0235"}, "0",
       {"0", "0", "0", "0"}},
      {"other names", File("other.dat", "2~id~1~4~10~0~0~label~0~12~30~0~1~\n2~1~0~a~0~\n"),
       {"QEXS0226", "QEXS0001", "QEXI0235"}, "0", {"0", "0", "0", "0"}},
      // A column the work file lacks is loaded as NULL: here the table refuses it.
      {"a NOT NULL column missing", File("missing.dat", kHeader + "2~1~0~a~0~\n"),
       {"QEXS9001", "QEXS0114", "QEXS0001", "QEXI0235"}, "0", {"1", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Execute({"DELETE FROM dst", "DELETE FROM dw_audit_table"});
    const ProgramResult r = Load(c.path);
    EXPECT_EQ(r.exitStatus, 1) << r.err.substr(0, 3000);
    EXPECT_EQ(Failure(r), c.failure) << r.err.substr(0, 3000);
    if (c.failure.front() != "QEXS9001") {
      // The name, and where the file could not be opened the system's reason.
      const std::string named = "Value of WorkFileName is as follows:" + c.path;
      EXPECT_TRUE(r.err.find(named + "***") != std::string::npos || r.err.find(named + " (") != std::string::npos)
          << r.err;
    }
    EXPECT_EQ(db_.Scalar("SELECT count(*) FROM dst"), Value(c.loaded));
    std::vector<std::string> audit;
    for (const Row& row : db_.Query("SELECT total_rows FROM dw_audit_table")) audit.push_back(*row[0]);
    EXPECT_EQ(audit, c.audit);
  }
  EXPECT_EQ(db_.Query("SELECT pk_id, name, note FROM dst"), Rows{});
}

// Headers that differ from the table but still name its columns load by
// name: columns the table lacks are ignored, a nullable column the work
// file lacks is NULL.
TEST_F(MoverWorkFileFaults, HeadersThatNameSomeColumnsLoadByName) {
  db_.Execute({"CREATE TABLE loose (pk_id integer PRIMARY KEY, name varchar(30), note varchar(30))"});
  const std::string work = File("loose.dat",
                                "3~NOTE~0~12~30~0~1~extra~0~12~30~0~1~PK_ID~1~4~10~0~0~\n"
                                "3~n1~0~e1~0~1~0~\n3~~1~e2~0~2~0~\n");
  const ProgramResult r = RunMover({"DBConnectionOutParameter=" + db_.connectionString(), "TargetDatabase=MSACCESS",
                                    "OutTableName=loose", "WorkFileName=" + work, "DataMovementOption=Load"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db_.Query("SELECT pk_id, name, note FROM loose ORDER BY pk_id"),
            (Rows{{"1", std::nullopt, "n1"}, {"2", std::nullopt, std::nullopt}}));
}

// The work file without read permission, for a user the permission binds
// (root reads every file).
TEST_F(MoverWorkFileFaults, AWorkFileWithoutReadPermissionCannotBeOpened) {
  const bool root = geteuid() == 0;
  if (root && access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "runs as root and runuser is missing";
  const std::string work = File("dst.dat", kDstHeader + "3~1~0~a~0~x~0~\n");
  ASSERT_EQ(chmod(work.c_str(), 0200), 0);
  // The non-root user must be able to use the warehouse itself.
  ASSERT_EQ(chmod(db_.dir().File("warehouse.db").c_str(), 0666), 0);
  ASSERT_EQ(chmod(db_.dir().path().c_str(), 0777), 0);
  if (root && RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/bin/true"}).exitStatus != 0) {
    GTEST_SKIP() << "cannot run a program as the user nobody";
  }

  const ProgramResult r = Load(work, root ? "nobody" : "");
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(Failure(r), (Numbers{"QEXS0016", "QEXS0001", "QEXI0235"})) << r.err;
  EXPECT_NE(r.err.find("Value of WorkFileName is as follows:" + work + " (Permission denied)***"), std::string::npos) << r.err;
  EXPECT_EQ(db_.Scalar("SELECT count(*) FROM dst"), Value("0"));
  EXPECT_EQ(db_.Scalar("SELECT count(*) FROM dw_audit_table"), Value("4"));
}

}  // namespace
}  // namespace qex::test
