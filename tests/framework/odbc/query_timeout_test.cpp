// QueryTimeout and the settings the framework gives a driver: the refusal
// of a bad value by every program, and the keepalives psqlODBC connections
// get (read back from the connection's own socket).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/driver_settings.h"
#include "framework/odbc/open_sockets.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

TEST(QueryTimeout, EveryProgramRefusesAValueThatIsNoWholeNumberOfSeconds) {
  TempDir dir;
  const std::string profile = dir.File("qexu004.profile");
  WriteFile(profile, "ConnectionString=DSN=nowhere\nCatalogName=dw\nSchemaName=dw\n");
  for (const char* program : {"QEXU001", "QEXU002", "QEXU003", "QEXU004", "QEXBM01", "QEXBM02"}) {
    for (const char* value : {"abc", "-1", "2.5"}) {
      const ProgramResult result =
          RunProgram(program,
                     {"DBConnectionOutParameter=DSN=nowhere", "WorkFileName=w.dat", "SQLFileName=s.sql",
                      std::string("QueryTimeout=") + value},
                     dir.path(), {"QEXU004_PROFILE=" + profile}, 60);
      EXPECT_EQ(result.exitStatus, 1) << program;
      EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0210", "QEXS0001"}))
          << program << "\n"
          << result.err;
      EXPECT_NE(result.err.find("Value of QueryTimeout is as follows:" + std::string(value) + "***"),
                std::string::npos)
          << result.err;
    }
  }
}

// The settings appended to a connection string, by the driver it reaches
// (the test installation's odbcinst.ini names the drivers).
TEST(DriverSettings, KeepalivesForPsqlOdbcAndALockWaitWithinTheQueryTimeoutForSqlite) {
  const std::string keepalives = "KeepaliveTime=" + std::to_string(kKeepaliveIdleSeconds) +
                                 ";KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds) + ";";
  struct Case {
    std::string connection;
    int queryTimeout;
    std::string expected;
  };
  const Case cases[] = {
      {"Driver=PostgreSQL ANSI;Server=h;", 0, "Driver=PostgreSQL ANSI;Server=h;" + keepalives},
      {"DRIVER={PostgreSQL Unicode};Server=h", 5, "DRIVER={PostgreSQL Unicode};Server=h;" + keepalives},
      // What the string sets stays, also abbreviated, and libpq's own options win.
      {"Driver=PostgreSQL ANSI;keepalivetime=300;", 0,
       "Driver=PostgreSQL ANSI;keepalivetime=300;KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds) + ";"},
      {"Driver=PostgreSQL ANSI;D1=300;D2=30;", 0, "Driver=PostgreSQL ANSI;D1=300;D2=30;"},
      {"Driver=PostgreSQL ANSI;pqopt={keepalives_idle=5};", 0, "Driver=PostgreSQL ANSI;pqopt={keepalives_idle=5};"},
      {"Driver=SQLite3;Database=w.db;", 0, "Driver=SQLite3;Database=w.db;"},
      {"Driver=SQLite3;Database=w.db;", 5, "Driver=SQLite3;Database=w.db;Timeout=2500;"},
      {"Driver=SQLite3;Database=w.db;timeout=800;", 5, "Driver=SQLite3;Database=w.db;timeout=800;"},
      // Never longer than the driver's own default wait.
      {"Driver=SQLite3;Database=w.db;", 600, "Driver=SQLite3;Database=w.db;"},
      // A DSN-less string that names no known driver, and no string at all.
      {"Driver=/opt/other/libodbc-other.so;Server=h;", 5, "Driver=/opt/other/libodbc-other.so;Server=h;"},
      {"Not Set", 5, "Not Set"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDriverSettings(c.connection, c.queryTimeout), c.expected) << c.connection;
  EXPECT_EQ(DriverFamilyOf("Driver=PostgreSQL ANSI;"), DriverFamily::kPostgres);
  EXPECT_EQ(DriverFamilyOf("DSN=x;Driver=PostgreSQL ANSI;"), DriverFamily::kOther) << "the DSN comes first";
}

// What the SQLite driver does with its busy time-out, which the setting
// above relies on: an insert that waits for another connection's lock
// waits it twice (the driver retries a busy statement, and the wait starts
// afresh), then fails with "database is locked".
TEST(DriverSettings, TheSqliteDriverWaitsItsBusyTimeOutTwiceForAnInsert) {
  TestDatabase db(TestDatabase::kSqlite);
  db.Execute({"CREATE TABLE t (a integer PRIMARY KEY)"});
  DBConnection holder;
  ASSERT_TRUE(holder.Connect(db.connectionString()));
  ASSERT_TRUE(holder.SetAutoCommit(false));
  ASSERT_TRUE(holder.ExecuteDirect("INSERT INTO t VALUES (1)"));
  const int busyMilliseconds = 1500;
  DBConnection waiter;
  ASSERT_TRUE(waiter.Connect(db.connectionString() + "Timeout=" + std::to_string(busyMilliseconds) + ";"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(waiter.ExecuteDirect("INSERT INTO t VALUES (2)"));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(waiter.diagnostics.records.empty());
  EXPECT_EQ(waiter.diagnostics.records[0].nativeError, 5) << waiter.diagnostics.records[0].text;
  EXPECT_GE(waited, std::chrono::milliseconds(2 * busyMilliseconds));
  EXPECT_LT(waited, std::chrono::milliseconds(3 * busyMilliseconds));
  EXPECT_TRUE(holder.Rollback());
}

// The connection's socket: the one that appeared while it connected.
int KeepaliveOption(const OpenSocket& socket, int level, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(socket.descriptor, level, option, &value, &length) != 0) return -1;
  return value;
}

TEST(DriverSettings, PsqlOdbcConnectionsProbeASilentServerWithinMinutes) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  const std::string connectionString = std::getenv("QEX_TEST_PG_CONN");
  struct Case {
    std::string extra;
    int idle;
    int interval;
  };
  for (const Case& c : {Case{"", kKeepaliveIdleSeconds, kKeepaliveIntervalSeconds}, Case{"KeepaliveTime=300;", 300,
                                                                                         kKeepaliveIntervalSeconds}}) {
    const std::vector<OpenSocket> before = OpenSockets();
    DBConnection connection;
    ASSERT_TRUE(connection.Connect(connectionString + c.extra));
    const std::vector<OpenSocket> sockets = NewSockets(before, OpenSockets());
    ASSERT_EQ(sockets.size(), 1U);
    EXPECT_EQ(KeepaliveOption(sockets[0], SOL_SOCKET, SO_KEEPALIVE), 1) << c.extra;
    EXPECT_EQ(KeepaliveOption(sockets[0], IPPROTO_TCP, TCP_KEEPIDLE), c.idle) << c.extra;
    EXPECT_EQ(KeepaliveOption(sockets[0], IPPROTO_TCP, TCP_KEEPINTVL), c.interval) << c.extra;
  }
}

}  // namespace
}  // namespace qex::test
