// Multi-row updates: their text, and the tables whose keys allow them.
#include "mover/grouped/bulk_update.h"

#include <gtest/gtest.h>

#include "mover/postgres/postgres_grouped_writers.h"
#include "mover/sqlite/sqlite_grouped_writers.h"
#include "mover/table/load_statements.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

using test::ColumnsNamed;

TEST(BulkUpdateText, SetsTheOtherColumnsFromTheValuesByKey) {
  const ColumnSet columns = ColumnsNamed({"PK_A", "X", "PK_B", "Y"});
  EXPECT_EQ(MultiRowUpdateText("W.dbo.T", columns, 2, {}),
            "UPDATE W.dbo.T AS q SET X = v.column2 , Y = v.column4 FROM (VALUES ( ? , ? , ? , ? ) , "
            "( ? , ? , ? , ? )) AS v WHERE q.PK_A = v.column1 AND q.PK_B = v.column3");
  EXPECT_EQ(MultiRowUpdateText("t", ColumnsNamed({"PK_A", "X"}), 1, {"int4", "numeric"}),
            "UPDATE t AS q SET X = v.column2 FROM (VALUES ( CAST(? AS int4) , CAST(? AS numeric) )) AS v "
            "WHERE q.PK_A = v.column1");
}

class BulkUpdateTables : public test::WarehouseTest {};

// As the load asks for it: with the data source's dialect and column types.
std::unique_ptr<GroupedWriter> CreateAsTheLoadDoes(DBConnection& connection, const DBStatement& update) {
  if (std::string(connection.dbms().name()) == "PostgreSQL") {
    return PostgresMultiRowUpdates(connection, update, PostgresColumnTypes(connection, update));
  }
  return SqliteMultiRowUpdates(connection, update);
}

// Only a table whose primary key and every unique index lie within the key
// columns gets multi-row updates: elsewhere a record may find several rows
// (a unique index may be partial), or the order of the rows decide a clash.
TEST_P(BulkUpdateTables, OnlyWhereTheKeysIdentifyEachRow) {
  if (db().kind() == test::TestDatabase::kMariaDb) GTEST_SKIP() << "MariaDB's grouped loads update record by record";
  const bool lite = db().kind() == test::TestDatabase::kSqlite;
  struct Case {
    const char* columns;
    bool allowed;
    const char* index = nullptr;
  };
  const Case cases[] = {
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount numeric(12,2), day date", true},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a)", true},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_b, pk_a)", true},
      {"pk_id integer, name varchar(30)", false},
      {"pk_id integer NOT NULL, name varchar(30)", false, "CREATE UNIQUE INDEX u ON t (pk_id)"},
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30)", false, "CREATE UNIQUE INDEX u ON t (name)"},
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30) UNIQUE", false},
      {"pk_id integer NOT NULL PRIMARY KEY, pk_b integer, name varchar(30), UNIQUE (pk_b, name)", false},
      {"id integer NOT NULL PRIMARY KEY, pk_b integer, name varchar(30)", false},
      {"pk_a integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a, name)", false},
      {"pk_id integer NOT NULL PRIMARY KEY", false},  // nothing to set
  };
  for (const Case& c : cases) {
    db().Execute({"DROP TABLE IF EXISTS t", std::string("CREATE TABLE t (") + c.columns + ")"});
    if (c.index != nullptr) db().Execute({c.index});
    DBConnection connection;
    ASSERT_TRUE(connection.Connect(db().connectionString()));
    DBStatement update(connection);
    if (lite) {
      update.NameTable("", "", "t", TableNaming::kTableAlone);
    } else {
      update.NameTable(db().catalog(), "public", "t", TableNaming::kCatalogSchemaTable);
    }
    if (!PrepareUpdate(update)) {
      EXPECT_FALSE(c.allowed) << c.columns;
      continue;
    }
    EXPECT_EQ(CreateAsTheLoadDoes(connection, update) != nullptr, c.allowed) << c.columns;
  }
  // A table of the same name elsewhere does not lend it its keys.
  if (!lite) {
    db().Execute({"DROP TABLE IF EXISTS t", "CREATE TABLE t (pk_id integer, name varchar(30))",
                  "CREATE SCHEMA other", "CREATE TABLE other.t (pk_id integer PRIMARY KEY, name varchar(30))"});
    DBConnection connection;
    ASSERT_TRUE(connection.Connect(db().connectionString()));
    DBStatement update(connection);
    update.NameTable(db().catalog(), "public", "t", TableNaming::kCatalogSchemaTable);
    ASSERT_TRUE(PrepareUpdate(update));
    EXPECT_EQ(CreateAsTheLoadDoes(connection, update), nullptr);
  }
}

QEX_ON_EVERY_DATABASE(BulkUpdateTables);

}  // namespace
}  // namespace qex
