/*
 * Checks what a DBConnection reports after connecting, running statements directly, ending
 * transactions and disconnecting. The answer of a call is its bool, with the details left in the
 * connection's own fields: row count, flags and diagnostics. Return codes are ODBC's own, -1 for
 * an error and 100 for no data. Where stored data matters, it is read back through the
 * TestDatabase and not through the connection under test.
 */
#include "framework/odbc/db_connection.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::TestDatabase;

class DBConnectionTest : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST(DBConnection, NotSetDoesNotConnectAndKeepsTheDriverManagersRecord) {
  DBConnection connection;
  EXPECT_FALSE(connection.Connect("Not Set"));
  EXPECT_FALSE(connection.connected);
  ASSERT_GE(connection.diagnostics.count(), 1u);
  // IM002 is the driver manager's own state for a data source it can't find when no driver is
  // named, so no driver has been loaded at this point.
  EXPECT_EQ(connection.diagnostics.records[0].sqlState, "IM002");
  EXPECT_EQ(connection.diagnostics.lastReturnCode, -1);
}

TEST_P(DBConnectionTest, ExecuteDirectKeepsRowCountsAndTellsNoDataFromErrors) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  db.Execute({"CREATE TABLE t (k integer, v varchar(10))", "INSERT INTO t VALUES (1, 'a')",
              "INSERT INTO t VALUES (2, 'b')", "INSERT INTO t VALUES (3, 'c')"});
  DBConnection connection;
  connection.SetConnectionTimeout(15);
  ASSERT_TRUE(connection.Connect(db.connectionString()));
  EXPECT_TRUE(connection.connected);
  EXPECT_EQ(connection.diagnostics.count(), 0u);

  ASSERT_TRUE(connection.ExecuteDirect("UPDATE t SET v = 'x'"));
  EXPECT_EQ(connection.rowCount, 3);

  // An update that matches no row: no data, no diagnostics, row count kept.
  EXPECT_FALSE(connection.ExecuteDirect("UPDATE t SET v = 'y' WHERE k = 99"));
  // ODBC answers 100 for a searched update that touches no row. ExecuteDirect returns false here
  // just as for an error, so a caller has to look at lastReturnCode to tell the two apart.
  EXPECT_EQ(connection.diagnostics.lastReturnCode, 100);
  EXPECT_EQ(connection.diagnostics.count(), 0u);
  // Still the 3 of the update before: after a false result rowCount doesn't describe the latest
  // statement.
  EXPECT_EQ(connection.rowCount, 3);

  EXPECT_FALSE(connection.ExecuteDirect("UPDATE nonsense syntax here"));
  EXPECT_EQ(connection.diagnostics.lastReturnCode, -1);
  ASSERT_GE(connection.diagnostics.count(), 1u);
  EXPECT_FALSE(connection.diagnostics.records[0].sqlState.empty());
  EXPECT_FALSE(connection.diagnostics.records[0].text.empty());
}

TEST_P(DBConnectionTest, BoundTextParametersAreStoredUnchanged) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  db.Execute({"CREATE TABLE t (a varchar(4000), b varchar(20))"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db.connectionString()));
  // A quote, a statement separator, a comment mark and characters of two and three bytes: each
  // would show if the text were spliced into the SQL or converted on its way.
  const std::string tricky = "it's a '; DROP TABLE t; -- \xc3\xa9\xe6\x97\xa5";
  ASSERT_TRUE(connection.ExecuteDirect("INSERT INTO t (a, b) VALUES (?, ?)", {tricky, ""}));
  ASSERT_TRUE(connection.ExecuteDirect("INSERT INTO t (a, b) VALUES (?, ?)", {std::string(4000, 'z'), "x"}));
  // The empty text sorts before "x", so the tricky value is row 0.
  const test::Rows rows = db.Query("SELECT a, b FROM t ORDER BY b");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], tricky);
  EXPECT_EQ(rows[0][1], "");
  EXPECT_EQ(rows[1][0], std::string(4000, 'z'));
}

TEST_P(DBConnectionTest, RolledBackWorkIsGoneAndAutoCommitReturns) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  db.Execute({"CREATE TABLE t (k integer)"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db.connectionString()));
  // With auto-commit on, the first insert would be permanent before Rollback could undo it. The
  // second insert falls into a new transaction, which Commit ends.
  ASSERT_TRUE(connection.SetAutoCommit(false));
  ASSERT_TRUE(connection.ExecuteDirect("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(connection.Rollback());
  ASSERT_TRUE(connection.ExecuteDirect("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(connection.Commit());
  ASSERT_TRUE(connection.SetAutoCommit(true));
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM t WHERE k = 2"), "1");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM t WHERE k = 1"), "0");
}

TEST(DBConnection, DisconnectTwiceChangesNothing) {
  TestDatabase db(TestDatabase::kSqlite);
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db.connectionString()));
  connection.Disconnect();
  EXPECT_FALSE(connection.connected);
  // Taken after the first Disconnect, so the test holds the flag unchanged without fixing its
  // value.
  const bool flags = connection.succeeded;
  connection.Disconnect();
  EXPECT_EQ(connection.succeeded, flags);
  EXPECT_FALSE(connection.ExecuteDirect("SELECT 1"));
}

QEX_ON_EVERY_DATABASE(DBConnectionTest);

}  // namespace
}  // namespace qex
