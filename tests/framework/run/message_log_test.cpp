/*
 * Checks how messages and ODBC diagnostics are worded and where they end up: in a file, in a
 * database table, or on stderr when the chosen destination can't take them. The tests fill a
 * record, pass it to WriteMessages and read the destination back. A record is often changed and
 * written again, so fields set for an earlier write still hold in later ones. It refers to its
 * diagnostics by pointer, so the slots must outlive the writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/run/audit_record.h"
#include "framework/odbc/db_connection.h"
#include "framework/run/message_record.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::TestDatabase;

// The tests below use output 2 with a message file and 3 with a message table. Destination,
// diagnostics and messages are left for the caller to fill in.
MessageRecord RecordFor(int output) {
  MessageRecord record;
  record.programName = "QEXBM02";
  record.functionName = "f2000_close_batch_record";
  record.output = output;
  return record;
}

// Both records share the return code -1 but differ in state and native error, so their order can
// be checked. The apostrophe in the second tests quoting on the way into a table.
DiagnosticSlots TwoDiagnostics() {
  DiagnosticSlots slots;
  slots.lastReturnCode = -1;
  slots.records = {{"42S02", 1, "no such table: x"}, {"HY000", 19, "it's broken"}};
  return slots;
}

TEST(MessageLog, LineFormsAreExact) {
  MessageRecord record = RecordFor(1);
  record.functionName = "f4000_eoj";
  EXPECT_EQ(FormatMessageLine(record, Message(msg::QEXI0003)),
            "Error Message Issued by ProgramName=QEXBM02; Issuing Function Name=f4000_eoj; Error Message "
            "Number=QEXI0003; Severity=I; Error Message=Program ending.\n");
  EXPECT_EQ(FormatDiagnosticLine(record, -1, {"42S02", 208, "Invalid object name"}),
            "Error Message Issued by ProgramName=QEXBM02; Issuing Function Name=f4000_eoj; Error Message "
            "Number=QEXS9001; Severity=S; An ODBC Error Occurred. Details Following. ; SQL Code=-1; "
            "SQLState=42S02; SQLNativeError=208; SQL Error Message=Invalid object name\n");
  // The row text has no program, function, number or severity, as the table has columns for them,
  // and no line end.
  EXPECT_EQ(DiagnosticRowText(-1, {"42S02", 208, "Invalid object name"}),
            "An ODBC Error Occurred. Details Following.  SQL Code=-1;SQLState=42S02;SQLNativeError=208;SQL Error "
            "Message=Invalid object name");
  EXPECT_EQ(Message(msg::QEXS0001, std::string(5000, 'x')).text.size(), 4000u);
  // A cut falls before a multi-byte character, never inside it.
  std::string accented;
  for (int i = 0; i < 2500; ++i) accented += "\xc3\xa9";
  // 15 bytes and 1992 two-byte characters make 3999. One more character would end at 4001, past
  // the limit of 4000, so it is dropped whole.
  const std::string cut = Message(msg::QEXI0003, accented).text;  // 15 characters of fixed text
  EXPECT_EQ(cut.size(), 3999u);
  EXPECT_EQ(cut.substr(cut.size() - 2), "\xc3\xa9");
}

TEST(MessageLog, FileDestinationAppendsDiagnosticsFirstAndCreatesUnderTheUmask) {
  test::TempDir dir;
  const DiagnosticSlots slots = TwoDiagnostics();
  MessageRecord record = RecordFor(2);
  record.messageFileName = dir.File("messages.log");
  record.diagnosticSource = kConnectionDiagnostics;
  record.connection = &slots;
  record.messageCount = 2;
  record.messages[0] = Message(msg::QEXS0131, "UPDATE x***");
  record.messages[1] = Message(msg::QEXS0001);
  const mode_t old = umask(022);  // a new file is 644 restricted by the umask
  EXPECT_EQ(WriteMessages(record), 1);
  // The mask belongs to the whole process, so it is put back at once. The check before it is an
  // EXPECT, which lets this line run even after a failure.
  umask(old);
  record.diagnosticSource = kNoDiagnostics;
  record.messageCount = 1;
  EXPECT_EQ(WriteMessages(record), 1);

  const std::string content = test::ReadFile(record.messageFileName);
  // The first write gives two diagnostics and two messages. The second, with diagnostics off and a
  // count of 1, adds only messages[0] at the end.
  EXPECT_EQ(test::MessageNumbers(content),
            (std::vector<std::string>{"QEXS9001", "QEXS9001", "QEXS0131", "QEXS0001", "QEXS0131"}));
  struct stat info{};
  ASSERT_EQ(stat(record.messageFileName.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  record.messageCount = 0;  // nothing to write
  EXPECT_EQ(WriteMessages(record), 1);

  record.messageFileName = dir.File("private.log");
  record.messageCount = 1;
  umask(077);
  EXPECT_EQ(WriteMessages(record), 1);
  umask(old);
  ASSERT_EQ(stat(record.messageFileName.c_str(), &info), 0);
  // 0644 without the bits of 077 leaves 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(MessageLog, LinesThatCannotReachTheFileGoToTheConsole) {
  test::TempDir dir;
  // Three ways to fail: the directory is missing, the path is itself a directory, and /dev/full
  // can be opened but refuses the data as if the disk were full.
  for (const std::string& path : {dir.File("no/such/dir/messages.log"), dir.path(), std::string("/dev/full")}) {
    MessageRecord record = RecordFor(2);
    record.messageFileName = path;
    record.messageCount = 2;
    record.messages[0] = Message(msg::QEXS0131, "UPDATE x***");
    record.messages[1] = Message(msg::QEXS0001);
    ::testing::internal::CaptureStderr();
    // The result is 1 here too, so a caller can't tell from it that the lines went to the console.
    EXPECT_EQ(WriteMessages(record), 1);
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(record.result, 1);
    EXPECT_EQ(console, FormatMessageLine(record, record.messages[0]) + FormatMessageLine(record, record.messages[1]))
        << path;
  }
}

class MessageTableTest : public ::testing::TestWithParam<TestDatabase::Kind> {};

// One record is written three times: to a table that takes every row, to one that refuses some,
// and with no usable connection.
TEST_P(MessageTableTest, RowsGoToTheTableWithQuotesUnchanged) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  db.CreateLogTables();
  const DiagnosticSlots slots = TwoDiagnostics();
  MessageRecord record = RecordFor(3);
  record.connectionString = db.connectionString();
  record.messageTableName = "dw_message_table";
  record.diagnosticSource = kStatementDiagnostics;
  record.statement = &slots;
  record.messageCount = 2;
  record.messages[0] = Message(msg::QEXS0127, "SELECT * FROM o'brien***");
  record.messages[1] = Message(msg::QEXS0001);
  EXPECT_EQ(WriteMessages(record), 1);

  const test::Rows rows = db.Query(
      "SELECT program_name, function_name, message_number, message_severity, message_text FROM dw_message_table");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][2], "QEXS9001");
  EXPECT_EQ(rows[0][3], "S");
  EXPECT_EQ(rows[0][4], "An ODBC Error Occurred. Details Following.  SQL Code=-1;SQLState=42S02;SQLNativeError=1;SQL "
                        "Error Message=no such table: x");
  EXPECT_EQ(rows[1][4], "An ODBC Error Occurred. Details Following.  SQL Code=-1;SQLState=HY000;SQLNativeError=19;SQL "
                        "Error Message=it's broken");
  EXPECT_EQ(rows[2][0], "QEXBM02");
  EXPECT_EQ(rows[2][1], "f2000_close_batch_record");
  EXPECT_EQ(rows[2][2], "QEXS0127");
  EXPECT_NE(rows[2][4]->find("o'brien***"), std::string::npos);
  EXPECT_EQ(rows[3][2], "QEXS0001");

  // Lines that cannot be inserted are written to the console instead: rows
  // the table refuses, or every line when the database cannot be reached.
  db.Execute({"CREATE TABLE picky_messages (program_name varchar(255), function_name varchar(255), message_number "
              "varchar(20), message_severity varchar(2) CHECK (message_severity <> 'S'), message_text varchar(4000))"});
  // The CHECK turns away severity S, so both diagnostics and QEXS0127 go to the console while
  // QEXI0003 is stored. Each row is handled by itself: a refused one doesn't stop those after it.
  record.messageTableName = "picky_messages";
  record.messages[1] = Message(msg::QEXI0003);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(WriteMessages(record), 1);
  std::string console = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::MessageNumbers(console), (std::vector<std::string>{"QEXS9001", "QEXS9001", "QEXS0127"}));
  EXPECT_EQ(db.Scalar("SELECT message_number FROM picky_messages"), "QEXI0003");

  // With no database to reach, QEXI0003 also goes to the console, though the table accepted it a
  // moment ago.
  record.connectionString = "Not Set";
  record.diagnosticSource = kNoDiagnostics;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(WriteMessages(record), 1);
  console = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(console, FormatMessageLine(record, record.messages[0]) + FormatMessageLine(record, record.messages[1]));
}

QEX_ON_EVERY_DATABASE(MessageTableTest);

}  // namespace
}  // namespace qex
