// QEXU001 with Retries on one server, a second session forcing a transient
// conflict on the load mid-way: on PostgreSQL a serializable session whose
// update waits for the other session's, which then commits (40001); on
// MariaDB a deadlock, the load waiting for the other session's unique value
// while that session asks for the row the load just inserted (1213). With
// Retries=0 the load fails there, as without the parameter; with Retries=3
// the record or group that met the conflict goes again, is reported once,
// and the table ends as a load without the other session would leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

// Six records, n1 to n6; the conflict comes at record 4.
std::string SixRecords() {
  std::string text = kDstHeader;
  for (int i = 1; i <= 6; ++i) {
    text += "3~" + std::to_string(i) + "~0~n" + std::to_string(i) + "~0~" + std::to_string(i) + "~0~\n";
  }
  return text;
}

const Rows kLoaded = {{"1", "n1"}, {"2", "n2"}, {"3", "n3"}, {"4", "n4"}, {"5", "n5"}, {"6", "n6"}};

// The other session: it holds its locks from the start of the load; once a
// session of the load's database waits for a lock, it does 'then' (which
// ends its transaction) on a thread of its own.
class OtherSession {
 public:
  OtherSession(const TestDatabase& db, const std::vector<std::string>& holding, const std::string& waiting,
               std::function<void(DBConnection&)> then)
      : db_(db) {
    EXPECT_TRUE(connection_.Connect(db.connectionString()));
    EXPECT_TRUE(connection_.SetAutoCommit(false));
    for (const std::string& statement : holding) EXPECT_TRUE(connection_.ExecuteDirect(statement)) << statement;
    thread_ = std::thread([this, waiting, then] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (db_.Scalar(waiting) == Value("0") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      then(connection_);
    });
  }
  ~OtherSession() {
    if (thread_.joinable()) thread_.join();
  }
  void Join() { thread_.join(); }

 private:
  const TestDatabase& db_;
  DBConnection connection_;
  std::thread thread_;
};

struct LoadRun {
  ProgramResult result;
  Rows table;
};

LoadRun LoadWithConflict(const TestDatabase& db, const std::string& work, const std::vector<std::string>& arguments,
                     const std::function<std::unique_ptr<OtherSession>()>& other) {
  const std::unique_ptr<OtherSession> session = other();
  LoadRun run;
  const std::vector<std::string> load = {"WorkFileName=" + work, "DataMovementOption=Load"};
  run.result = RunMover(Join(Join(TableArguments(db, "Out", "dst"), load), arguments));
  session->Join();
  run.table = db.Query("SELECT pk_id, name FROM dst ORDER BY pk_id");
  return run;
}

bool Has(const Numbers& numbers, const char* number) {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

TEST(MoverConflictRetries, PostgresSerializationFailureFailsWithoutRetriesAndIsRetriedWithThem) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.CreateLogTables();
  db.Execute({"ALTER DATABASE \"" + db.catalog() + "\" SET default_transaction_isolation TO 'serializable'"});
  TempDir dir;
  const std::string work = dir.File("dst.dat");
  WriteFile(work, SixRecords());
  // Record 2's row is there, and the other session's update of it holds
  // until the load's update (UpdateThenInsert: its first statement; the
  // first group's upsert) waits; the commit then fails the load's, whose
  // snapshot is older.
  const auto other = [&db] {
    db.Execute({"DROP TABLE IF EXISTS dst", kCreateDst, "INSERT INTO dst VALUES (2, 'old2', 0)"});
    return std::make_unique<OtherSession>(
        // Itself not serializable: its commit must pass.
        db, std::vector<std::string>{"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
                                     "UPDATE dst SET name = 'other2' WHERE pk_id = 2"},
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'",
        [](DBConnection& connection) { EXPECT_TRUE(connection.Commit()); });
  };
  const std::vector<std::string> policy = {"InsertUpdateOption=UpdateThenInsert"};

  const LoadRun failed = LoadWithConflict(db, work, Join(policy, {"Retries=0"}), other);
  EXPECT_EQ(failed.result.exitStatus, 1);
  EXPECT_EQ(Steps(failed.result), (Numbers{"QEXS0029", "QEXS0001", "QEXI0235", "QEXI0003"})) << failed.result.err;
  EXPECT_NE(failed.result.err.find("SQLState=40001"), std::string::npos) << failed.result.err;
  EXPECT_EQ(failed.table, (Rows{{"1", "n1"}, {"2", "other2"}}));

  const LoadRun record = LoadWithConflict(db, work, Join(policy, {"Retries=3"}), other);
  EXPECT_EQ(record.result.exitStatus, 0) << record.result.err;
  EXPECT_EQ(Steps(record.result), (Numbers{"QEXI0341", "QEXI0003"})) << record.result.err;
  EXPECT_NE(record.result.err.find("2, retry 1 of 3, after 0.1 s"), std::string::npos) << record.result.err;
  EXPECT_EQ(record.table, kLoaded);

  // The groups through COPY (its own session meets the conflict) and through ODBC.
  for (const char* path : {"COPY", "ODBC"}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> grouped = {"Retries=3", "CommitInterval=3", std::string("BulkPath=") + path};
    const LoadRun group = LoadWithConflict(db, work, Join(policy, grouped), other);
    EXPECT_EQ(group.result.exitStatus, 0) << group.result.err;
    EXPECT_EQ(Steps(group.result), (Numbers{"QEXI0340", "QEXI0003"})) << group.result.err;
    EXPECT_NE(group.result.err.find("records 1 to 3, retry 1 of 3"), std::string::npos) << group.result.err;
    EXPECT_EQ(group.table, kLoaded);
  }
}

TEST(MoverConflictRetries, MariaDbDeadlockFailsWithoutRetriesAndIsRetriedWithThem) {
  QEX_REQUIRE_DATABASE(TestDatabase::kMariaDb);
  TestDatabase db(TestDatabase::kMariaDb);
  db.CreateLogTables();
  TempDir dir;
  const std::string work = dir.File("dst.dat");
  WriteFile(work, SixRecords());
  // The other session has changed many rows (so that the server ends the
  // load's transaction, the smaller, to break the deadlock) and holds the
  // name of record 4; once the load waits for it, the other session asks
  // for the row the load has just inserted.
  const auto other = [&db] {
    db.Execute({"DROP TABLE IF EXISTS dst", "DROP TABLE IF EXISTS ballast",
                "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) NOT NULL UNIQUE, "
                "amount numeric(8,2)) ENGINE=InnoDB",
                "CREATE TABLE ballast (id integer PRIMARY KEY, n integer) ENGINE=InnoDB",
                "INSERT INTO ballast SELECT seq, 0 FROM seq_1_to_300"});
    return std::make_unique<OtherSession>(
        db, std::vector<std::string>{"UPDATE ballast SET n = n + 1", "INSERT INTO dst VALUES (99, 'n4', 0)"},
        // A statement of the load that has run for a while waits (the
        // server's INNODB_TRX does not always list such a wait).
        "SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID() "
        "AND COMMAND <> 'Sleep' AND TIME_MS > 300 AND (INFO LIKE 'INSERT%' OR INFO LIKE 'LOAD DATA%')",
        [](DBConnection& connection) {
          EXPECT_TRUE(connection.ExecuteDirect("SELECT name FROM dst WHERE pk_id = 4 FOR UPDATE"));
          EXPECT_TRUE(connection.Rollback());
        });
  };

  const LoadRun failed = LoadWithConflict(db, work, {"Retries=0"}, other);
  EXPECT_EQ(failed.result.exitStatus, 1);
  EXPECT_EQ(Steps(failed.result), (Numbers{"QEXS0114", "QEXS0001", "QEXI0235", "QEXI0003"})) << failed.result.err;
  EXPECT_NE(failed.result.err.find("SQLNativeError=1213"), std::string::npos) << failed.result.err;
  EXPECT_EQ(failed.table, (Rows{{"1", "n1"}, {"2", "n2"}, {"3", "n3"}}));

  const LoadRun record = LoadWithConflict(db, work, {"Retries=3"}, other);
  EXPECT_EQ(record.result.exitStatus, 0) << record.result.err;
  EXPECT_EQ(Steps(record.result), (Numbers{"QEXI0341", "QEXI0003"})) << record.result.err;
  EXPECT_EQ(record.table, kLoaded);

  // InsertOnly groups go by LOAD DATA: its session meets the conflict.
  const LoadRun group = LoadWithConflict(db, work, {"Retries=3", "CommitInterval=3"}, other);
  EXPECT_EQ(group.result.exitStatus, 0) << group.result.err;
  EXPECT_TRUE(Has(Steps(group.result), "QEXI0340")) << group.result.err;
  EXPECT_FALSE(Has(Steps(group.result), "QEXI0341")) << group.result.err;
  EXPECT_EQ(group.table, kLoaded);
}

// The audit writer retries as the load does: the first audit row's insert
// waits (its trigger updates a row the other session holds) and fails on
// that session's commit. Without retries its count is reported instead
// (QEXS0203); with them the row is written and the retry said (QEXI0311).
TEST(MoverConflictRetries, PostgresAuditRowThatMeetsASerializationFailureIsWrittenAtALaterTry) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  db.CreateLogTables();
  db.Execute({"ALTER DATABASE \"" + db.catalog() + "\" SET default_transaction_isolation TO 'serializable'",
              "CREATE TABLE lockbox (id integer PRIMARY KEY, n integer)", "INSERT INTO lockbox VALUES (1, 0)",
              "CREATE FUNCTION audit_touches() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "UPDATE lockbox SET n = n + 1 WHERE id = 1; RETURN NEW; END $$",
              "CREATE TRIGGER audit_touches BEFORE INSERT ON dw_audit_table FOR EACH ROW "
              "EXECUTE FUNCTION audit_touches()"});
  TempDir dir;
  const std::string work = dir.File("dst.dat");
  WriteFile(work, SixRecords());
  const auto other = [&db] {
    db.Execute({"DROP TABLE IF EXISTS dst", kCreateDst, "DELETE FROM dw_audit_table"});
    return std::make_unique<OtherSession>(
        db, std::vector<std::string>{"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
                                     "UPDATE lockbox SET n = 100 WHERE id = 1"},
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'",
        [](DBConnection& connection) { EXPECT_TRUE(connection.Commit()); });
  };
  const auto audited = [&db] { return db.Scalar("SELECT count(*) FROM dw_audit_table"); };

  const LoadRun lost = LoadWithConflict(db, work, {"Audit=Yes", "Retries=0"}, other);
  EXPECT_EQ(lost.result.exitStatus, 0) << lost.result.err;
  EXPECT_EQ(Steps(lost.result), (Numbers{"QEXS0203", "QEXI0003"})) << lost.result.err;
  EXPECT_NE(lost.result.err.find("SQLState=40001"), std::string::npos) << lost.result.err;
  EXPECT_EQ(audited(), Value("3"));

  const LoadRun retried = LoadWithConflict(db, work, {"Audit=Yes", "Retries=3"}, other);
  EXPECT_EQ(retried.result.exitStatus, 0) << retried.result.err;
  EXPECT_EQ(Steps(retried.result), (Numbers{"QEXI0311", "QEXI0003"})) << retried.result.err;
  EXPECT_NE(retried.result.err.find("2 tries; Num Recs Read from WorkFile:"), std::string::npos) << retried.result.err;
  EXPECT_EQ(audited(), Value("4"));
  EXPECT_EQ(retried.table, kLoaded);
}

// A Retries that is not a whole number is refused before anything is
// connected, as QueryTimeout is.
TEST(MoverConflictRetries, RetriesThatIsNotAWholeNumberIsRefusedAtTheStart) {
  for (const char* value : {"-1", "three", "1.5", "2147484"}) {
    SCOPED_TRACE(value);
    const ProgramResult r = RunMover({"DBConnectionOutParameter=DSN=none", "OutTableName=dst",
                                      "WorkFileName=/nonexistent/dst.dat", "DataMovementOption=Load",
                                      std::string("Retries=") + value});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(Steps(r), (Numbers{"QEXS0310", "QEXS0001"})) << r.err;
  }
}

}  // namespace
}  // namespace qex::test
