// QEXU001 loads under the four policies: counters, table contents and
// messages after new and clashing keys, and the failures of the load step.
#include <gtest/gtest.h>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

const std::string kHeader = "3~pk_id~1~4~10~0~0~name~0~12~30~0~1~note~0~12~30~0~1~\n";

class MoverLoad : public WarehouseTest {
 protected:
  ProgramResult Load(const std::string& policy, const std::string& workFile,
                     std::vector<std::string> extra = {}) const {
    WriteFile(work_, workFile);
    std::vector<std::string> arguments = Join(TableArguments(db(), "Out", "dst"),
                                              {"WorkFileName=" + work_, "DataMovementOption=Load", "Audit=Yes",
                                               "InsertUpdateOption=" + policy});
    return RunMover(Join(arguments, extra));
  }
  // Read from WorkFile, inserted, updated, deleted, as the audit rows say.
  std::vector<std::string> Counters() const {
    std::vector<std::string> totals;
    for (const Row& row : db().Query("SELECT field_name, total_rows FROM dw_audit_table")) totals.push_back(*row[1]);
    return totals;
  }
  std::string Numbers(const ProgramResult& r) const {
    std::string joined;
    for (const std::string& number : MessageNumbers(r.err)) joined += number + " ";
    return joined;
  }

  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

TEST_P(MoverLoad, EachPolicyWithNewAndClashingKeys) {
  struct Case {
    const char* policy;
    int exitStatus;
    std::vector<std::string> counters;  // read, inserted, updated, deleted
    Rows contents;
    const char* failure;  // the message before QEXS0001, or empty
  };
  // Record 2 holds the key of the row already there; its note is NULL and
  // its name the empty string, which must arrive as such.
  const std::string records = "3~2~0~new2~0~n2~0~\n3~1~0~~0~~1~\n3~3~0~new3~0~~0~\n";
  const Rows before = {{"1", "old1", "o1"}};
  const std::vector<Case> cases = {
      {"InsertOnly", 1, {"2", "1", "0", "0"}, {{"1", "old1", "o1"}, {"2", "new2", "n2"}}, "QEXS0020"},
      {"InsertThenUpdate", 0, {"3", "2", "1", "0"},
       {{"1", "", std::nullopt}, {"2", "new2", "n2"}, {"3", "new3", ""}}, ""},
      {"InsertThenDeleteInsert", 0, {"3", "3", "0", "1"},
       {{"1", "", std::nullopt}, {"2", "new2", "n2"}, {"3", "new3", ""}}, ""},
      {"UpdateThenInsert", 0, {"3", "2", "1", "0"},
       {{"1", "", std::nullopt}, {"2", "new2", "n2"}, {"3", "new3", ""}}, ""},
  };
  for (const Case& c : cases) {
    db().Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table",
                  "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30))",
                  "INSERT INTO dst VALUES (1, 'old1', 'o1')"});
    const ProgramResult r = Load(c.policy, kHeader + records);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << c.policy << r.err;
    EXPECT_EQ(Counters(), c.counters) << c.policy;
    EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"), c.contents) << c.policy;
    if (*c.failure != '\0') {
      EXPECT_EQ(Numbers(r), "QEXI0001 QEXI0002 QEXS9001 " + std::string(c.failure) + " QEXS0001 QEXI0235 QEXI0003 ")
          << c.policy;
      EXPECT_NE(r.err.find("as follows:" + QualifiedName(db(), "dst") + "***"), std::string::npos);
      // Where to go on: record 1 is loaded, record 2 clashed.
      EXPECT_NE(r.err.find("how to go on are as follows:record 1 of the work file was committed by this run (or "
                           "rejected); record 2 failed; after mending it, rerun with FirstRecord=2***"),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(Numbers(r), "QEXI0001 QEXI0002 QEXI0003 ") << c.policy;
    }
  }
}

// A table whose columns are all keys: an update would have nothing to set.
// A clash means the row is there, which the update policies count as an
// update (a lookup of the row stands in for the update, so a clash on a
// unique index that is no row of these keys still fails as an update that
// finds no row does); InsertThenDeleteInsert deletes and inserts the row
// again as for any table. Grouped loads end exactly alike.
TEST_P(MoverLoad, ATableOfKeysOnlyLoadsUnderEveryPolicy) {
  struct Case {
    const char* policy;
    const char* index;  // a unique index beside the primary key, or empty
    int exitStatus;
    std::vector<std::string> counters;  // read, inserted, updated, deleted
    std::string numbers;
  };
  const std::string ok = "QEXI0001 QEXI0002 QEXI0003 ";
  const std::vector<Case> cases = {
      {"InsertOnly", "", 1, {"2", "1", "0", "0"}, "QEXI0001 QEXI0002 QEXS9001 QEXS0020 QEXS0001 QEXI0235 QEXI0003 "},
      {"InsertThenUpdate", "", 0, {"3", "2", "1", "0"}, ok},
      {"InsertThenDeleteInsert", "", 0, {"3", "3", "0", "1"}, ok},
      {"UpdateThenInsert", "", 0, {"3", "2", "1", "0"}, ok},
      // Key (1, 'z') clashes on the index over pk_a alone: no row has it.
      {"InsertThenUpdate", "pk_a", 1, {"3", "2", "0", "0"}, "QEXI0001 QEXI0002 QEXS0022 QEXS0001 QEXI0235 QEXI0003 "},
      {"UpdateThenInsert", "pk_a", 1, {"3", "2", "0", "0"},
       "QEXI0001 QEXI0002 QEXS9001 QEXS0028 QEXS0001 QEXI0235 QEXI0003 "},
  };
  const std::string header = "2~pk_a~1~4~10~0~0~pk_b~1~12~10~0~0~\n";
  for (const Case& c : cases) {
    const bool onIndex = *c.index != '\0';
    const std::string records = onIndex ? "2~2~0~y~0~\n2~3~0~w~0~\n2~1~0~z~0~\n" : "2~2~0~y~0~\n2~1~0~x~0~\n2~3~0~w~0~\n";
    for (const std::string interval : {"1", "2", "10"}) {
      SCOPED_TRACE(std::string(c.policy) + " " + c.index + " CommitInterval=" + interval);
      db().Execute({"DROP TABLE IF EXISTS keyonly", "DELETE FROM dw_audit_table",
                    "CREATE TABLE keyonly (pk_a integer NOT NULL, pk_b varchar(10) NOT NULL, PRIMARY KEY (pk_a, pk_b))",
                    "INSERT INTO keyonly VALUES (1, 'x')"});
      if (onIndex) db().Execute({"CREATE UNIQUE INDEX keyonly_a ON keyonly (pk_a)"});
      WriteFile(work_, header + records);
      const ProgramResult r = RunMover(Join(TableArguments(db(), "Out", "keyonly"),
                                            {"WorkFileName=" + work_, "DataMovementOption=Load", "Audit=Yes",
                                             "InsertUpdateOption=" + std::string(c.policy),
                                             "CommitInterval=" + interval}));
      EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
      EXPECT_EQ(Numbers(r), c.numbers) << r.err;
      EXPECT_EQ(Counters(), c.counters);
      const Rows expected = onIndex ? Rows{{"1", "x"}, {"2", "y"}, {"3", "w"}}
                                    : (c.exitStatus == 0 ? Rows{{"1", "x"}, {"2", "y"}, {"3", "w"}}
                                                         : Rows{{"1", "x"}, {"2", "y"}});
      EXPECT_EQ(db().Query("SELECT pk_a, pk_b FROM keyonly ORDER BY pk_a"), expected);
    }
  }
}

// An update to the values a row already holds found its row (MariaDB counts
// changed rows unless told to count matched ones), and an update that finds
// no row is told from one that found it, on every driver, with and without
// CommitInterval.
TEST_P(MoverLoad, UpdatesCountTheRowsTheyFindNotTheRowsTheyChange) {
  struct Case {
    const char* policy;
    const char* interval;
    int exitStatus;
    std::vector<std::string> counters;  // read, inserted, updated, deleted
    Rows contents;
    const char* numbers;
  };
  // Record 1 brings the values row 1 holds; record 7 a new key whose name
  // clashes with row 1 on the unique index over name.
  const std::string same = "3~1~0~old1~0~o1~0~\n3~2~0~new2~0~n2~0~\n";
  const std::string clash = "3~7~0~old1~0~x~0~\n";
  const Rows both = {{"1", "old1", "o1"}, {"2", "new2", "n2"}};
  const std::vector<Case> cases = {
      {"UpdateThenInsert", "", 0, {"2", "1", "1", "0"}, both, "QEXI0001 QEXI0002 QEXI0003 "},
      {"UpdateThenInsert", "2", 0, {"2", "1", "1", "0"}, both, "QEXI0001 QEXI0002 QEXI0003 "},
      {"UpdateThenInsert", "1000", 0, {"2", "1", "1", "0"}, both, "QEXI0001 QEXI0002 QEXI0003 "},
      {"InsertThenUpdate", "", 0, {"2", "1", "1", "0"}, both, "QEXI0001 QEXI0002 QEXI0003 "},
      {"InsertThenUpdate", "2", 0, {"2", "1", "1", "0"}, both, "QEXI0001 QEXI0002 QEXI0003 "},
  };
  const auto reset = [this] {
    db().Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table",
                  "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30))",
                  "CREATE UNIQUE INDEX dst_name ON dst (name)", "INSERT INTO dst VALUES (1, 'old1', 'o1')"});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " CommitInterval=" + c.interval);
    reset();
    std::vector<std::string> extra;
    if (*c.interval != '\0') extra.push_back(std::string("CommitInterval=") + c.interval);
    const ProgramResult r = Load(c.policy, kHeader + same, extra);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(Counters(), c.counters);
    EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"), c.contents);
    EXPECT_EQ(Numbers(r), c.numbers) << r.err;
  }
  // The insert of record 7 clashes on the name, and its update by key finds
  // no row: the record is not loaded, and the load says so and stops.
  for (const char* interval : {"", "2"}) {
    SCOPED_TRACE(std::string("CommitInterval=") + interval);
    reset();
    std::vector<std::string> extra;
    if (*interval != '\0') extra.push_back(std::string("CommitInterval=") + interval);
    const ProgramResult r = Load("InsertThenUpdate", kHeader + clash, extra);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Numbers(r), "QEXI0001 QEXI0002 QEXS0022 QEXS0001 QEXI0235 QEXI0003 ") << r.err;
    EXPECT_EQ(Counters(), (std::vector<std::string>{"1", "0", "0", "0"}));
    EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"), (Rows{{"1", "old1", "o1"}}));
  }
}

// Values travel as text: a value the database takes as text for its column
// loads as it does in a statement of its own, also where the driver would
// refuse it in the column's own type (MariaDB's negative or long TIME, its
// zero dates).
TEST_P(MoverLoad, ValuesTheDatabaseTakesAsTextLoadAsInAStatement) {
  struct Case {
    const char* type;
    const char* value;
  };
  std::vector<Case> cases = {{"date", "2003-05-31"}, {"time", "23:59:59"}, {"timestamp", "2003-05-31 10:20:30"},
                             {"numeric(12,2)", "-12.50"}, {"varchar(20)", "a\\b\\'c\\\\"}};
  if (GetParam() == TestDatabase::kMariaDb) {
    cases.insert(cases.end(), {{"time", "-00:00:01"},
                               {"time", "838:59:59"},
                               {"time(3)", "-12:00:00.250"},
                               {"date", "0000-00-00"},
                               {"datetime", "0000-00-00 00:00:00"},
                               {"datetime(6)", "2003-05-31 10:20:30.123456"},
                               {"year", "2024"},
                               {"enum('a','b')", "b"},
                               {"set('a','b','c')", "a,c"},
                               {"json", "{\"k\": [1, \"x\"]}"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    db().Execute({"DROP TABLE IF EXISTS dst",
                  std::string("CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, v ") + c.type + ")"});
    const ProgramResult r =
        Load("InsertOnly", "2~pk_id~1~4~10~0~0~v~0~12~40~0~1~\n2~1~0~" + std::string(c.value) + "~0~\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The same text in a statement of its own, bound as text.
    DBConnection connection;
    ASSERT_TRUE(connection.Connect(db().connectionString()));
    ASSERT_TRUE(connection.ExecuteDirect("INSERT INTO dst VALUES (2, ?)", {c.value}));
    const Rows rows = db().Query("SELECT v FROM dst ORDER BY pk_id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], rows[1]);
    // Backslashes are no escape of a bound value, whatever the server's mode.
    if (std::string(c.type).rfind("varchar", 0) == 0) {
      EXPECT_EQ(rows[0][0], Value(c.value));
    }
  }
}

TEST_P(MoverLoad, DeleteAndInsertAgainKeepTheRowWhenTheInsertFails) {
  // Record 1 clashes on its key and, once row 1 is deleted, on the unique
  // note of row 2: the delete must be undone.
  db().Execute({"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30) UNIQUE)",
                "INSERT INTO dst VALUES (1, 'old1', 'o1')", "INSERT INTO dst VALUES (2, 'old2', 'o2')"});
  const ProgramResult r = Load("InsertThenDeleteInsert", kHeader + "3~1~0~new1~0~o2~0~\n");
  EXPECT_EQ(r.exitStatus, 1);
  const std::vector<std::string> numbers = MessageNumbers(r.err);
  ASSERT_GE(numbers.size(), 3u);
  EXPECT_EQ(numbers[numbers.size() - 4], "QEXS0024") << r.err;
  EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"),
            (Rows{{"1", "old1", "o1"}, {"2", "old2", "o2"}}));
  EXPECT_EQ(Counters(), (std::vector<std::string>{"1", "0", "0", "0"}));
  // The connection is back in auto-commit: a later record still lands.
  db().Execute({"DELETE FROM dw_audit_table"});
  const ProgramResult next = Load("InsertThenDeleteInsert", kHeader + "3~1~0~new1~0~o9~0~\n3~5~0~x~0~y~0~\n");
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst ORDER BY pk_id"),
            (Rows{{"1", "new1", "o9"}, {"2", "old2", "o2"}, {"5", "x", "y"}}));
}

TEST_P(MoverLoad, FailuresOfTheSecondStatementAndOtherInsertFailures) {
  struct Case {
    const char* policy;
    std::string records;
    const char* failure;  // with the diagnostics of the failed statement before it
  };
  const std::vector<Case> cases = {
      // The clash is on the unique note, and no row has key 3: the update
      // changes nothing, which the data source reports without diagnostics.
      {"InsertThenUpdate", "3~3~0~x~0~o1~0~\n", "QEXS0022"},
      // No row has key 3, and the insert then clashes on the unique note.
      {"UpdateThenInsert", "3~3~0~x~0~o1~0~\n", "QEXS0028"},
      // A NULL into a NOT NULL column is no clash, whatever the driver's native code.
      {"InsertThenUpdate", "3~4~0~~1~n~0~\n", "QEXS0114"},
      {"InsertOnly", "3~5~0~~1~n~0~\n", "QEXS0114"},
      // The update itself fails (NOT NULL), which is not "no row".
      {"UpdateThenInsert", "3~1~0~~1~n~0~\n", "QEXS0029"},
  };
  for (const Case& c : cases) {
    db().Execute({"DROP TABLE IF EXISTS dst",
                  "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) NOT NULL, "
                  "note varchar(30) UNIQUE)",
                  "INSERT INTO dst VALUES (1, 'old1', 'o1')"});
    const ProgramResult r = Load(c.policy, kHeader + c.records);
    EXPECT_EQ(r.exitStatus, 1) << c.policy << " " << c.failure;
    const std::string diagnostics = std::string(c.failure) == "QEXS0022" ? "" : "QEXS9001 ";
    EXPECT_EQ(Numbers(r), "QEXI0001 QEXI0002 " + diagnostics + c.failure + " QEXS0001 QEXI0235 QEXI0003 ") << c.policy << r.err;
    EXPECT_EQ(db().Query("SELECT pk_id, name, note FROM dst"), (Rows{{"1", "old1", "o1"}})) << c.failure;
  }
}

TEST_P(MoverLoad, ColumnsMatchByNameAndFactTableKeysReachTheKeyColumns) {
  db().Execute({"CREATE TABLE dst (pk_date integer, pk_store integer, amount varchar(10), missing varchar(10))"});
  const std::string file = "4~DK_DATE~0~4~10~0~1~dk_store~0~4~10~0~1~AMOUNT~0~12~10~0~1~extra~0~12~5~0~1~\n"
                           "4~20030510~0~7~0~12.50~0~zz~0~\n";
  ProgramResult r = Load("InsertOnly", file);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db().Query("SELECT pk_date, pk_store, amount, missing FROM dst"),
            (Rows{{std::nullopt, std::nullopt, "12.50", std::nullopt}}));
  db().Execute({"DELETE FROM dst"});
  r = Load("InsertOnly", file, {"LoadFactTable=Yes"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db().Query("SELECT pk_date, pk_store, amount, missing FROM dst"),
            (Rows{{"20030510", "7", "12.50", std::nullopt}}));
}

TEST_P(MoverLoad, EmptyWorkFilesLoadNothingAndSucceed) {
  db().Execute({"CREATE TABLE dst (pk_id integer, name varchar(30), note varchar(30))"});
  // A file that ends inside a line is no empty file: see the fault tests.
  for (const std::string& file : {std::string(), kHeader}) {
    db().Execute({"DELETE FROM dw_audit_table"});
    const ProgramResult r = Load("InsertThenUpdate", file);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Counters(), (std::vector<std::string>{"0", "0", "0", "0"})) << file;
  }
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
}

TEST_P(MoverLoad, TracesNameTheStepsAndTheOutputTable) {
  db().Execute({"CREATE TABLE dst (pk_id integer, name varchar(30), note varchar(30))"});
  const ProgramResult r = Load("InsertOnly", kHeader + "3~1~0~a~0~b~0~\n", {"DebugLevel=1"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::vector<std::string> out = r.OutLines();
  ASSERT_GE(out.size(), 8u);
  out.erase(out.begin(), out.end() - 8);
  EXPECT_EQ(out, (std::vector<std::string>{"Begin QEXU001", "Begin f2000_load_table",
                                           "Out_Fully_Qualified_Table_Name=" + QualifiedName(db(), "dst"),
                                           "Load_Path=ODBC", "End f2000_load_table", "Begin f4000_eoj", "End f4000_eoj",
                                           "End QEXU001"}));
}

TEST_P(MoverLoad, SetupAndReadingFailuresAreReported) {
  db().Execute({"CREATE TABLE dst (pk_id integer, name varchar(30), note varchar(30))"});
  struct Case {
    std::string file;
    std::vector<std::string> arguments;
    std::string numbers;
  };
  const std::string qexs = "QEXI0001 QEXI0002 ";
  const std::vector<Case> cases = {
      {kHeader + "4~1~0~a~0~b~0~c~0~\n", {}, qexs + "QEXS0229 QEXS0018 QEXS0001 QEXI0235 QEXI0003 "},
      {kHeader + "3~1~0~a~0~b~0~\n3~" + std::string(100000, 'x') + "~0~b~0~c~0~\n", {},
       qexs + "QEXS0229 QEXS0018 QEXS0001 QEXI0235 QEXI0003 "},
      {"3~pk_id~1~4~10~0~0~\n", {}, qexs + "QEXS0017 QEXS0001 QEXI0235 QEXI0003 "},
      {kHeader, {"WorkFileName=" + dir_.File("none.dat")}, qexs + "QEXS0016 QEXS0001 QEXI0235 QEXI0003 "},
      {kHeader, {"OutTableName=nosuchtable"}, qexs + "QEXS9001 QEXS0011 QEXS0001 QEXI0235 QEXI0003 "},
      // The four audit rows cannot reach the same database: each count is
      // reported after the driver's reason.
      {kHeader, {"DBConnectionOutParameter=Driver=NoSuchDriver;"},
       qexs + "QEXS9001 QEXS0010 QEXS0001 QEXI0235 QEXS9001 QEXS0203 QEXS9001 QEXS0203 QEXS9001 QEXS0203 QEXS9001 QEXS0203 "
              "QEXI0003 "},
      // A value that no text form of the column's type reaches does not fit its buffer.
      {kHeader + "3~1~0~" + std::string(200, 'y') + "~0~b~0~\n", {}, qexs + "QEXS0019 QEXS0230 QEXS0001 QEXI0235 QEXI0003 "},
      {kHeader + "3~9~0~" + std::string(200, 'y') + "~0~b~0~\n", {"InsertUpdateOption=UpdateThenInsert"},
       qexs + "QEXS0026 QEXS0230 QEXS0001 QEXI0235 QEXI0003 "},
  };
  for (const Case& c : cases) {
    const ProgramResult r = Load("InsertOnly", c.file, c.arguments);
    EXPECT_EQ(r.exitStatus, 1) << c.numbers;
    std::string numbers = Numbers(r);
    // The connection failure may bring more than one diagnostic record.
    while (numbers.find("QEXS9001 QEXS9001") != std::string::npos) {
      numbers.erase(numbers.find("QEXS9001 QEXS9001"), 9);
    }
    EXPECT_EQ(numbers, c.numbers) << r.err.substr(0, 3000);
  }
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("1"));  // the first record of the first case
}

QEX_ON_EVERY_DATABASE(MoverLoad);

// The load's checks of the output table through psqlODBC's cursors
// (UseDeclareFetch, the program's default, or the user's own block size)
// read one row, not a block of the Fetch size: they pass for an empty and a
// full table and fail for a missing one exactly as without cursors.
TEST(MoverLoadPostgres, TheTableChecksThroughCursorsEndAsWithout) {
  QEX_REQUIRE_DATABASE(Kind::kPostgres);
  TestDatabase db(Kind::kPostgres);
  TempDir dir;
  const std::string work = dir.File("t.dat");
  std::string file = kHeader;
  for (int key = 1001; key <= 1020; ++key) file += "3~" + std::to_string(key) + "~0~n~0~t~0~\n";
  WriteFile(work, file);
  const auto load = [&](const std::string& table, const std::string& options, const std::string& interval) {
    return RunMover(Join(TableArguments(db, "Out", table),
                         {"DBConnectionOutParameter=" + db.connectionString() + options, "WorkFileName=" + work,
                          "DataMovementOption=Load", "InsertUpdateOption=InsertThenUpdate",
                          "CommitInterval=" + interval}));
  };
  const ProgramResult missingBefore = load("nosuchtable", "UseDeclareFetch=0;", "1");
  EXPECT_EQ(missingBefore.exitStatus, 1);
  EXPECT_NE(missingBefore.err.find("Number=QEXS0011;"), std::string::npos) << missingBefore.err;
  for (const auto& [interval, cursors] : std::vector<std::pair<std::string, std::string>>{
           {"1", "UseDeclareFetch=1;Fetch=5;"}, {"10", "UseDeclareFetch=1;Fetch=5;"}, {"1", ""}, {"10", ""}}) {
    SCOPED_TRACE("CommitInterval=" + interval + " " + cursors);
    const ProgramResult missing = load("nosuchtable", cursors, "1");
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(MessageNumbers(missing.err), MessageNumbers(missingBefore.err));
    EXPECT_EQ(missing.err.substr(missing.err.find("Number=QEXS9001;")),
              missingBefore.err.substr(missingBefore.err.find("Number=QEXS9001;")));
    db.Execute({"DROP TABLE IF EXISTS dst", "CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), note varchar(30))"});
    const ProgramResult empty = load("dst", cursors, interval);
    EXPECT_EQ(empty.exitStatus, 0) << empty.err;
    db.Execute({"UPDATE dst SET name = 'old'"});
    const ProgramResult full = load("dst", cursors, interval);
    EXPECT_EQ(full.exitStatus, 0) << full.err;
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM dst WHERE name = 'n'"), Value("20"));
  }
}

// A work file that cannot be opened is reported with the system's reason.
TEST(MoverLoadSqlite, AWorkFileThatCannotBeOpenedIsReportedWithItsReason) {
  TestDatabase db(TestDatabase::kSqlite);
  db.Execute({"CREATE TABLE t (pk_id integer PRIMARY KEY)", "INSERT INTO t VALUES (1)"});
  TempDir dir;
  const auto run = [&](const std::string& movement, const std::string& work) {
    return RunMover({"DBConnectionInParameter=" + db.connectionString(), "InTableName=t", "SourceDatabase=MSACCESS",
                     "TargetDatabase=MSACCESS", "WorkFileName=" + work, "DataMovementOption=" + movement});
  };
  const ProgramResult load = run("Load", dir.File("none.dat"));
  EXPECT_NE(load.err.find("QEXS0016"), std::string::npos) << load.err;
  EXPECT_NE(load.err.find("as follows:" + dir.File("none.dat") + " (No such file or directory)***"), std::string::npos)
      << load.err;
  const ProgramResult unload = run("Unload", dir.File("no/such/dir.dat"));
  EXPECT_NE(unload.err.find("QEXS0007"), std::string::npos) << unload.err;
  EXPECT_NE(unload.err.find("as follows:" + dir.File("no/such/dir.dat") + " (No such file or directory)***"),
            std::string::npos)
      << unload.err;
}

TEST(MoverLoadSqlite, AKeylessTableIsRefusedWhereUpdatesAndDeletesNeedKeys) {
  TestDatabase db(TestDatabase::kSqlite);
  TempDir dir;
  WriteFile(dir.File("t.dat"), "2~pk_id~1~4~10~0~0~a~0~4~10~0~1~\n2~1~0~5~0~\n");
  db.Execute({"CREATE TABLE nokey (a integer)"});
  const auto run = [&](const std::string& table, const std::string& policy) {
    return RunMover({"DBConnectionOutParameter=" + db.connectionString(), "OutTableName=" + table,
                     "TargetDatabase=MSACCESS", "WorkFileName=" + dir.File("t.dat"), "DataMovementOption=Load",
                     "InsertUpdateOption=" + policy});
  };
  // No key: an update and a delete would end in WHERE. The load is refused
  // before any statement is sent; insert-only never prepares them.
  const ProgramResult keyless = run("nokey", "UpdateThenInsert");
  EXPECT_EQ(keyless.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(keyless.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0287", "QEXS0001", "QEXI0003"}))
      << keyless.err;
  const ProgramResult r = run("nokey", "InsertOnly");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db.Query("SELECT a FROM nokey"), (Rows{{"5"}}));
}

}  // namespace
}  // namespace qex::test
