// QEXU001 stopped by a cause that is not the record's: a read-only target, a
// loader without the right to insert, a lock another session holds past the
// QueryTimeout. Nothing of the record is to mend, and the restart message
// says to remove the cause; nothing was committed, so the restart point is
// certain (one FirstRecord, no "else").
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

const std::string kHeader = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";
const std::string kRecords = "2~1~0~one~0~\n2~2~0~two~0~\n";
const std::string kCertainRestart =
    "no record was committed by this run; record 1 failed; once the cause is removed, rerun with FirstRecord=1";

// The connection string with another user and password.
std::string AsUser(const std::string& connection, const std::string& user, const std::string& password) {
  const std::string others = std::regex_replace(connection, std::regex("(UID|PWD)=[^;]*;", std::regex::icase), "");
  return others + "UID=" + user + ";PWD=" + password + ";";
}

class MoverStopCauses : public WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped()) return;
    db().Execute({"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))"});
    WriteFile(work_, kHeader + kRecords);
  }
  void TearDown() override {
    if (db_ == nullptr || user_.empty()) return;
    if (GetParam() == Kind::kPostgres) {
      db().Execute({"DROP OWNED BY " + user_, "DROP ROLE " + user_});
    } else {
      db().Execute({"DROP USER '" + user_ + "'@'%'"});
    }
  }

  ProgramResult Load(const std::string& connection, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + connection, "OutTableName=dst",
                                          "WorkFileName=" + work_, "DataMovementOption=Load"};
    for (const std::string& naming : db().NamingArguments("Out")) arguments.push_back(naming);
    return RunMover(Join(arguments, extra));
  }

  // A user of the server that may read dst but not write it.
  std::string Reader() {
    user_ = "qex_reader_" + std::to_string(getpid());
    const std::string password = "Rd7pass" + std::to_string(getpid());
    if (GetParam() == Kind::kPostgres) {
      db().Execute({"CREATE ROLE " + user_ + " LOGIN PASSWORD '" + password + "'",
                    "GRANT CONNECT ON DATABASE " + db().catalog() + " TO " + user_,
                    "GRANT USAGE ON SCHEMA public TO " + user_, "GRANT SELECT ON dst TO " + user_});
    } else {
      db().Execute({"CREATE USER '" + user_ + "'@'%' IDENTIFIED BY '" + password + "'",
                    "GRANT SELECT ON " + db().catalog() + ".dst TO '" + user_ + "'@'%'"});
    }
    return AsUser(db().connectionString(), user_, password);
  }

  // The connection string of a session whose every transaction is read-only.
  std::string ReadOnly() const {
    const std::string& connection = db().connectionString();
    switch (GetParam()) {
      case Kind::kSqlite:
        return std::regex_replace(connection, std::regex("Database=([^;]*);"), "Database=file:$1?mode=ro;");
      case Kind::kPostgres:
        return connection + "ConnSettings={SET default_transaction_read_only = on};";
      case Kind::kMariaDb:
        return connection + "InitStmt={SET SESSION TRANSACTION READ ONLY};";
    }
    return connection;
  }

  TempDir dir_;
  std::string work_ = dir_.File("dst.dat");
  std::string user_;
};

// The record fails by no fault of its own: the restart message says so,
// with one certain FirstRecord, and nothing reached the table. Where the
// insert is refused when it is prepared ('atSetup'), the load stops before
// its first record.
void ExpectCertainStop(const ProgramResult& r, const TestDatabase& db, const std::string& what, bool atSetup = false) {
  EXPECT_EQ(r.exitStatus, 1) << what << "\n" << r.err;
  EXPECT_EQ(Steps(r), (Numbers{atSetup ? "QEXS0013" : "QEXS0114", "QEXS0001", "QEXI0235", "QEXI0003"}))
      << what << "\n" << r.err;
  EXPECT_EQ(RestartText(r), atSetup ? "no record was loaded by this run; after mending the failure, rerun with "
                                      "FirstRecord=1"
                                    : kCertainRestart)
      << what << "\n" << r.err;
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dst"), Value("0")) << what;
}

TEST_P(MoverStopCauses, ARecordWithNothingToMendIsToldToWaitForTheCause) {
  struct Case {
    std::string what;
    std::string connection;
  };
  std::vector<Case> cases = {{"read-only", ReadOnly()}};
  if (GetParam() != Kind::kSqlite) cases.push_back({"no right to insert", Reader()});
  // MariaDB's driver prepares the insert on the server, which refuses it there.
  const bool atSetup = GetParam() == Kind::kMariaDb;
  // In groups too: the group is rolled back and its records go one by one.
  for (const char* interval : {"1", "100"}) {
    for (const Case& c : cases) {
      ExpectCertainStop(Load(c.connection, {std::string("CommitInterval=") + interval}), db(),
                        c.what + ", CommitInterval=" + interval, atSetup);
    }
  }
  // The cause removed, the same run loads the file.
  const ProgramResult again = Load(db().connectionString());
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("2"));
}

// Another session holds the lock the insert needs (its own insert of the
// same key, not committed) for longer than the QueryTimeout: the wait ends
// within the limit with the database's own answer (on SQLite "database is
// locked"), not with a call the watchdog had to end, and the record is
// certainly not committed.
TEST_P(MoverStopCauses, ALockHeldPastTheQueryTimeoutIsALockNotALostConnection) {
  DBConnection holder;
  ASSERT_TRUE(holder.Connect(db().connectionString()));
  ASSERT_TRUE(holder.SetAutoCommit(false));
  ASSERT_TRUE(holder.ExecuteDirect("INSERT INTO dst VALUES (1, 'held')"));
  const int limit = 4;
  // In groups too: the group waits and is rolled back, then its first record waits.
  for (const char* interval : {"1", "100"}) {
    SCOPED_TRACE(std::string("CommitInterval=") + interval);
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult r =
        Load(db().connectionString(), {"QueryTimeout=" + std::to_string(limit), std::string("CommitInterval=") + interval});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.err.find("SQLState=HYT00"), std::string::npos) << "the watchdog ended the wait\n" << r.err;
    if (GetParam() == Kind::kSqlite) {
      EXPECT_NE(r.err.find("database is locked"), std::string::npos) << r.err;
      // The lock was waited for up to the limit, not given up at once.
      EXPECT_GE(waited, std::chrono::seconds(limit - 1)) << r.err;
    }
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Steps(r), (Numbers{"QEXS0114", "QEXS0001", "QEXI0235", "QEXI0003"})) << r.err;
    EXPECT_EQ(RestartText(r), kCertainRestart) << r.err;
  }
  ASSERT_TRUE(holder.Rollback());
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
}

QEX_ON_EVERY_DATABASE(MoverStopCauses);

}  // namespace
}  // namespace qex::test
