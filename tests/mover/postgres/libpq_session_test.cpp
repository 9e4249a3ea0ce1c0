// The libpq session beside a psqlODBC connection: its parameters from the
// driver's completed connection string, the proof that it reached the same
// server, database and user, and the ODBC session's settings taken over.
#include "mover/postgres/libpq_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/mover/side_session_test_support.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::TestDatabase;

std::string ValueOf(const std::vector<LibpqParameter>& parameters, const std::string& key) {
  const auto found = std::find_if(parameters.begin(), parameters.end(),
                                  [&key](const LibpqParameter& parameter) { return parameter.first == key; });
  return found == parameters.end() ? "(none)" : found->second;
}

TEST(LibpqParameters, TheDriversKeysBecomeLibpqsKeywords) {
  struct Case {
    const char* completed;
    std::vector<std::pair<const char*, const char*>> expected;
  };
  const Case cases[] = {
      {"DSN=dw;DATABASE=warehouse;SERVER=db.example;PORT=5433;UID=etl;PWD=s;ecret;SSLmode=require;",
       {{"host", "db.example"}, {"port", "5433"}, {"dbname", "warehouse"}, {"user", "etl"}, {"password", "s"},
        {"sslmode", "require"}, {"keepalives", "1"}, {"keepalives_idle", "60"}, {"keepalives_interval", "10"},
        {"connect_timeout", "5"}}},
      // The long names, a braced password, and the driver's keepalives.
      {"Driver={PostgreSQL ANSI};Servername=h;Database=d;Username=u;Password={a;b}}c};KeepaliveTime=30;"
       "KeepaliveInterval=0;",
       {{"host", "h"}, {"dbname", "d"}, {"user", "u"}, {"password", "a;b}c"}, {"keepalives_idle", "30"},
        {"keepalives_interval", "10"}, {"port", "(none)"}}},
      // pqopt holds libpq's own keywords, which win.
      {"SERVER=h;PORT=1;pqopt={port=2 keepalives_idle=7 sslrootcert=/etc/ca.pem};",
       {{"host", "h"}, {"port", "2"}, {"keepalives_idle", "7"}, {"sslrootcert", "/etc/ca.pem"}}},
  };
  for (const Case& c : cases) {
    const std::vector<LibpqParameter> parameters = LibpqParameters(c.completed, 5);
    for (const auto& [key, value] : c.expected) EXPECT_EQ(ValueOf(parameters, key), value) << c.completed << " " << key;
  }
}

class LibpqSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
    db_ = std::make_unique<TestDatabase>(TestDatabase::kPostgres);
  }
  std::unique_ptr<TestDatabase> db_;
};

// The session reaches the ODBC session's server, database and user, and
// shapes values as the ODBC session does, also where the driver's own
// settings (ConnSettings) changed them.
TEST_F(LibpqSessionTest, OpensBesideTheOdbcSessionWithItsSettings) {
  DBConnection odbc;
  ASSERT_TRUE(odbc.Connect(db_->connectionString() +
                           "ConnSettings={SET extra_float_digits = -2; SET DateStyle = 'ISO, DMY'};"));
  LibpqSession session;
  std::string why;
  ASSERT_TRUE(session.Open(odbc.completedConnectionString(), odbc, 0, why)) << why;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(session.Run("SELECT current_database(), current_setting('extra_float_digits'), "
                          "current_setting('DateStyle'), CAST($1 AS float8)::text",
                          {"0.1"}, &rows));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{db_->catalog(), "-2", "ISO, DMY", "0.1"}}));
}

// A connection that fails, or that reaches another database, is no session;
// the reason never shows the password.
TEST_F(LibpqSessionTest, AConnectionElsewhereOrRefusedIsNoSession) {
  DBConnection odbc;
  ASSERT_TRUE(odbc.Connect(db_->connectionString()));
  const std::string completed = odbc.completedConnectionString();
  test::ExpectNoSession<LibpqSession>(
      odbc, {{completed + "PWD=" + test::kWrongPassword + ";", "no libpq connection"},
             {completed + "DATABASE=postgres;", "another server, database or user"}});
}

}  // namespace
}  // namespace qex
