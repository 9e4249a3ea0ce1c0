// The drivers' streaming settings the framework adds where a program asks
// for them: what is appended to which string, that a user's own setting
// (string, data source, driver section) wins, and what each driver does
// with them, seen from the server and from the database file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/odbc/driver_settings.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

const std::string kKeepalives = "KeepaliveTime=" + std::to_string(kKeepaliveIdleSeconds) +
                                ";KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds) + ";";
constexpr Streaming kAsIs = Streaming::kAsConfigured;
constexpr Streaming kAlways = Streaming::kAlways;
constexpr Streaming kBeside = Streaming::kBesideWriters;
const std::string kCursors = "UseDeclareFetch=1;Fetch=" + std::to_string(kPsqlFetchRows) + ";";

TEST(StreamingSettings, AppendedWhereAskedUnlessTheStringSetsThem) {
  struct Case {
    std::string connection;
    Streaming streaming;
    int queryTimeout;
    std::string expected;
  };
  const std::string pg = "Driver=PostgreSQL ANSI;Server=h;";
  const std::string lite = "Driver=SQLite3;Database=w.db;";
  const Case cases[] = {
      {pg, kAlways, 0, pg + kCursors + kKeepalives},
      {pg, kAsIs, 0, pg + kKeepalives},
      {"DRIVER={PostgreSQL Unicode};Server=h", kAlways, 0, "DRIVER={PostgreSQL Unicode};Server=h;" + kCursors + kKeepalives},
      // Either name of the key, in any case, whatever its value.
      {pg + "UseDeclareFetch=0;", kAlways, 0, pg + "UseDeclareFetch=0;" + kKeepalives},
      {pg + "b6=0;", kAlways, 0, pg + "b6=0;" + kKeepalives},
      {pg + "usedeclarefetch=1;", kAlways, 0, pg + "usedeclarefetch=1;" + kKeepalives},
      // A block size of the user's own is kept; the abbreviated flags hold UseDeclareFetch.
      {pg + "Fetch=50;", kAlways, 0, pg + "Fetch=50;UseDeclareFetch=1;" + kKeepalives},
      {pg + "A7=50;", kAlways, 0, pg + "A7=50;UseDeclareFetch=1;" + kKeepalives},
      {pg + "CX=1c305008b;", kAlways, 0, pg + "CX=1c305008b;" + kKeepalives},
      {lite, kAlways, 0, lite + "StepAPI=1;"},
      // A stepped result would hold off the file's other writers.
      {lite, kBeside, 0, lite},
      {pg, kBeside, 0, pg + kCursors + kKeepalives},
      {lite, kAsIs, 0, lite},
      {lite, kAlways, 5, lite + "StepAPI=1;Timeout=2500;"},
      {lite + "stepapi=0;", kAlways, 0, lite + "stepapi=0;"},
      // Other drivers are left as they are.
      {"Driver=MariaDB Unicode;Server=h;", kAlways, 0, "Driver=MariaDB Unicode;Server=h;"},
      {"Driver=/opt/other/libodbc-other.so;Server=h;", kAlways, 0, "Driver=/opt/other/libodbc-other.so;Server=h;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDriverSettings(c.connection, c.queryTimeout, c.streaming), c.expected) << c.connection;
  }
}

// Whether the connection's queries run through a cursor of the server's:
// one is open while a query's result is.
bool ReadsThroughACursor(DBConnection& connection) {
  DBStatement query(connection);
  EXPECT_TRUE(query.OpenQuery("SELECT i FROM generate_series(1, 10) AS i"));
  DBStatement cursors(connection);
  EXPECT_TRUE(cursors.OpenQuery("SELECT count(*) FROM pg_cursors"));
  return cursors.columns.at(0).value != "0";
}

// Whether an open query of the connection holds the database file's read
// lock, as a driver that steps through the result does: a writer on
// another connection cannot commit meanwhile.
bool HoldsTheReadLockWhileOpen(DBConnection& connection, const std::string& connectionString) {
  DBStatement query(connection);
  EXPECT_TRUE(query.OpenQuery("SELECT * FROM t"));
  DBConnection writer;
  EXPECT_TRUE(writer.Connect(connectionString + "Timeout=100;"));
  return !writer.ExecuteDirect("INSERT INTO t VALUES (3)");
}

// Through data sources of the test's own, to the real drivers: each does
// what its settings say.
TEST(StreamingSettings, TheDriversStreamUnlessTheUsersOwnSettingSaysOtherwise) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase pg(TestDatabase::kPostgres);
  TestDatabase lite(TestDatabase::kSqlite);
  lite.Execute({"CREATE TABLE t (x integer)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"});
  const TempDir& dir = pg.dir();
  // Fresh names: the driver manager keeps what it has read for a while.
  WriteFile(dir.File("odbc.ini"), "[pg_own]\nDriver=PostgreSQL ANSI\nUseDeclareFetch=0\n"
                                  "[lite_own]\nDriver=SQLite3\nStepAPI=0\n");
  setenv("ODBCINI", dir.File("odbc.ini").c_str(), 1);
  const std::string server = pg.connectionString().substr(pg.connectionString().find(';') + 1);
  const std::string file = lite.connectionString().substr(lite.connectionString().find(';') + 1);

  struct Case {
    std::string connection;
    Streaming streaming;
    bool streams;
  };
  // Each connection, asked as the case says, streams or not as 'streams' sees it.
  const auto expect = [](const std::vector<Case>& cases, const std::function<bool(DBConnection&)>& streams) {
    for (const Case& c : cases) {
      DBConnection connection;
      connection.streaming = c.streaming;
      ASSERT_TRUE(connection.Connect(c.connection)) << c.connection;
      EXPECT_EQ(streams(connection), c.streams) << c.connection;
    }
  };
  expect({{pg.connectionString(), kAlways, true},
          {pg.connectionString(), kAsIs, false},
          {pg.connectionString(), kBeside, true},
          {pg.connectionString() + "UseDeclareFetch=0;", kAlways, false},
          {"DSN=pg_own;" + server, kAlways, false}},
         ReadsThroughACursor);
  expect({{lite.connectionString(), kAlways, true},
          {lite.connectionString(), kAsIs, false},
          {lite.connectionString(), kBeside, false},
          {lite.connectionString() + "StepAPI=0;", kAlways, false},
          {"DSN=lite_own;" + file, kAlways, false}},
         [&](DBConnection& connection) { return HoldsTheReadLockWhileOpen(connection, lite.connectionString()); });
  unsetenv("ODBCINI");
}

// A driver's section of odbcinst.ini: psqlODBC reads its defaults there.
// The driver manager finds that file once per process, so the check runs in
// a child, this test again with the file of the test's own (the server's
// part of the connection string in QEX_OWN_DRIVER_SECTION).
TEST(StreamingSettings, TheDriverSectionsOwnSettingWins) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  if (const char* server = std::getenv("QEX_OWN_DRIVER_SECTION")) {
    const std::string ownDefaults = std::string("Driver=PostgreSQL Own Defaults;") + server;
    EXPECT_EQ(WithDriverSettings(ownDefaults, 0, Streaming::kAlways), ownDefaults + kKeepalives);
    DBConnection connection;
    connection.streaming = Streaming::kAlways;
    ASSERT_TRUE(connection.Connect(ownDefaults));
    EXPECT_FALSE(ReadsThroughACursor(connection));
    return;
  }
  TestDatabase pg(TestDatabase::kPostgres);
  WriteFile(pg.dir().File("odbcinst.ini"), ReadFile("/etc/odbcinst.ini") +
                                               "\n[PostgreSQL Own Defaults]\nDriver=psqlodbca.so\nUseDeclareFetch=0\n");
  std::array<char, 4096> self{};
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  ASSERT_GT(length, 0);
  const std::string server = pg.connectionString().substr(pg.connectionString().find(';') + 1);
  const ProgramResult child =
      RunProgram(std::string(self.data(), static_cast<std::size_t>(length)),
                 {"--gtest_filter=StreamingSettings.TheDriverSectionsOwnSettingWins"}, "",
                 {"ODBCSYSINI=" + pg.dir().path(), "QEX_OWN_DRIVER_SECTION=" + server}, 60);
  EXPECT_EQ(child.exitStatus, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

}  // namespace
}  // namespace qex::test
