// QEXU002 run as a scheduler runs it, against SQLite, PostgreSQL and MariaDB.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/run/mask_connection_string.h"
#include "framework/run/message_catalogue.h"
#include "tests/support/test_support.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

using test::MessageLine;
using test::MessageNumbers;
using test::ProgramResult;
using test::Rows;
using test::TestDatabase;
using test::Value;

const std::string kAuditSucceeded = "Number of SQL Statements Successfully Executed: ";
const std::string kAuditFailed = "Number of SQL Statements Failed Execution: ";

std::string Line(const std::string& function, const MessageDef& def, const std::string& appended = "") {
  return MessageLine("QEXU002", function, def.number, def.severity, def.text + appended);
}

// Message numbers with each run of diagnostic lines folded into one.
std::vector<std::string> FoldedNumbers(const std::string& err) {
  std::vector<std::string> folded;
  for (const std::string& number : MessageNumbers(err)) {
    if (number == "QEXS9001" && !folded.empty() && folded.back() == "QEXS9001") continue;
    folded.push_back(number);
  }
  return folded;
}

bool HasLine(const ProgramResult& result, const std::string& line) {
  for (const std::string& l : result.ErrLines())
    if (l == line) return true;
  return false;
}

class Qexu002 : public test::WarehouseTest {
 protected:
  std::string ScriptPath() const { return db_->dir().File("script.sql"); }

  // Where the log tables are: bare names on SQLite, catalog.public on
  // PostgreSQL, database.table on MariaDB.
  std::vector<std::string> LogTableArguments() const { return db_->NamingArguments("Out"); }

  ProgramResult RunWith(std::vector<std::string> arguments) const {
    for (const std::string& a : LogTableArguments()) arguments.push_back(a);
    return test::RunProgram("QEXU002", arguments, db_->dir().path());
  }

  ProgramResult RunScript(const std::string& script, std::vector<std::string> extra = {}) const {
    test::WriteFile(ScriptPath(), script);
    std::vector<std::string> arguments = {"SQLFileName=" + ScriptPath(),
                                          "DBConnectionOutParameter=" + db_->connectionString(), "Audit=Yes"};
    for (const std::string& a : extra) arguments.push_back(a);
    return RunWith(arguments);
  }

  // The audit rows of the run: (field name, total rows), in the order written.
  Rows AuditRows() const {
    return db_->Query(
        "SELECT field_name, CAST(total_rows AS integer), CAST(integer_total AS integer), "
        "CAST(dollar_total AS integer) FROM dw_audit_table WHERE program_name = 'QEXU002' ORDER BY field_name DESC");
  }
  static Rows Audit(long long succeeded, long long failed) {
    return {{kAuditSucceeded, std::to_string(succeeded), "0", "0"}, {kAuditFailed, std::to_string(failed), "0", "0"}};
  }
};

const char* const kF1000 = "f1000_initialise_part1";
const char* const kF2000 = "f2000_execute_sql_statement";

TEST_P(Qexu002, RunsEveryStatementReportsEachAndGoesOnAfterAFailure) {
  const ProgramResult result = RunScript(
      "* Nightly refresh of the region table\n"
      "CREATE TABLE region (id integer, name varchar(20));\n"
      "INSERT INTO region (id, name)\n"
      " VALUES (1, 'North');   the rest of this line is dropped\n"
      "INSERT INTO missing_table VALUES (1);\n"
      "INSERT INTO region VALUES (2, 'South');\n"
      "INSERT INTO region VALUES (3, 'East');\n"
      "* two rows change, then an update that matches none\n"
      "UPDATE region SET name = 'West' WHERE id > 1;\n"
      "UPDATE region SET name = 'None' WHERE id = 99;\n"
      "DELETE FROM region WHERE id = 3");

  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(FoldedNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005", "QEXI0004", "QEXI0005",
                                      "QEXS9001", "QEXS0132", "QEXI0004", "QEXI0005", "QEXI0004", "QEXI0005",
                                      "QEXI0004", "QEXI0005", "QEXI0004", "QEXI0005", "QEXI0004", "QEXI0005",
                                      "QEXI0003"}));
  const std::vector<std::string> lines = result.ErrLines();
  const std::vector<std::string> reported(lines.begin() + 4, lines.begin() + 6);
  EXPECT_EQ(reported, (std::vector<std::string>{
                          Line(kF2000, msg::QEXI0004, "INSERT INTO region (id, name) VALUES (1, 'North')"),
                          Line(kF2000, msg::QEXI0005, "1***")}));
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXS0132, "INSERT INTO missing_table VALUES (1)***"))) << result.err;
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXI0004, "UPDATE region SET name = 'West' WHERE id > 1")));
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXI0005, "2***")));
  // The update that matched no row counts as executed, with 0 rows.
  const std::size_t noRow = [&] {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == Line(kF2000, msg::QEXI0004, "UPDATE region SET name = 'None' WHERE id = 99")) return i;
    return lines.size();
  }();
  ASSERT_LT(noRow + 1, lines.size()) << result.err;
  EXPECT_EQ(lines[noRow + 1], Line(kF2000, msg::QEXI0005, "0***"));
  // The database's diagnostics of the refused statement come just before its
  // message (a driver's diagnostic text may span lines).
  const std::size_t refusal = result.err.find("Error Message Number=QEXS0132");
  const std::size_t diagnostic = result.err.rfind("Error Message Number=QEXS9001", refusal);
  ASSERT_NE(diagnostic, std::string::npos) << result.err;
  EXPECT_NE(result.err.substr(diagnostic, refusal - diagnostic).find("missing_table"), std::string::npos);

  EXPECT_EQ(db().Query("SELECT id, name FROM region ORDER BY id"), (Rows{{"1", "North"}, {"2", "West"}}));
  EXPECT_EQ(AuditRows(), Audit(7, 1));
}

TEST_P(Qexu002, ScriptsWithoutStatementsSucceedWithCountsOfZero) {
  for (const std::string script : {"", "* only a comment; nothing to run\n*\n"}) {
    db().Execute({"DELETE FROM dw_audit_table"});
    const ProgramResult result = RunScript(script);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
    EXPECT_EQ(AuditRows(), Audit(0, 0));
  }
}

TEST_P(Qexu002, TracesEveryStepAndNoEndForAFailedStatement) {
  const ProgramResult result =
      RunScript("CREATE TABLE traced (a integer);\nSELEC nothing;\nINSERT INTO traced VALUES (1);\n",
                {"DebugLevel=1"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  const std::vector<std::string> out = result.OutLines();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "DBConnectionOutParameter=" + MaskConnectionString(db().connectionString()));
  EXPECT_EQ(out[1], "SQLFileName=" + ScriptPath());
  EXPECT_EQ(std::vector<std::string>(out.begin() + 2, out.end()),
            (std::vector<std::string>{"Begin QEXU002", "Begin f1000_initialise_part1", "End f1000_initialise_part1",
                                      "Begin f2000_execute_sql_statement", "End f2000_execute_sql_statement",
                                      "Begin f2000_execute_sql_statement", "Begin f2000_execute_sql_statement",
                                      "End f2000_execute_sql_statement", "Begin f4000_eoj", "End f4000_eoj",
                                      "End QEXU002"}));
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM traced"), Value("1"));
}

TEST_P(Qexu002, AllStatementsExecutedEndsWithStatusZero) {
  const ProgramResult result = RunScript("CREATE TABLE ok (a integer);\nINSERT INTO ok VALUES (1);\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(AuditRows(), Audit(2, 0));
  // Without Audit=Yes no row is written.
  db().Execute({"DELETE FROM dw_audit_table"});
  test::WriteFile(ScriptPath(), "INSERT INTO ok VALUES (2);\n");
  const ProgramResult unaudited =
      RunWith({"SQLFileName=" + ScriptPath(), "DBConnectionOutParameter=" + db().connectionString()});
  EXPECT_EQ(unaudited.exitStatus, 0) << unaudited.err;
  EXPECT_EQ(AuditRows(), Rows{});
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM ok"), Value("2"));
}

TEST_P(Qexu002, ABlankLineAfterTheLastSemicolonIsSentAsAnEmptyStatement) {
  const ProgramResult result = RunScript("CREATE TABLE blank (a integer);\n\n");
  // Both databases refuse the empty statement.
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXS0132, "***"))) << result.err;
  EXPECT_EQ(AuditRows(), Audit(1, 1));
}

// The rows an update finds are the rows it affects, also where it sets the
// values they hold; an update or delete that finds none affects 0 rows.
TEST_P(Qexu002, UpdatesReportTheRowsTheyFind) {
  const ProgramResult result =
      RunScript("CREATE TABLE t (k integer, v varchar(10));\nINSERT INTO t VALUES (1, 'a');\n"
                "INSERT INTO t VALUES (2, 'b');\nUPDATE t SET v = v;\nUPDATE t SET v = 'c' WHERE k = 9;\n"
                "DELETE FROM t WHERE k = 9;\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::vector<std::string> counts;
  const std::string key = std::string(msg::QEXI0005.text);
  for (const std::string& line : result.ErrLines()) {
    const std::size_t at = line.find(key);
    if (at != std::string::npos) counts.push_back(line.substr(at + key.size()));
  }
  ASSERT_EQ(counts.size(), 6u) << result.err;
  EXPECT_EQ(std::vector<std::string>(counts.begin() + 3, counts.end()),
            (std::vector<std::string>{"2***", "0***", "0***"}));
}

TEST_P(Qexu002, LongStatementsRunWholeAndAreQuotedToFit) {
  // One statement over a line longer than a line piece: it reaches the database whole.
  const std::string value(250000, 'v');
  const std::string longInsert = "INSERT INTO big VALUES ('" + value + "')";
  const std::string longFailure = "INSERT INTO no_such_table VALUES ('" + std::string(5000, 'f') + "')";
  const ProgramResult result =
      RunScript(std::string("CREATE TABLE big (v ") + (GetParam() == TestDatabase::kMariaDb ? "mediumtext" : "text") +
                ");\n" + longInsert + ";\n" + longFailure + ";\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(db().Scalar("SELECT length(v) FROM big"), Value(std::to_string(value.size())));
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXI0004, longInsert.substr(0, 3900))));
  // The failure quote leaves room for its end mark within the message text.
  const std::string fixed = msg::QEXS0132.text;
  const std::string failure =
      Line(kF2000, msg::QEXS0132, longFailure.substr(0, kMessageTextWidth - fixed.size() - 3) + "***");
  EXPECT_TRUE(HasLine(result, failure));
  EXPECT_EQ(AuditRows(), Audit(2, 1));
}

TEST_P(Qexu002, ALongFailureQuoteIsStoredWholeInTheMessageTable) {
  // Two-byte characters, so that the quote's natural cut falls inside one.
  std::string accents;
  for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
  const std::string statement = "INSERT INTO no_such_table VALUES ('" + accents + "')";
  const ProgramResult result = RunScript(statement + ";\n", {"ErrorMessageOutput=TargetDatabase"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string fixed = msg::QEXS0132.text;
  const std::size_t room = kMessageTextWidth - fixed.size() - 3;
  ASSERT_EQ((room - 35) % 2, 1u);  // the cut would split a character
  EXPECT_EQ(db().Query("SELECT message_text FROM dw_message_table WHERE message_number = 'QEXS0132'"),
            (Rows{{fixed + statement.substr(0, room - 1) + "***"}}));
  EXPECT_EQ(AuditRows(), Audit(0, 1));
}

// Whether the bytes are well-formed UTF-8 (every sequence whole).
bool IsWholeUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The texts cut to a width in bytes (the submitted parameters at 1999, a
// driver's diagnostic at 511) are cut after the last whole character, so a
// UTF-8 message table takes every row.
TEST_P(Qexu002, LongTextsAreCutBetweenCharactersAndReachTheMessageTable) {
  std::string accents;
  for (int i = 0; i < 1000; ++i) accents += "\xC3\xA9";
  std::vector<std::string> statements;
  if (GetParam() == TestDatabase::kMariaDb) {
    // MariaDB's driver gives no diagnostic over 511 bytes (a longer one
    // loses its text in the driver): nothing is cut there, and the longest
    // it gives must arrive whole. MariaDB quotes at most 128 bytes of a value
    // and 64 characters of a name: an insert that fails quotes a value, the
    // table and the column, whose name is made of two- and three-byte
    // characters until the diagnostic is 511 bytes long.
    const std::string table = "`" + accents.substr(0, 128) + "`";
    const std::string insert = "INSERT INTO " + table + " VALUES ('" + accents.substr(0, 700) + "')";
    db().Execute({"CREATE TABLE " + table + " (`" + std::string(64, 'c') + "` integer)"});
    DBConnection probe;
    ASSERT_TRUE(probe.Connect(db().connectionString()));
    ASSERT_FALSE(probe.ExecuteDirect(insert));
    ASSERT_EQ(probe.diagnostics.count(), 1u);
    const std::size_t shortBy = 511 - probe.diagnostics.records[0].text.size();
    ASSERT_LE(shortBy, 127u);
    std::string column;  // a three-byte character adds two bytes, a two-byte one one
    for (std::size_t i = 0; i < shortBy / 2; ++i) column += "\xE2\x82\xAC";
    if (shortBy % 2 == 1) column += "\xC3\xA9";
    column += std::string(64 - shortBy / 2 - shortBy % 2, 'c');
    db().Execute({"DROP TABLE " + table, "CREATE TABLE " + table + " (`" + column + "` integer)"});
    statements = {insert};
  } else {
    // The same failure twice, the second shifted by one byte, so that one of
    // the two diagnostics has its 511th byte inside a character.
    for (const std::string shift : {"", "x"}) {
      statements.push_back(GetParam() == TestDatabase::kPostgres
                               ? "SELECT CAST('" + shift + accents.substr(0, 700) + "' AS integer)"
                               : "SELECT * FROM " + shift + accents.substr(0, 700));
    }
  }
  std::string script;
  for (const std::string& statement : statements) script += statement + ";\n";
  test::WriteFile(ScriptPath(), script);
  // After the first argument and "QEXF002FileName=" an odd number of bytes
  // is left for the two-byte characters.
  const std::string half = accents.substr(0, 998);
  const ProgramResult result =
      RunWith({"QEXF001FileName=" + half, "QEXF002FileName=" + half, "SQLFileName=" + ScriptPath(),
               "DBConnectionOutParameter=" + db().connectionString(), "ErrorMessageOutput=TargetDatabase"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "") << "rows the message table refused";
  EXPECT_EQ(db().Query("SELECT message_text FROM dw_message_table WHERE message_number = 'QEXI0002'"),
            (Rows{{std::string(msg::QEXI0002.text) + "::QEXF001FileName=" + half + "::QEXF002FileName=" +
                   half.substr(0, 964)}}));
  const Rows diagnostics =
      db().Query("SELECT message_text FROM dw_message_table WHERE message_number = 'QEXS9001'");
  ASSERT_EQ(diagnostics.size(), statements.size());
  const std::string head = "SQL Error Message=";
  for (const test::Row& row : diagnostics) {
    const std::string text = row[0]->substr(row[0]->find(head) + head.size());
    EXPECT_TRUE(IsWholeUtf8(text)) << text;
    EXPECT_GE(text.size(), 510u);  // the longest whole-character prefix
    EXPECT_LE(text.size(), 511u);
  }
}

TEST_P(Qexu002, AStatementHoldingANulCharacterIsRefusedUnsent) {
  const ProgramResult result = RunScript("CREATE TABLE n (a integer);\nINSERT INTO n VALUES (1)" + std::string(1, '\0') +
                                         " x;\nINSERT INTO n VALUES (2);\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005", "QEXS0261", "QEXI0004",
                                      "QEXI0005", "QEXI0003"}));
  EXPECT_TRUE(HasLine(result, Line(kF2000, msg::QEXS0261, "INSERT INTO n VALUES (1)***"))) << result.err;
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM n"), Value("1"));
  EXPECT_EQ(AuditRows(), Audit(2, 1));
}

TEST_P(Qexu002, NoScriptFileNameStopsBeforeConnecting) {
  // "not set" in any letter case means not given.
  const ProgramResult result =
      RunWith({"SQLFileName=not set", "DBConnectionOutParameter=" + db().connectionString(), "Audit=Yes"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0133", "QEXS0001", "QEXI0003"}));
  EXPECT_TRUE(HasLine(result, Line(kF1000, msg::QEXS0133)));
  EXPECT_EQ(AuditRows(), Audit(0, 0));

  // With a connection string that cannot connect no connection failure
  // shows; only the two audit rows that cannot reach it report their counts.
  const ProgramResult unconnectable =
      RunWith({"DBConnectionOutParameter=Driver=NoSuchDriver;PWD=secret;", "Audit=Yes"});
  EXPECT_EQ(unconnectable.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(unconnectable.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0133", "QEXS0001", "QEXS9001", "QEXS0203",
                                      "QEXS9001", "QEXS0203", "QEXI0003"}));
  EXPECT_EQ(unconnectable.err.find("secret"), std::string::npos);
}

TEST_P(Qexu002, ARefusedConnectionIsReportedAndTheScriptNotRead) {
  const std::string refused = GetParam() == TestDatabase::kSqlite
                                  ? "Driver=SQLite3;Database=" + db().dir().File("no/such/dir/w.db") + ";"
                                  : "Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=1;Database=x;UID=u;PWD=secret;";
  test::WriteFile(ScriptPath(), "CREATE TABLE never (a integer);\n");
  const ProgramResult result =
      RunWith({"SQLFileName=" + ScriptPath(), "DBConnectionOutParameter=" + refused, "Audit=Yes"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(FoldedNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0010", "QEXS0001", "QEXS9001",
                                      "QEXS0203", "QEXS9001", "QEXS0203", "QEXI0003"}))
      << result.err;
  EXPECT_TRUE(HasLine(result, Line(kF1000, msg::QEXS0010, MaskConnectionString(refused) + "***"))) << result.err;
  EXPECT_EQ(result.err.find("secret"), std::string::npos);
}

TEST_P(Qexu002, AScriptThatCannotBeOpenedEndsTheRunAtOnce) {
  // The message gives the system's reason.
  for (const auto& [path, reason] : {std::pair{db().dir().File("missing.sql"), std::string(" (No such file or directory)")},
                                     std::pair{db().dir().path(), std::string(" (Is a directory)")}}) {
    const ProgramResult result = RunWith(
        {"SQLFileName=" + path, "DBConnectionOutParameter=" + db().connectionString(), "Audit=Yes", "DebugLevel=1"});
    EXPECT_EQ(result.exitStatus, 1) << path;
    EXPECT_EQ(result.ErrLines(), (std::vector<std::string>{
                                     Line("main", msg::QEXI0001), result.ErrLines().at(1),
                                     Line(kF1000, msg::QEXS0134, path + reason), Line(kF1000, msg::QEXS0001)}))
        << path;
    EXPECT_EQ(result.OutLines().back(), "End f1000_initialise_part1") << path;
    EXPECT_EQ(AuditRows(), Rows{}) << path;
  }
}

TEST_P(Qexu002, AScriptThatCannotBeReadIsReportedAndTheRunEnds) {
  // Reading the program's own memory from address 0 fails with an I/O error.
  const ProgramResult result =
      RunWith({"SQLFileName=/proc/self/mem", "DBConnectionOutParameter=" + db().connectionString(), "Audit=Yes"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0260", "QEXS0001", "QEXI0003"}));
  EXPECT_TRUE(HasLine(result, Line(kF1000, msg::QEXS0260, "/proc/self/mem***"))) << result.err;
  EXPECT_EQ(AuditRows(), Audit(0, 0));
}

// An audit row that cannot be written leaves its count in the message log,
// after the driver's reason, and the run's outcome as it was: the default
// SQL Server naming names a table Not Set.Not Set.dw_audit_table that no
// database here has, and a table may refuse the row. The report goes to the
// message table of the same database when that is the destination.
TEST_P(Qexu002, AuditRowsThatCannotBeWrittenLeaveTheirCountsInTheMessageLog) {
  test::WriteFile(ScriptPath(), "CREATE TABLE t (a integer);\n");
  const std::string lost = std::string(msg::QEXS0203.text);
  const ProgramResult unnamed = test::RunProgram(
      "QEXU002", {"SQLFileName=" + ScriptPath(), "DBConnectionOutParameter=" + db().connectionString(), "Audit=Yes"});
  EXPECT_EQ(unnamed.exitStatus, 0) << unnamed.err;
  // The first lost row is followed by the parameters that would name the table.
  EXPECT_EQ(FoldedNumbers(unnamed.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005",
                                                                  "QEXS9001", "QEXS0203", "QEXS0302", "QEXS9001",
                                                                  "QEXS0203", "QEXI0003"}))
      << unnamed.err;
  EXPECT_NE(unnamed.err.find("Not Set.Not Set.dw_audit_table: set OutCatalogName and OutSchemaName, or "
                             "TargetDatabase=MSACCESS (the table alone)***"),
            std::string::npos)
      << unnamed.err;
  EXPECT_TRUE(HasLine(unnamed, Line("f4000_eoj", msg::QEXS0203, "1; Field name: " + kAuditSucceeded + "***")))
      << unnamed.err;
  EXPECT_TRUE(HasLine(unnamed, Line("f4000_eoj", msg::QEXS0203, "0; Field name: " + kAuditFailed + "***")));
  EXPECT_EQ(AuditRows(), Rows{});

  db().Execute({"DROP TABLE dw_audit_table",
                "CREATE TABLE dw_audit_table (program_name varchar(255), field_name varchar(255), total_rows "
                "numeric(19) CHECK (total_rows > 0), integer_total numeric(19), dollar_total numeric(29,2))"});
  test::WriteFile(ScriptPath(), "DROP TABLE t;\n");
  const ProgramResult refused = RunWith({"SQLFileName=" + ScriptPath(), "DBConnectionOutParameter=" +
                                         db().connectionString(), "Audit=Yes", "ErrorMessageOutput=TargetDatabase"});
  EXPECT_EQ(refused.exitStatus, 0) << refused.err;
  EXPECT_EQ(refused.err, "");
  EXPECT_EQ(AuditRows(), Rows{Audit(1, 0).front()});
  const Rows rows = db().Query("SELECT function_name, message_number, message_text FROM dw_message_table");
  std::vector<std::string> numbers;
  for (const test::Row& row : rows) {
    if (numbers.empty() || *row[1] != "QEXS9001" || numbers.back() != "QEXS9001") numbers.push_back(*row[1]);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005", "QEXS9001", "QEXS0203",
                                               "QEXI0003"}));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2],
            (test::Row{"f4000_eoj", "QEXS0203", lost + "0; Field name: " + kAuditFailed + "***"}));
}

QEX_ON_EVERY_DATABASE(Qexu002);

// A script's select runs whole, as the user wrote it: QEXU002 does not ask
// psqlODBC for its cursors (QEXU001 does), through which a select would run
// only as far as the driver's first block, so that a row failing after it
// would not fail the statement (nor would a function called per row run
// for every row).
TEST(Qexu002Postgres, AScriptsSelectFailsAtARowPastTheDriversFirstBlock) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  const std::string script = db.dir().File("script.sql");
  test::WriteFile(script, "SELECT 1 / (i - 9000) FROM generate_series(1, 9001) AS i;\n");
  const ProgramResult result = test::RunProgram(
      "QEXU002", {"SQLFileName=" + script, "DBConnectionOutParameter=" + db.connectionString()}, db.dir().path());
  EXPECT_EQ(FoldedNumbers(result.err),
            (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0132", "QEXI0003"}))
      << result.err;
  EXPECT_NE(result.err.find("division by zero"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qex
