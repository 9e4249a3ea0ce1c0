// The proofs the read through libsqlite3 asks of the driver's connection
// before it takes a table: the same file and nothing the driver's
// connection sees beyond it (an attached database, a temporary object,
// a database in memory); and the driver's busy timeout as it reads it.
#include <gtest/gtest.h>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/sqlite/sqlite_unload.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

struct Prepared {
  bool taken = false;
  std::string why;
  std::vector<std::string> firstRow;  // the first row's values, where taken
};

// Runs 'statements' on a connection of 'connectionString', then asks the
// path for "SELECT * FROM t" as the unload does after its probe.
Prepared PrepareAfter(const std::string& connectionString, const std::vector<std::string>& statements) {
  DBConnection connection;
  Prepared prepared;
  if (!connection.Connect(connectionString)) {
    ADD_FAILURE() << "no connection";
    return prepared;
  }
  for (const std::string& text : statements) {
    DBStatement statement(connection);
    statement.ExecuteAndTestColumns(text);
  }
  DBStatement probe(connection);
  if (!probe.OpenQuery("SELECT * FROM t")) {
    ADD_FAILURE() << "no probe";
    return prepared;
  }
  SqliteUnload unload;
  prepared.taken = unload.Prepare(connection, "t", probe.columns, 0, prepared.why) && unload.Start(prepared.why);
  std::vector<ValueView> values;
  std::size_t column = 0;
  if (prepared.taken && unload.Next(values, column) == BulkUnload::Row::kRow) {
    for (const ValueView& value : values) prepared.firstRow.emplace_back(value.isNull ? "NULL" : value.text);
  }
  return prepared;
}

TEST(SqliteUnload, IsTakenOnlyWhereTheDriversConnectionSeesTheFileAlone) {
  TestDatabase db(TestDatabase::kSqlite);
  db.Execute({"CREATE TABLE t (pk_id integer, name text)", "INSERT INTO t VALUES (1, 'main  ')"});
  const std::string other = db.dir().File("other.db");
  struct Case {
    std::vector<std::string> statements;
    const char* reason;  // empty: taken
  };
  const Case cases[] = {
      {{}, ""},
      {{"ATTACH DATABASE '" + other + "' AS other"}, "a database is attached"},
      {{"CREATE TEMP TABLE t (pk_id integer, name text)", "INSERT INTO temp.t VALUES (2, 'temporary')"},
       "holds temporary objects"},
      {{"CREATE TEMP VIEW v AS SELECT 1"}, "holds temporary objects"},
  };
  for (const Case& c : cases) {
    const Prepared prepared = PrepareAfter(db.connectionString(), c.statements);
    const std::string context = c.statements.empty() ? "plain" : c.statements.front();
    EXPECT_EQ(prepared.taken, std::string(c.reason).empty()) << context << ": " << prepared.why;
    if (prepared.taken) {
      EXPECT_EQ(prepared.firstRow, (std::vector<std::string>{"1", "main"})) << context;
    } else {
      EXPECT_NE(prepared.why.find(c.reason), std::string::npos) << context << ": " << prepared.why;
    }
  }
  const Prepared memory =
      PrepareAfter("Driver=SQLite3;Database=:memory:;", {"CREATE TABLE t (pk_id integer)", "INSERT INTO t VALUES (1)"});
  EXPECT_FALSE(memory.taken);
  EXPECT_NE(memory.why.find("not a file"), std::string::npos) << memory.why;
}

TEST(SqliteUnload, TheBusyTimeoutIsTheDriversReading) {
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;Database=x.db;"), 100000);
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;Database=x.db;Timeout=2500;"), 2500);
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;Timeout=0;"), 1000000);
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;Timeout=-4;"), 1000000);
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;Timeout=2000000;"), 1000000);
  EXPECT_EQ(DriverBusyMilliseconds("Driver=SQLite3;timeout=700;"), 700);
}

}  // namespace
}  // namespace qex::test
