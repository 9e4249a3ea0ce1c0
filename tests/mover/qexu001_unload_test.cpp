// QEXU001 unloads: the work file written, the rows it refuses, and the
// failures of the unload step, run as a scheduler runs the program.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

class MoverUnload : public WarehouseTest {
 protected:
  std::vector<std::string> Arguments(const std::string& inTable, const std::string& outTable,
                                     const std::string& movement) const {
    return Join(Join(TableArguments(db(), "In", inTable), TableArguments(db(), "Out", outTable)),
                {"WorkFileName=" + work_, "DataMovementOption=" + movement, "Audit=Yes"});
  }
  Rows AuditRows() const { return db().Query("SELECT field_name, total_rows FROM dw_audit_table"); }

  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

TEST_P(MoverUnload, WritesTheWorkFileOfTheFormatExample) {
  const bool pg = GetParam() == TestDatabase::kPostgres;
  db().Execute({pg ? "CREATE TABLE ex (\"PK_ID\" integer NOT NULL, \"NAME\" varchar(30))"
                   : "CREATE TABLE ex (PK_ID integer NOT NULL, NAME varchar(30))",
                "INSERT INTO ex VALUES (1, 'Abc   ')", "INSERT INTO ex VALUES (2, NULL)",
                "INSERT INTO ex VALUES (3, '')"});
  const ProgramResult r = RunMover(Arguments("ex", "ex", "Unload"));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // Rows come in the table's order; trailing blanks are not carried. The
  // SQLite driver describes every result column as nullable.
  const bool sqlite = GetParam() == TestDatabase::kSqlite;
  EXPECT_EQ(ReadFile(work_),
            std::string(sqlite ? "2~PK_ID~1~4~10~0~1~NAME~0~12~30~0~1~\n" : "2~PK_ID~1~4~10~0~0~NAME~0~12~30~0~1~\n") +
            "2~1~0~Abc~0~\n"
            "2~2~0~~1~\n"
            "2~3~0~~0~\n");
  EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  const std::string table = QualifiedName(db(), "ex");
  EXPECT_EQ(AuditRows(), (Rows{{"Num Recs Read from InTable:" + table, "3"},
                               {"Num Recs Written to WorkFile:" + work_, "3"}}));
}

// The probe's result is the one unloaded: every row once, in order, over
// more than one fetch block, and the counters and messages of a plain run.
TEST_P(MoverUnload, ManyRowsAreWrittenOnceEachInTheirOrder) {
  const bool pg = GetParam() == TestDatabase::kPostgres;
  constexpr int kRows = 700;
  const bool sqlite = GetParam() == TestDatabase::kSqlite;
  db().Execute({"CREATE TABLE many (pk_id integer NOT NULL, name varchar(30))",
                pg ? "INSERT INTO many SELECT i, CASE WHEN i % 10 = 0 THEN NULL ELSE 'n' || i END "
                     "FROM generate_series(1, 700) AS i ORDER BY i"
                : sqlite
                    ? "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 700) "
                      "INSERT INTO many SELECT i, CASE WHEN i % 10 = 0 THEN NULL ELSE 'n' || i END FROM s"
                    : "INSERT INTO many SELECT seq, CASE WHEN seq % 10 = 0 THEN NULL ELSE CONCAT('n', seq) END "
                      "FROM seq_1_to_700 ORDER BY seq"});
  std::vector<std::string> arguments = Arguments("many", "many", "Unload");
  if (pg) arguments.push_back("DBConnectionInParameter=" + db().connectionString() + "UseDeclareFetch=1;Fetch=64;");
  const ProgramResult r = RunMover(arguments);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::string expected = sqlite ? "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n" : "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";
  for (int i = 1; i <= kRows; ++i) {
    expected += "2~" + std::to_string(i) + "~0~" + (i % 10 == 0 ? "~1~\n" : "n" + std::to_string(i) + "~0~\n");
  }
  EXPECT_EQ(ReadFile(work_), expected);
  EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  const std::string table = QualifiedName(db(), "many");
  EXPECT_EQ(AuditRows(), (Rows{{"Num Recs Read from InTable:" + table, "700"},
                               {"Num Recs Written to WorkFile:" + work_, "700"}}));
}

// Values longer than a bound buffer, in every row of a fetch block (the
// first row of each block NULL, as a driver that reads row 1 again would
// show), in two columns at once and up to a whole work-file line: the file
// holds each row's own values, as reading row by row gives them.
TEST_P(MoverUnload, LongValuesInEveryRowOfABlockAreWrittenWhole) {
  const bool maria = GetParam() == TestDatabase::kMariaDb;
  struct Shape {
    std::string type;
    std::size_t longest;
  };
  // A varchar of 7,000 is bound whole on MariaDB; a mediumtext is not.
  const std::vector<Shape> shapes = {{maria ? "mediumtext" : "text", 99000}, {"varchar(7000)", 7000}};
  constexpr int kRows = 600;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.type);
    db().Execute({"DROP TABLE IF EXISTS src", "CREATE TABLE src (pk_id integer NOT NULL, a " + shape.type + ", b " +
                                                  shape.type + ", c varchar(10))"});
    DBConnection writer;
    ASSERT_TRUE(writer.Connect(db().connectionString()));
    ASSERT_TRUE(writer.SetAutoCommit(false));
    std::string expected;
    for (int i = 1; i <= kRows; ++i) {
      const std::string n = std::to_string(i);
      const auto text = [&](std::size_t length, char fill) {
        std::string value = n + ":" + std::string(length, fill);
        value.resize(length);
        return value;
      };
      Value a, b;
      if ((i - 1) % 256 != 0) {  // the first row of a block: NULLs
        const std::size_t aLength = 1000 + (static_cast<std::size_t>(i) * 7919) % (shape.longest - 999);
        a = text(aLength, static_cast<char>('a' + i % 26));
        const std::size_t room = std::min<std::size_t>(shape.longest, aLength < 97000 ? 98000 - aLength : 0);
        if (i % 3 != 0 && room > 1000) b = text(1000 + (static_cast<std::size_t>(i) * 131) % (room - 999), 'B');
      }
      std::string insert = "INSERT INTO src VALUES (" + n + ", " + (a ? "?" : "NULL") + ", " + (b ? "?" : "NULL") +
                           ", 'c" + n + "')";
      std::vector<std::string> texts;
      if (a) texts.push_back(*a);
      if (b) texts.push_back(*b);
      ASSERT_TRUE(writer.ExecuteDirect(insert, texts)) << i;
      expected += "4~" + n + "~0~" + (a ? *a + "~0~" : "~1~") + (b ? *b + "~0~" : "~1~") + "c" + n + "~0~\n";
    }
    ASSERT_TRUE(writer.Commit());
    writer.Disconnect();
    const ProgramResult r = RunMover(Arguments("src", "src", "Unload"));
    EXPECT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);
    const std::string file = ReadFile(work_);
    const std::size_t header = file.find('\n') + 1;
    // The select has no order: PostgreSQL may place long rows elsewhere.
    std::vector<std::string> lines = SplitLines(file.substr(header));
    std::vector<std::string> rows = SplitLines(expected);
    std::sort(lines.begin(), lines.end());
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(lines.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (lines[i] != rows[i]) {
        ADD_FAILURE() << "a line differs from its row: " << lines[i].substr(0, 40) << "... ("
                      << lines[i].size() << " bytes) where " << rows[i].substr(0, 40) << "... (" << rows[i].size()
                      << " bytes)";
        break;
      }
    }
  }
}

TEST_P(MoverUnload, AnEmptyInputTableFailsAndATransferLoadsNothing) {
  db().Execute({"CREATE TABLE src (pk_id integer, name varchar(30))",
                "CREATE TABLE dst (pk_id integer, name varchar(30))"});
  // A work file of an earlier run must not reach the output table.
  WriteFile(work_, "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n2~9~0~stale~0~\n");
  const ProgramResult r = RunMover(Arguments("src", "dst", "Transfer"));
  EXPECT_EQ(r.exitStatus, 1);
  const std::string select = "SELECT * FROM " + QualifiedName(db(), "src");
  EXPECT_NE(r.err.find(MessageLine("QEXU001", "f1000_unload_table", "QEXS0004", "S",
                                   "There was no data found in the input table InTable. The select statement used "
                                   "is as follows:" + select + "***")),
            std::string::npos)
      << r.err;
  const std::vector<std::string> numbers = MessageNumbers(r.err);
  ASSERT_GE(numbers.size(), 3u);
  EXPECT_EQ(numbers.back(), "QEXI0003");
  EXPECT_EQ(numbers[numbers.size() - 2], "QEXS0001");
  EXPECT_EQ(ReadFile(work_), "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n2~9~0~stale~0~\n");
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
  const Rows audit = AuditRows();
  ASSERT_EQ(audit.size(), 6u);
  for (const Row& row : audit) EXPECT_EQ(row[1], Value("0")) << *row[0];
  EXPECT_EQ(audit[3][0], Value("Num Recs Inserted to OutTable:"));  // the load never built its name
}

TEST_P(MoverUnload, RowsTheWorkFileCannotCarryAreRefusedAndNotLoaded) {
  struct Case {
    std::string value;
    const char* number;
  };
  const std::vector<Case> cases = {{"a~b", "QEXS0220"},
                                   {"line\nfeed", "QEXS0220"},
                                   {"carriage\rreturn", "QEXS0220"},
                                   {std::string(100000, 'x'), "QEXS0221"}};
  // MariaDB's text holds 65,535 bytes: the long case needs a mediumtext.
  const bool maria = GetParam() == TestDatabase::kMariaDb;
  const std::string text = maria ? "mediumtext" : "text";
  db().Execute({"CREATE TABLE src (pk_id integer, name " + text + ")", "CREATE TABLE dst (pk_id integer, name " + text + ")"});
  const std::string yesterday = "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n2~9~0~yesterday~0~\n";
  for (const Case& c : cases) {
    WriteFile(work_, yesterday);
    db().Execute({"DELETE FROM src", "INSERT INTO src VALUES (1, 'fine')"});
    Execute(db().connectionString(), {"INSERT INTO src VALUES (2, '" + c.value + "')"});
    const ProgramResult r = RunMover(Arguments("src", "dst", "Transfer"));
    EXPECT_EQ(r.exitStatus, 1) << c.number;
    const std::vector<std::string> numbers = MessageNumbers(r.err);
    EXPECT_EQ(numbers, (std::vector<std::string>{"QEXI0001", "QEXI0002", c.number, "QEXS0001", "QEXI0003"}));
    EXPECT_NE(r.err.find("as follows:" + QualifiedName(db(), "src") + " row 2 column name***"), std::string::npos)
        << r.err.substr(0, 2000);
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0")) << c.number;
    // The work file of the earlier run stays byte for byte, and no part of
    // the new one is left beside it.
    EXPECT_EQ(ReadFile(work_), yesterday) << c.number;
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"t.dat"}) << c.number;
  }
}

// An audit field name longer than its 255 bytes is cut after the last whole
// character, so a UTF-8 audit table takes the row: the work file's name
// here, shifted by one byte the second time so that one cut would fall
// inside a character.
TEST_P(MoverUnload, LongAuditFieldNamesAreCutBetweenCharacters) {
  db().Execute({"CREATE TABLE src (pk_id integer, name varchar(30))", "INSERT INTO src VALUES (1, 'a')"});
  std::string accents;
  for (int i = 0; i < 110; ++i) accents += "\xC3\xA9";
  for (const std::string shift : {"", "x"}) {
    db().Execute({"DELETE FROM dw_audit_table"});
    const std::string work = dir_.File(shift + accents + ".dat");
    std::vector<std::string> arguments = Arguments("src", "src", "Unload");
    arguments.push_back("WorkFileName=" + work);
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"})) << r.err;
    const std::string field = "Num Recs Written to WorkFile:" + work;
    const std::size_t ascii = field.size() - accents.size() - 4;  // the text before the first accent
    ASSERT_LT(ascii, 255u);
    EXPECT_EQ(AuditRows(), (Rows{{"Num Recs Read from InTable:" + QualifiedName(db(), "src"), "1"},
                                 {field.substr(0, ascii + (255 - ascii) / 2 * 2), "1"}}));
  }
}

TEST_P(MoverUnload, WorkFileFailuresAreReported) {
  db().Execute({"CREATE TABLE src (pk_id integer, name varchar(30))", "INSERT INTO src VALUES (1, 'a')",
                "CREATE TABLE dst (pk_id integer, name varchar(30))"});
  struct Case {
    std::string file;
    std::vector<std::string> numbers;
    std::string reason;  // the system's, where the file could not be opened
  };
  const std::vector<Case> cases = {
      {"/dev/full", {"QEXI0001", "QEXI0002", "QEXS0223", "QEXS0001", "QEXI0003"}, ""},
      {dir_.File("missing/t.dat"), {"QEXI0001", "QEXI0002", "QEXS0007", "QEXS0001", "QEXI0003"},
       " (No such file or directory)"},
      {dir_.path(), {"QEXI0001", "QEXI0002", "QEXS0007", "QEXS0001", "QEXI0003"}, " (Is a directory)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = Arguments("src", "dst", "Transfer");
    arguments.push_back("WorkFileName=" + c.file);
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 1) << c.file;
    EXPECT_EQ(MessageNumbers(r.err), c.numbers) << c.file;
    EXPECT_NE(r.err.find("as follows:" + c.file + c.reason + "***"), std::string::npos) << r.err;
  }
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
}

TEST_P(MoverUnload, ConnectionAndSelectFailuresAreReported) {
  {
    std::vector<std::string> arguments = Arguments("nowhere", "nowhere", "Unload");
    arguments.push_back("DBConnectionInParameter=Driver=NoSuchDriver;UID=u;PWD=secret;");
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("QEXS0002; Severity=S; Error Message=Could not connect to DBConnectionInParameter. Value "
                         "of DBConnectionInParameter is as follows:Driver=NoSuchDriver;UID=u;PWD=***;***"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("secret"), std::string::npos);
  }
  const ProgramResult r = RunMover(Arguments("nowhere", "nowhere", "Unload"));
  EXPECT_EQ(r.exitStatus, 1);
  const std::vector<std::string> numbers = MessageNumbers(r.err);
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), "QEXS9001"), numbers.end());
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), "QEXS0005"), numbers.end());
}

TEST_P(MoverUnload, AFetchThatFailsAfterTheFirstRowIsNoEndOfData) {
  if (GetParam() == TestDatabase::kMariaDb) {
    GTEST_SKIP() << "MariaDB's driver reads a result at its execution: a failing row fails the select itself";
  }
  const bool pg = GetParam() == TestDatabase::kPostgres;
  // Row 2 fails when it is computed; with the driver fetching row by row
  // the failure shows at that fetch, after row 1 was written.
  db().Execute({"CREATE TABLE t (x integer)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)",
                "INSERT INTO t VALUES (3)", "CREATE TABLE dst (pk_x integer, y integer)",
                pg ? "CREATE VIEW v AS SELECT x AS pk_x, 10 / (x - 2) AS y FROM t"
                   : "CREATE VIEW v AS SELECT x AS pk_x, CASE WHEN x = 2 THEN abs(-9223372036854775808) ELSE 0 END "
                     "AS y FROM t"});
  std::vector<std::string> arguments = Arguments("v", "dst", "Transfer");
  arguments.push_back("DBConnectionInParameter=" + db().connectionString() +
                      (pg ? "UseDeclareFetch=1;Fetch=1;" : "StepAPI=1;"));
  const ProgramResult r = RunMover(arguments);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(r.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0222", "QEXS0001", "QEXI0003"}));
  EXPECT_NE(r.err.find(pg ? "division by zero" : "integer overflow"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("as follows:SELECT * FROM " + QualifiedName(db(), "v") + "***"), std::string::npos);
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
  EXPECT_EQ(db().Query("SELECT total_rows FROM dw_audit_table"), (Rows{{"1"}, {"1"}, {"0"}, {"0"}, {"0"}, {"0"}}));
}

QEX_ON_EVERY_DATABASE(MoverUnload);

// Messages go to the message table of the output database, here the file
// the unload reads: a stepped result would hold the file's read lock, and
// the row of a message written while the select is open would wait for it
// (the driver's busy time-out) and be lost. Such a run reads as the driver
// reads without streaming, and every message reaches its table.
TEST(MoverUnloadSqlite, MessagesToTheFileTheUnloadReadsAreWrittenAsItReads) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  db.Execute({"CREATE TABLE src (pk_id integer, note text)", "INSERT INTO src VALUES (1, 'fine')",
              "INSERT INTO src VALUES (2, 'a~b')", "CREATE TABLE dst (pk_id integer, note text)"});
  const ProgramResult r = RunMover(
      {"DBConnectionInParameter=" + db.connectionString(), "InTableName=src", "SourceDatabase=MSACCESS",
       "DBConnectionOutParameter=" + db.connectionString(), "OutTableName=dst", "TargetDatabase=MSACCESS",
       "WorkFileName=" + db.dir().File("t.dat"), "ErrorMessageOutput=TargetDatabase"});
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(db.Query("SELECT message_number FROM dw_message_table"),
            (Rows{{"QEXI0001"}, {"QEXI0002"}, {"QEXS0220"}, {"QEXS0001"}, {"QEXI0003"}}));
}

TEST(MoverDriver, AMissingWorkFileNameEndsTheRunBeforeAnyWork) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  const ProgramResult r =
      RunMover({"DBConnectionOutParameter=" + db.connectionString(), "TargetDatabase=MSACCESS", "Audit=Yes"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0030", "QEXS0001"}));
  EXPECT_NE(r.err.find(MessageLine("QEXU001", "main", "QEXS0030", "S",
                                   "The parameter defining the WorkFileName is not set.  The WorkFileName must be "
                                   "set to a file that the program can open for reading and writing.")),
            std::string::npos);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dw_audit_table"), Value("0"));
}

// A movement option no word names would have unloaded over the work file
// that was to be loaded: it is refused before anything is opened.
TEST(MoverDriver, AnUnknownMovementOptionIsRefusedAndWorkFileNameIsCaseSensitive) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  db.Execute({"CREATE TABLE src (pk_id integer)", "INSERT INTO src VALUES (1)"});
  TempDir dir;
  const auto run = [&](const std::string& movement) {
    return RunProgram("QEXU001",
                      {"DBConnectionInParameter=" + db.connectionString(), "InTableName=src", "SourceDatabase=MSACCESS",
                       "DBConnectionOutParameter=" + db.connectionString(), "TargetDatabase=MSACCESS",
                       "WorkFileName=not set", "DataMovementOption=" + movement, "Audit=Yes", "DebugLevel=1"},
                      dir.path());
  };
  WriteFile(dir.File("not set"), "to be loaded");
  const ProgramResult refused = run("Laod");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(refused.err), (std::vector<std::string>{"QEXS0301", "QEXS0001"})) << refused.err;
  EXPECT_EQ(ReadFile(dir.File("not set")), "to be loaded");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dw_audit_table"), Value("0"));

  const ProgramResult r = run("unload");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.File("not set")), "1~pk_id~1~4~10~0~1~\n1~1~0~\n");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dw_audit_table"), Value("2"));
  const std::vector<std::string> out = r.OutLines();
  EXPECT_NE(std::find(out.begin(), out.end(), "Begin f1000_unload_table"), out.end());
  EXPECT_EQ(std::find(out.begin(), out.end(), "Begin f2000_load_table"), out.end());
  EXPECT_EQ(out.back(), "End QEXU001");
}

}  // namespace
}  // namespace qex::test
