// The scripts in share/sql create the tables every program writes: on each
// database, QEXU002 and the database's own client run them (twice: they may
// be run again), and every program runs against them with its counts and
// messages sent to the tables, as an installation runs them on its first night.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

class ShippedTables : public ::testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(GetParam());
    db_ = std::make_unique<TestDatabase>(GetParam());
  }

  std::string ScriptPath(const std::string& script) const {
    static const std::map<TestDatabase::Kind, std::string> folders = {
        {TestDatabase::kSqlite, "sqlite"}, {TestDatabase::kPostgres, "postgresql"}, {TestDatabase::kMariaDb, "mariadb"}};
    return std::string(QEX_SOURCE_DIR) + "/share/sql/" + folders.at(GetParam()) + "/" + script;
  }

  // The arguments every run gets: the warehouse, its naming, the counts
  // and the messages into the tables.
  std::vector<std::string> Warehouse(std::vector<std::string> more) const {
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + db_->connectionString(), "Audit=Yes",
                                          "ErrorMessageOutput=TargetDatabase"};
    for (const std::string& naming : db_->NamingArguments("Out")) arguments.push_back(naming);
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  // Runs a program that must succeed with every message in the table: none
  // reaches the console, so no message or audit row was lost.
  void RunCleanly(const std::string& program, const std::vector<std::string>& arguments) {
    const ProgramResult result = RunProgram(program, Warehouse(arguments));
    EXPECT_EQ(result.exitStatus, 0) << program << "\n" << result.out << result.err;
    EXPECT_EQ(MessageNumbers(result.err), Numbers{}) << program << "\n" << result.err;
    ++runs_[program];
  }

  std::string DateLiteral(const std::string& date) const {
    return GetParam() == TestDatabase::kSqlite ? "julianday('" + date + "')" : "DATE '" + date + "'";
  }

  // The message numbers a program left in the table, in the order written.
  Numbers MessageRows(const std::string& program) const {
    Numbers numbers;
    for (const Row& row : db_->Query("SELECT message_number FROM dw_message_table WHERE program_name = '" + program +
                                     "' ORDER BY message_id"))
      numbers.push_back(*row[0]);
    return numbers;
  }

  std::unique_ptr<TestDatabase> db_;
  std::map<std::string, int> runs_;
};

TEST_P(ShippedTables, EveryProgramWritesItsCountsAndMessagesIntoTheTablesTheScriptsCreate) {
  // The log tables first, with the messages on the console: there is no
  // message table yet. Each script runs twice, the second time over the
  // tables the first made.
  for (int pass = 0; pass < 2; ++pass) {
    const ProgramResult logTables =
        RunProgram("QEXU002", {"DBConnectionOutParameter=" + db_->connectionString(),
                               "SQLFileName=" + ScriptPath("log_tables.sql")});
    ASSERT_EQ(logTables.exitStatus, 0) << logTables.err;
    for (const char* script : {"batch_tables.sql", "ddlgen_tables.sql"})
      RunCleanly("QEXU002", {"SQLFileName=" + ScriptPath(script)});
  }

  // Batch control: the installation's first batch, then a night's open
  // and close.
  db_->Execute({"INSERT INTO dw_batch_control VALUES (41, " + DateLiteral("2003-05-10") + ", 1)"});
  const std::vector<std::string> batchTable = {"OutTableName=dw_batch_control"};
  RunCleanly("QEXBM01", batchTable);
  {
    // The unique index on open rows refuses a second open batch.
    DBConnection other;
    ASSERT_TRUE(other.Connect(db_->connectionString()));
    EXPECT_FALSE(other.ExecuteDirect("INSERT INTO dw_batch_control VALUES (99, " + DateLiteral("2003-06-01") +
                                     ", 0)"));
  }
  EXPECT_EQ(db_->Scalar("SELECT count(*) FROM dw_batch_control WHERE batch_complete_flag = 0"), "1");
  RunCleanly("QEXBM02", batchTable);

  // The mover: an unload, a load and a transfer of a small table.
  db_->Execute({"CREATE TABLE store (pk_store integer NOT NULL PRIMARY KEY, name varchar(30))",
                "CREATE TABLE dim_store (pk_store integer NOT NULL PRIMARY KEY, name varchar(30))",
                "INSERT INTO store VALUES (1, 'Rive Gauche')", "INSERT INTO store VALUES (2, 'Harbour')"});
  const std::string workFile = "WorkFileName=" + db_->dir().File("store.dat");
  std::vector<std::string> mover = {"DBConnectionInParameter=" + db_->connectionString(), "InTableName=store",
                                    "OutTableName=dim_store", workFile};
  for (const std::string& naming : db_->NamingArguments("In")) mover.push_back(naming);
  for (const char* movement : {"Unload", "Load"}) {
    std::vector<std::string> arguments = mover;
    arguments.push_back(std::string("DataMovementOption=") + movement);
    RunCleanly("QEXU001", arguments);
  }
  std::vector<std::string> transfer = mover;
  transfer.insert(transfer.end(), {"DataMovementOption=Transfer", "InsertUpdateOption=InsertThenUpdate"});
  RunCleanly("QEXU001", transfer);
  EXPECT_EQ(db_->Scalar("SELECT count(*) FROM dim_store"), "2");

  // The DDL generators over the metadata tables.
  db_->Execute({"INSERT INTO dw_ddl_gen_table VALUES ('y', 'region', 'v_region', 'detail', 'DATA01', 'INDEX01', '" +
                    db_->dir().File("region.sql") + "', '" + db_->dir().File("v_region.sql") + "')",
                "INSERT INTO dw_ddl_gen_columns VALUES ('region', 'region_code', 'region', 'char(2)', 1, 1, 'N')",
                "INSERT INTO dw_ddl_gen_columns VALUES ('region', 'region_name', 'name', 'varchar(40)', 2, 0, 'Y')"});
  RunCleanly("QEXU003", {});
  EXPECT_NE(ReadFile(db_->dir().File("region.sql")).find("region_name"), std::string::npos);
  // QEXU004 takes its connection and names from its profile and always
  // writes its messages on the console; its count goes to the table.
  const std::string schema = db_->schema().empty() ? "main" : db_->schema();
  WriteFile(db_->dir().File("qexu004.profile"), "ConnectionString=" + db_->connectionString() +
                                                    "\nCatalogName=" + db_->catalog() + "\nSchemaName=" + schema +
                                                    "\n");
  std::vector<std::string> ddl = {"Audit=Yes"};
  for (const std::string& naming : db_->NamingArguments("Out")) ddl.push_back(naming);
  const ProgramResult tablespaces =
      RunProgram("QEXU004", ddl, "", {"QEXU004_PROFILE=" + db_->dir().File("qexu004.profile")});
  EXPECT_EQ(tablespaces.exitStatus, 0) << tablespaces.err;
  EXPECT_EQ(MessageNumbers(tablespaces.err), (Numbers{"QEXI0001", "QEXI0002", "QEXI0003"})) << tablespaces.err;
  ++runs_["QEXU004"];

  // QEXU002 with a statement of its own.
  WriteFile(db_->dir().File("rename.sql"), "UPDATE dim_store SET name = 'North' WHERE pk_store = 1;\n");
  RunCleanly("QEXU002", {"SQLFileName=" + db_->dir().File("rename.sql")});

  // A failing run: a second open batch is refused, and its messages are
  // in the table, in the order written.
  RunCleanly("QEXBM01", batchTable);
  const ProgramResult refused = RunProgram("QEXBM01", Warehouse(batchTable));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(refused.err), Numbers{}) << refused.err;
  ++runs_["QEXBM01"];
  const Numbers opening = {"QEXI0001", "QEXI0002", "QEXI0003"};
  Numbers batchOpen = opening;
  batchOpen.insert(batchOpen.end(), opening.begin(), opening.end());
  batchOpen.insert(batchOpen.end(), {"QEXI0001", "QEXI0002", "QEXS0129", "QEXS0001", "QEXI0003"});
  EXPECT_EQ(MessageRows("QEXBM01"), batchOpen);

  // Every run but QEXU004's wrote its start and end into the message table,
  // and every run its counts into the audit table.
  for (const auto& [program, runs] : runs_) {
    if (program == "QEXU004") continue;
    const std::string ended = db_->Scalar("SELECT count(*) FROM dw_message_table WHERE program_name = '" + program +
                                          "' AND message_number = 'QEXI0003'")
                                  .value_or("");
    EXPECT_EQ(ended, std::to_string(runs)) << program;
  }
  std::map<std::string, std::string> auditRows;
  for (const Row& row : db_->Query("SELECT program_name, count(*) FROM dw_audit_table GROUP BY program_name"))
    auditRows[*row[0]] = *row[1];
  // QEXBM01 two rows a run, QEXBM02 one, QEXU002 two; QEXU001 two for an
  // unload, four for a load, six for a transfer; QEXU003 and QEXU004 one.
  EXPECT_EQ(auditRows, (std::map<std::string, std::string>{{"QEXBM01", "6"},
                                                           {"QEXBM02", "1"},
                                                           {"QEXU001", "12"},
                                                           {"QEXU002", "10"},
                                                           {"QEXU003", "1"},
                                                           {"QEXU004", "1"}}));
  EXPECT_EQ(db_->Scalar("SELECT total_rows FROM dw_audit_table WHERE program_name = 'QEXBM02'"), "1");
}

// The value of a setting of an ODBC connection string ("Port").
std::string Setting(const std::string& connectionString, const std::string& name) {
  const std::size_t at = connectionString.find(name + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 1;
  return connectionString.substr(from, connectionString.find(';', from) - from);
}

// The database's own client takes the scripts too, each of them twice.
TEST_P(ShippedTables, TheDatabasesOwnClientRunsEachScriptTwice) {
  const std::string& c = db_->connectionString();
  for (const char* script : {"log_tables.sql", "batch_tables.sql", "ddlgen_tables.sql", "checkpoint_table.sql"}) {
    for (int pass = 0; pass < 2; ++pass) {
      ProgramResult result;
      switch (GetParam()) {
        case TestDatabase::kSqlite:
          result = RunProgram("/bin/sh", {"-c", "exec sqlite3 -bail \"$0\" < \"$1\"", Setting(c, "Database"),
                                          ScriptPath(script)});
          break;
        case TestDatabase::kPostgres:
          result = RunProgram("/usr/bin/psql",
                              {"-q", "-X", "-v", "ON_ERROR_STOP=1", "-h", Setting(c, "Server"), "-p", Setting(c, "Port"),
                               "-U", Setting(c, "UID"), "-d", db_->catalog(), "-f", ScriptPath(script)},
                              "", {"PGPASSWORD=" + Setting(c, "PWD")});
          break;
        case TestDatabase::kMariaDb:
          result = RunProgram("/bin/sh", {"-c", "exec mariadb --no-defaults -h \"$0\" -P \"$1\" -u \"$2\" \"$3\" < \"$4\"",
                                          Setting(c, "Server"), Setting(c, "Port"), Setting(c, "UID"), db_->catalog(),
                                          ScriptPath(script)},
                              "", {"MYSQL_PWD=" + Setting(c, "PWD")});
          break;
      }
      EXPECT_EQ(result.exitStatus, 0) << script << " " << pass << "\n" << result.out << result.err;
    }
  }
  for (const char* table : {"dw_message_table", "dw_audit_table", "dw_batch_control", "dw_ddl_gen_table",
                            "dw_ddl_gen_columns"})
    EXPECT_EQ(db_->Scalar(std::string("SELECT count(*) FROM ") + table), "0") << table;
  // A Galera cluster stalls on a table without a primary key, and
  // replicates InnoDB tables only.
  if (GetParam() == TestDatabase::kMariaDb) {
    EXPECT_EQ(db_->Scalar("SELECT count(*) FROM information_schema.tables t WHERE t.table_schema = DATABASE() AND "
                          "(t.engine <> 'InnoDB' OR NOT EXISTS (SELECT 1 FROM information_schema.table_constraints k "
                          "WHERE k.table_schema = t.table_schema AND k.table_name = t.table_name AND "
                          "k.constraint_type = 'PRIMARY KEY'))"),
              "0");
    EXPECT_EQ(db_->Scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = DATABASE()"), "6");
  }
}

QEX_ON_EVERY_DATABASE(ShippedTables);

}  // namespace
}  // namespace qex::test
