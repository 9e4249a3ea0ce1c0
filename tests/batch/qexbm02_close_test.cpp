/*
 * Runs QEXBM02 as a whole program and checks its exit status, its two output streams and the rows
 * left in the batch control and audit tables. The BatchClose tests run on the databases, each
 * arranging its table before the run; the BatchCloseRun tests need no table, since one run fails
 * at its connection and the other has no arguments. Failures are checked first by the order of the
 * message numbers, which shows how far the run got, and then by the text of single messages.
 */
#include "tests/batch/batch_fixture.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

// Adds nothing to the fixture but a suite name, under which these tests are instantiated for the
// databases.
class BatchClose : public BatchWarehouse {};

TEST_P(BatchClose, ClosesEveryOpenBatchAndAuditsTheCount) {
  // Two open batches and one complete: the audited count of 2 shows that the complete row is not
  // updated again. Batch 39 is added last yet expected first, as the rows are compared in order of
  // their numbers.
  AddBatch(40, "2003-05-09", 0);
  AddBatch(41, "2003-05-10", 0);
  AddBatch(39, "2003-05-08", 1);
  const ProgramResult result = RunProgram("QEXBM02", Arguments());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Batches(), (std::vector<std::string>{"39|2003-05-08|1", "40|2003-05-09|1", "41|2003-05-10|1"}));
  EXPECT_EQ(AuditRows(),
            std::vector<std::string>{"QEXBM02|Num Recs Updated on dw batch control table:" + TableName() + "|2"});
  const std::vector<std::string> lines = result.ErrLines();
  // Must stop the test on a wrong count, because the lines are indexed next. The middle line,
  // which repeats the parameters, is not compared.
  ASSERT_EQ(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0], MessageLine("QEXBM02", "main", "QEXI0001", "I", "Program starting."));
  EXPECT_EQ(lines[2], MessageLine("QEXBM02", "f4000_eoj", "QEXI0003", "I", "Program ending."));
}

// QEXS0131 refers to ODBC messages that an update finding no row does not
// give: the next message says that no batch was open.
TEST_P(BatchClose, NoOpenBatchIsAFailureOfTheUpdate) {
  // The only batch is complete, so the update runs without error but its WHERE clause matches no
  // row.
  AddBatch(41, "2003-05-10", 1);
  const ProgramResult result = RunProgram("QEXBM02", Arguments());
  EXPECT_EQ(result.exitStatus, 1);
  // No QEXS9001 here, as the database reported no error; QEXS0320 gives the cause instead.
  // QEXI0003 at the end shows that the run still went through its end of job.
  EXPECT_EQ(MessageNumbers(result.err),
            (Numbers{"QEXI0001", "QEXI0002", "QEXS0131", "QEXS0320", "QEXS0001", "QEXI0003"}));
  EXPECT_NE(result.err.find(std::string(qex::msg::QEXS0320.text) + TableName() + "***"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(MessageLine(
                "QEXBM02", "f2000_close_batch_record", "QEXS0131", "S",
                std::string(qex::msg::QEXS0131.text) + "UPDATE " + TableName() +
                    " SET batch_complete_flag = 1 WHERE batch_complete_flag = 0 ***")),
            std::string::npos)
      << result.err;
  // A failed update is audited too, with a count of 0.
  EXPECT_EQ(AuditRows(),
            std::vector<std::string>{"QEXBM02|Num Recs Updated on dw batch control table:" + TableName() + "|0"});
}

TEST_P(BatchClose, ARefusedUpdateShowsTheConnectionsDiagnostics) {
  // The CHECK accepts the open row with flag 0 but refuses the 1 that closing would write, so the
  // database itself rejects the update. That is a different failure from finding no open batch.
  db_->Execute({"DROP TABLE dw_batch_control",
                "CREATE TABLE dw_batch_control (pk_batch_number integer, batch_date integer, batch_complete_flag "
                "integer CHECK (batch_complete_flag <> 1))",
                "INSERT INTO dw_batch_control VALUES (1, 1, 0)"});
  const ProgramResult result = RunProgram("QEXBM02", Arguments());
  EXPECT_EQ(result.exitStatus, 1);
  // QEXS9001 carries the database's own error and comes before QEXS0131; QEXS0320 is absent
  // because an open batch did exist.
  EXPECT_EQ(MessageNumbers(result.err),
            (Numbers{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0131", "QEXS0001", "QEXI0003"}));
  // The searched text stops at "SQLState=", since the state and the wording after it depend on the
  // database.
  EXPECT_NE(result.err.find("Issuing Function Name=f2000_close_batch_record; Error Message Number=QEXS9001; "
                            "Severity=S; An ODBC Error Occurred. Details Following. ; SQL Code=-1; SQLState="),
            std::string::npos)
      << result.err;
}

TEST_P(BatchClose, AMissingTableEndsTheRunAtOnce) {
  std::vector<std::string> arguments = Arguments();
  // Replaces the second argument by position, so the table name has to stay at index 1 of what
  // Arguments() returns.
  arguments[1] = "OutTableName=no_such_table";
  const ProgramResult result = RunProgram("QEXBM02", arguments);
  EXPECT_EQ(result.exitStatus, 1);
  // No QEXI0003: unlike a failed update, a failure in f1000_initialise_part2 ends the run without
  // the end of job. QEXS0001 comes twice, once after QEXS0127 and once after QEXS0117.
  EXPECT_EQ(MessageNumbers(result.err),
            (Numbers{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0127", "QEXS0001", "QEXS0117", "QEXS0001"}));
  // Diagnostic texts may hold line ends of their own (psqlODBC's do).
  EXPECT_NE(result.err.find(MessageLine("QEXBM02", "f1000_initialise_part2", "QEXS0127", "S",
                                  std::string(qex::msg::QEXS0127.text) + "SELECT * FROM " + TableName("no_such_table") +
                                      "***\n")),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(MessageLine("QEXBM02", "f1000_initialise_part2", "QEXS0117", "S",
                                        "Function f1000_initialise_part2 failed. Review Error Log for more messages.") +
                            "\n"),
            std::string::npos);
  // Without the end of job there is no audit row at all, not even one with a count of 0.
  EXPECT_TRUE(AuditRows().empty());
}

TEST_P(BatchClose, TracesShowEveryStep) {
  AddBatch(41, "2003-05-10", 0);
  const ProgramResult result = RunProgram("QEXBM02", Arguments({"DebugLevel=1"}));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string connection = db_->connectionString();  // no password in the SQLite one
  const bool pg = GetParam() == TestDatabase::kPostgres;
  // Outside SQLite the first line is taken from the output itself, after the 25 characters of
  // "DBConnectionOutParameter=", so comparing it proves only that prefix. The masking is checked
  // separately below.
  const std::vector<std::string> expected = {
      "DBConnectionOutParameter=" + (sqlite() ? connection : result.OutLines()[0].substr(25)),
      "OutCatalogName=" + std::string(pg ? db_->catalog() : "Not Set"),
      "OutSchemaName=" + std::string(sqlite() ? "Not Set" : db_->schema()),
      "OutTableName=dw_batch_control",
      "ws_TargetDataBase=" + std::string(sqlite() ? "2" : pg ? "1" : "3"),
      "Begin QEXBM02",
      "Begin f1000_initialise_part1",
      "End f1000_initialise_part1",
      "Begin f1000_initialise_part2",
      "dw_batch_control_Fully_Qualified_Name=" + TableName(),
      "End f1000_initialise_part2",
      "Begin f2000_close_batch_record",
      "End f2000_close_batch_record",
      "Begin f4000_eoj",
      "End f4000_eoj",
      "End QEXBM02"};
  EXPECT_EQ(result.OutLines(), expected);
  // These two checks make up for the first line being compared with itself: the full connection
  // string must be absent and the masked password present.
  if (!sqlite()) {
    EXPECT_EQ(result.out.find(connection), std::string::npos) << "password shown";
    EXPECT_NE(result.out.find("PWD=***"), std::string::npos);
  }
}

QEX_ON_EVERY_DATABASE(BatchClose);

TEST(BatchCloseRun, AConnectionThatFailsIsReportedMaskedAndTheRunEnds) {
  TempDir dir;
  const ProgramResult result =
      RunProgram("QEXBM02", {"DBConnectionOutParameter=DSN=nowhere;UID=etl;PWD=secret", "Audit=Yes"});
  EXPECT_EQ(result.exitStatus, 1);
  // QEXS9001 comes twice, once ahead of QEXS0010 for the connection and once ahead of QEXS0203.
  // The run still reaches QEXI0003.
  EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0010",
                                                                  "QEXS0001", "QEXS9001", "QEXS0203", "QEXI0003"}));
  EXPECT_EQ(result.err.find("secret"), std::string::npos);
  // The six asterisks do not stand for the six letters of the password: three are the mask and
  // three close the message. The second run below shows them apart, with a brace between.
  EXPECT_NE(result.err.find(MessageLine("QEXBM02", "f1000_initialise_part1", "QEXS0010", "S",
                                        "Could not connect to DBConnectionOutParameter. Value of "
                                        "DBConnectionOutParameter is as follows:DSN=nowhere;UID=etl;PWD=******")),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("SQLState=IM002"), std::string::npos);

  // A password after a line end, and one among psqlODBC's libpq options:
  // hidden in the echo and in every message.
  const ProgramResult hidden = RunProgram(
      "QEXBM02", {"DBConnectionOutParameter=DSN=nowhere;\nPWD=secret1;pqopt={sslmode=disable password=secret2}",
                  "DebugLevel=1"});
  EXPECT_EQ(hidden.exitStatus, 1);
  // Only the password values are replaced; the line end, sslmode and the closing brace stay as
  // given.
  const std::string masked = "DSN=nowhere;\nPWD=***;pqopt={sslmode=disable password=***}";
  EXPECT_NE(hidden.out.find("DBConnectionOutParameter=" + masked + "\n"), std::string::npos) << hidden.out;
  EXPECT_NE(hidden.err.find("as follows:" + masked + "***"), std::string::npos) << hidden.err;
  // Searching for "secret" finds both secret1 and secret2, so one search over both streams covers
  // both passwords.
  EXPECT_EQ((hidden.out + hidden.err).find("secret"), std::string::npos) << hidden.out << hidden.err;
}

TEST(BatchCloseRun, NoArgumentsWritesTheStartMessagesAndNothingToStandardOutput) {
  const ProgramResult result = RunProgram("QEXBM02", {});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = result.ErrLines();
  // A lower bound is enough: it protects the index below and leaves the number of failure messages
  // open.
  ASSERT_GE(lines.size(), 2u);
  // With no arguments the text ends at the double colon, after which the arguments would otherwise
  // follow.
  EXPECT_EQ(lines[1], MessageLine("QEXBM02", "main", "QEXI0002", "I",
                                  "Program submitted with the following parameters::"));
}

}  // namespace
}  // namespace qex::test
