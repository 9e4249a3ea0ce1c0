// What differs per database: the implementation picked for a product name,
// and the MariaDB connection's found-rows option.
#include "framework/dbms/dbms.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "framework/odbc/db_connection.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

TEST(Dbms, PickedByTheProductNameTheDriverReports) {
  EXPECT_STREQ(DbmsNamed("SQLite").name(), "SQLite");
  EXPECT_STREQ(DbmsNamed("PostgreSQL").name(), "PostgreSQL");
  EXPECT_STREQ(DbmsNamed("MariaDB").name(), "MariaDB");
  EXPECT_STREQ(DbmsNamed("mysql").name(), "MariaDB");
  EXPECT_STREQ(DbmsNamed("Oracle").name(), "ODBC");
  EXPECT_STREQ(DbmsNamed("").name(), "ODBC");
  // The plain default trusts no driver's claim and adds no setting.
  EXPECT_EQ(DbmsNamed("Oracle").blockReading(), Dbms::BlockReading::kOneRow);
  EXPECT_EQ(DbmsNamed("Oracle").ReconnectionString("DSN=x;"), "");
}

// Quoted only where the product would not read the bare name as itself:
// not a regular identifier, a word it reserves, on PostgreSQL a capital
// (folded to small letters) too. Unreserved keywords stay bare.
TEST(Dbms, ColumnNamesNeedQuotesOnlyWhereTheProductSays) {
  const struct {
    const char* name;
    bool sqlite, postgres, mariadb, plain;
  } cases[] = {
      {"pk_id", false, false, false, false},     {"name", false, false, false, false},
      {"value", false, false, false, false},     {"Amount", false, true, false, false},
      {"order", true, true, true, false},        {"ORDER", true, true, true, false},
      {"user", false, true, false, false},       {"key", true, false, true, false},
      {"time", false, true, false, false},       {"rows", true, false, true, false},
      {"my col", true, true, true, true},        {"a\"b", true, true, true, true},
      {"1st", true, true, true, true},           {"\u0438\u043c\u044f", true, true, true, true},
      {"_x1", false, false, false, false},       {"", true, true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SqliteDbms().NeedsQuotes(c.name), c.sqlite) << c.name;
    EXPECT_EQ(PostgresDbms().NeedsQuotes(c.name), c.postgres) << c.name;
    EXPECT_EQ(MariaDbDbms().NeedsQuotes(c.name), c.mariadb) << c.name;
    EXPECT_EQ(PlainOdbcDbms().NeedsQuotes(c.name), c.plain) << c.name;
  }
}

TEST(Dbms, MariaDbConnectionsCountFoundRows) {
  const Dbms& maria = MariaDbDbms();
  const struct {
    std::string given;
    std::string again;  // empty: connect as given
  } cases[] = {
      {"Driver=MariaDB Unicode;Server=h;UID=u;PWD=p;", "Driver=MariaDB Unicode;Server=h;UID=u;PWD=p;OPTION=2;"},
      {"Driver=MariaDB Unicode;Server=h", "Driver=MariaDB Unicode;Server=h;OPTION=2;"},
      {"Driver=MariaDB Unicode;OPTION=2;", ""},
      {"Driver=MariaDB Unicode;option = 67108866 ;UID=u", ""},
      {"Driver=MariaDB Unicode;OPTIONS=1048576;UID=u;", "Driver=MariaDB Unicode;OPTIONS=1048578;UID=u;"},
      {"Driver=MariaDB Unicode;Option=1;PWD={a;OPTION=3};", "Driver=MariaDB Unicode;Option=3;PWD={a;OPTION=3};"},
      {"OPTION=2;Driver=MariaDB Unicode;OPTION=0", "OPTION=2;Driver=MariaDB Unicode;OPTION=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(maria.ReconnectionString(c.given), c.again) << c.given;
}

// A data source's own options stay when the found-rows bit is added to it.
TEST(Dbms, MariaDbDataSourcesKeepTheirOptions) {
  test::TempDir dir;
  test::WriteFile(dir.File("odbc.ini"),
                  "[with_found_rows]\nDriver = MariaDB Unicode\nOPTION = 3\n\n"
                  "[without]\nDriver = MariaDB Unicode\nOPTIONS = 1048576\n\n[bare]\nDriver = MariaDB Unicode\n");
  const char* before = std::getenv("ODBCINI");
  const std::string saved = before != nullptr ? before : "";
  setenv("ODBCINI", dir.File("odbc.ini").c_str(), 1);
  const Dbms& maria = MariaDbDbms();
  EXPECT_EQ(maria.ReconnectionString("DSN=with_found_rows;"), "");
  EXPECT_EQ(maria.ReconnectionString("DSN=without;UID=u"), "DSN=without;UID=u;OPTION=1048578;");
  EXPECT_EQ(maria.ReconnectionString("DSN=bare;"), "DSN=bare;OPTION=2;");
  if (before != nullptr) {
    setenv("ODBCINI", saved.c_str(), 1);
  } else {
    unsetenv("ODBCINI");
  }
}

// The connection says which product it reached.
class DbmsOfConnection : public ::testing::TestWithParam<test::TestDatabase::Kind> {};

TEST_P(DbmsOfConnection, IsThatOfTheProductConnectedTo) {
  QEX_REQUIRE_DATABASE(GetParam());
  test::TestDatabase db(GetParam());
  DBConnection connection;
  EXPECT_STREQ(connection.dbms().name(), "ODBC");
  ASSERT_TRUE(connection.Connect(db.connectionString()));
  EXPECT_STREQ(connection.dbms().name(), test::KindName(GetParam()));
}

QEX_ON_EVERY_DATABASE(DbmsOfConnection);

}  // namespace
}  // namespace qex
