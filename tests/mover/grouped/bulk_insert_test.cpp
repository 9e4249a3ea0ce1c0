// The multi-row inserts of the grouped load: a failed execution tells
// whether the data source refused it for a clash of keys, which sends the
// group on to the multi-row updates, or for anything else.
#include "mover/grouped/bulk_insert.h"

#include <gtest/gtest.h>

#include "mover/postgres/postgres_grouped_writers.h"
#include "mover/sqlite/sqlite_grouped_writers.h"
#include "mover/table/load_statements.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

class BulkInsertTables : public test::WarehouseTest {};

// One writer serves four groups in turn, each in a transaction of its own that is rolled back, so
// each group meets a table holding key 1 alone.
TEST_P(BulkInsertTables, AFailedExecutionTellsAClashOfKeysFromOtherRefusals) {
  if (db().kind() == test::TestDatabase::kMariaDb) GTEST_SKIP() << "MariaDB's grouped loads go one statement per commit";
  // The row with key 1 gives the second group its clash; NOT NULL on name gives the fourth a
  // refusal that is no clash, since its keys 6 and 7 are both new.
  db().Execute({"DROP TABLE IF EXISTS t", "CREATE TABLE t (pk_id integer NOT NULL PRIMARY KEY, name varchar(30) NOT NULL)",
                "INSERT INTO t VALUES (1, 'old')"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db().connectionString()));
  DBStatement insert(connection);
  if (db().kind() == test::TestDatabase::kSqlite) {
    insert.NameTable("", "", "t", TableNaming::kTableAlone);
  } else {
    insert.NameTable(db().catalog(), "public", "t", TableNaming::kCatalogSchemaTable);
  }
  // The writer is built from the prepared statement, so this comes first.
  ASSERT_TRUE(PrepareInsert(insert));
  const std::unique_ptr<GroupedWriter> writer =
      db().kind() == test::TestDatabase::kPostgres
          ? PostgresMultiRowInserts(connection, insert, PostgresColumnTypes(connection, insert))
          : SqliteMultiRowInserts(connection, insert);
  GroupedWriter& bulk = *writer;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> records;  // key, name (null: NULL)
    // True when each Add and the Execute succeed.
    bool sent;
    bool clashed;
  };
  const Case cases[] = {
      {"new keys", {{"2", "a"}, {"3", "b"}}, true, false},
      {"a key the table holds", {{"4", "c"}, {"1", "d"}}, false, true},
      {"a key twice", {{"5", "e"}, {"5", "f"}}, false, true},
      {"a NULL the table refuses", {{"6", "g"}, {"7", nullptr}}, false, false},
  };
  for (const Case& c : cases) {
    // With autocommit off the first group's rows 2 and 3 stay uncommitted, and the rollback below
    // can remove them.
    ASSERT_TRUE(connection.SetAutoCommit(false));
    bool added = true;
    for (const auto& [key, name] : c.records) {
      // The same two columns are refilled for each record: 0 is pk_id, 1 is name.
      insert.columns[0].value = key;
      insert.columns[0].nullFlag = 0;
      insert.columns[1].value = name == nullptr ? "" : name;
      insert.columns[1].nullFlag = name == nullptr ? 1 : 0;
      added = added && bulk.Add(insert.columns);
    }
    std::size_t inserted = 0, updated = 0;
    // A failed Add skips Execute.
    EXPECT_EQ(added && bulk.Execute(inserted, updated), c.sent) << c.what;
    // The fourth group expects false right after the third's true, so a clash must not carry over.
    EXPECT_EQ(bulk.clashed(), c.clashed) << c.what;
    bulk.Discard();
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back.
    ASSERT_TRUE(connection.Rollback());
    ASSERT_TRUE(connection.SetAutoCommit(true));
  }
  // Only 'old' remains; a first group left in place would make it 3.
  EXPECT_EQ(db().Scalar("SELECT count(*) FROM t"), "1");
}

QEX_ON_EVERY_DATABASE(BulkInsertTables);

}  // namespace
}  // namespace qex
