// The libmariadb session beside a MariaDB Connector/ODBC connection: its
// parameters from the driver's completed connection string, the proof that
// it reached the same server, database and user, and the ODBC session's
// settings taken over.
#include "mover/mariadb/libmariadb_session.h"

#include <gtest/gtest.h>

#include "framework/odbc/catalog_query.h"
#include "tests/mover/side_session_test_support.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::TestDatabase;

TEST(LibmariadbParameters, TheDriversKeysAsTheDriverReadsThem) {
  // The aliases, the last of a key winning, a braced password.
  LibmariadbParameters p = LibmariadbParametersOf(
      "DSN=dw;SERVERNAME=first;SERVER=db.example;PORT=3307;DB=warehouse;USER=etl;PWD={a;b}}c};CHARSET=latin1;"
      "SSLCA=/etc/ca.pem;SSLVERIFY=1;TLSVERSION=6;CONN_TIMEOUT=9;READ_TIMEOUT=100;",
      5, 30);
  EXPECT_EQ(p.host, "db.example");
  EXPECT_EQ(p.port, 3307u);
  EXPECT_EQ(p.socket, "");
  EXPECT_EQ(p.database, "warehouse");
  EXPECT_EQ(p.user, "etl");
  EXPECT_EQ(p.password, "a;b}c");
  EXPECT_EQ(p.charset, "latin1");
  EXPECT_EQ(p.sslCa, "/etc/ca.pem");
  EXPECT_TRUE(p.sslVerify);
  EXPECT_EQ(p.tlsVersion, "TLSv1.2,TLSv1.3");
  EXPECT_EQ(p.connectTimeout, 9u);
  // No wait longer than the QueryTimeout and its grace.
  EXPECT_EQ(p.readTimeout, 32u);
  EXPECT_EQ(p.writeTimeout, 32u);

  // A socket instead of TCP; the Unicode driver's character set; the login
  // time-out; no limit without a QueryTimeout.
  p = LibmariadbParametersOf("Driver=MariaDB Unicode;SERVER=h;SOCKET=/run/m.sock;UID=u;OPTION=65538;", 7, 0);
  EXPECT_EQ(p.host, "localhost");
  EXPECT_EQ(p.socket, "/run/m.sock");
  EXPECT_EQ(p.port, 0u);
  EXPECT_EQ(p.charset, "utf8mb4");
  EXPECT_TRUE(p.readMyCnf);
  EXPECT_TRUE(p.foundRows);
  EXPECT_EQ(p.connectTimeout, 7u);
  EXPECT_EQ(p.readTimeout, 0u);

  // TCP's own port when none is given.
  EXPECT_EQ(LibmariadbParametersOf("SERVER=h;", 5, 0).port, 3306u);
}

class LibmariadbSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(TestDatabase::kMariaDb);
    db_ = std::make_unique<TestDatabase>(TestDatabase::kMariaDb);
  }
  std::unique_ptr<TestDatabase> db_;
};

// The session reaches the ODBC session's server, database and user, and
// shapes values as the ODBC session does, also where the connection
// string's own statement and character set changed them.
TEST_F(LibmariadbSessionTest, OpensBesideTheOdbcSessionWithItsSettings) {
  const std::string query =
      "SELECT DATABASE(), @@time_zone, @@sql_mode, @@sql_select_limit, @@character_set_client, "
      "@@character_set_connection, @@character_set_results, @@collation_connection, CAST(FROM_UNIXTIME(0) AS CHAR)";
  struct Case {
    const char* options;
    std::vector<std::string> expected;  // where given: the answer but the database
  };
  const Case cases[] = {
      {"CHARSET=latin1;INITSTMT={SET SESSION time_zone = '+05:30', sql_mode = 'ANSI_QUOTES,PAD_CHAR_TO_FULL_LENGTH', "
       "sql_select_limit = 7};",
       {"+05:30", "ANSI_QUOTES,PAD_CHAR_TO_FULL_LENGTH", "7", "latin1", "latin1", "latin1", "latin1_swedish_ci",
        "1970-01-01 05:30:00"}},
      // The statement changes the character sets after the driver set its own.
      {"INITSTMT={SET NAMES latin1 COLLATE latin1_bin};", {}},
      {"INITSTMT={SET character_set_results = NULL};", {}},
      // The client's set alone: the others stay the driver's.
      {"INITSTMT={SET character_set_client = latin1};", {}},
  };
  for (const Case& c : cases) {
    DBConnection odbc;
    ASSERT_TRUE(odbc.Connect(db_->connectionString() + c.options));
    LibmariadbSession session;
    std::string why;
    ASSERT_TRUE(session.Open(odbc.completedConnectionString(), odbc, 0, why)) << why;
    std::vector<std::vector<std::string>> rows;
    std::vector<TextRow> odbcRows;
    ASSERT_TRUE(session.Run(query, &rows));
    ASSERT_TRUE(QueryTexts(odbc, query, {}, odbcRows));
    EXPECT_EQ(rows, odbcRows) << c.options;
    if (c.expected.empty()) continue;
    std::vector<std::string> expected = {db_->catalog()};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{expected})) << c.options;
  }
  // A failure is the server's account, with its number.
  LibmariadbSession session;
  DBConnection odbc;
  ASSERT_TRUE(odbc.Connect(db_->connectionString()));
  std::string why;
  ASSERT_TRUE(session.Open(odbc.completedConnectionString(), odbc, 0, why)) << why;
  EXPECT_FALSE(session.Run("SELECT * FROM no_such_table"));
  ASSERT_EQ(session.diagnostics().records.size(), 1u);
  EXPECT_EQ(session.diagnostics().records[0].sqlState, "42S02");
  EXPECT_EQ(session.diagnostics().records[0].nativeError, 1146);
}

// A connection that fails, or that reaches another database, is no session;
// the reason never shows the password.
TEST_F(LibmariadbSessionTest, AConnectionElsewhereOrRefusedIsNoSession) {
  DBConnection odbc;
  ASSERT_TRUE(odbc.Connect(db_->connectionString()));
  const std::string completed = odbc.completedConnectionString();
  test::ExpectNoSession<LibmariadbSession>(
      odbc, {{completed + "PWD=" + test::kWrongPassword + ";", "no libmariadb connection"},
             {completed + "DATABASE=mysql;", "another server, database or user"},
             {completed + "PORT=1;", "no libmariadb connection"}});
}

}  // namespace
}  // namespace qex
