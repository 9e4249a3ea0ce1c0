// The one statement that inserts a group's new keys and updates its
// existing ones: the counts it tells, and the tables that get it.
#include <gtest/gtest.h>

#include "mover/postgres/postgres_upsert.h"
#include "mover/sqlite/sqlite_upsert.h"
#include "mover/table/load_statements.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

class BulkUpsertTables : public test::WarehouseTest {
 protected:
  void SetUp() override {
    test::WarehouseTest::SetUp();
    if (!HasFatalFailure() && !IsSkipped() && db().kind() == test::TestDatabase::kMariaDb) {
      GTEST_SKIP() << "MariaDB's upserts take their own form (duplicate_key_upsert_test.cpp)";
    }
  }
  // The load's insert into table t, prepared on 'connection'.
  void PrepareTheInsert(DBConnection& connection, DBStatement& insert, const std::string& options = "") const {
    ASSERT_TRUE(connection.Connect(db().connectionString() + options));
    if (db().kind() == test::TestDatabase::kSqlite) {
      insert.NameTable("", "", "t", TableNaming::kTableAlone);
    } else {
      insert.NameTable(db().catalog(), "public", "t", TableNaming::kCatalogSchemaTable);
    }
    ASSERT_TRUE(PrepareInsert(insert));
  }
  std::unique_ptr<GroupedWriter> CreateAsTheLoadDoes(DBConnection& connection, const DBStatement& insert) const {
    if (db().kind() == test::TestDatabase::kPostgres) {
      return PostgresUpsert::Create(connection, insert, PostgresColumnTypes(connection, insert));
    }
    return SqliteUpsert::Create(connection, insert);
  }
};

// Each execution counts what its records did as their own statements would
// have: a key inserted by an earlier execution of the group is updated by a
// later one; a key twice in one execution fails it. On PostgreSQL also where
// psqlODBC reads results through cursors, and in both forms of the
// statement: MERGE counted by the session's row counts, and, where those
// are not kept (track_counts off, as on a server before 15 without MERGE),
// ON CONFLICT counted by RETURNING.
TEST_P(BulkUpsertTables, CountsInsertsAndUpdatesAsTheRecordsOneByOne) {
  const bool pg = db().kind() == test::TestDatabase::kPostgres;
  struct Form {
    std::string options;
    bool countsKept;
  };
  std::vector<Form> forms = {{"", true}};
  if (pg) forms.insert(forms.end(), {{"UseDeclareFetch=1;Fetch=2;", true}, {"", false}, {"UseDeclareFetch=1;Fetch=2;", false}});
  for (const Form& form : forms) {
    const std::string& options = form.options;
    SCOPED_TRACE(options + (form.countsKept ? "" : " track_counts=off"));
    db().Execute({"DROP TABLE IF EXISTS t", "CREATE TABLE t (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                  "INSERT INTO t VALUES (1, 'old1')", "INSERT INTO t VALUES (2, 'old2')"});
    DBConnection connection;
    DBStatement insert(connection);
    PrepareTheInsert(connection, insert, options);
    if (!form.countsKept) {
      ASSERT_TRUE(connection.ExecuteDirect("SET track_counts = off"));
    }
    const std::unique_ptr<GroupedWriter> upsert = CreateAsTheLoadDoes(connection, insert);
    ASSERT_NE(upsert, nullptr);
    const auto add = [&](const char* key, const char* name) {
      insert.columns[0].value = key;
      insert.columns[0].nullFlag = 0;
      insert.columns[1].value = name == nullptr ? "" : name;
      insert.columns[1].nullFlag = name == nullptr ? 1 : 0;
      ASSERT_TRUE(upsert->Carries(insert.columns));
      ASSERT_TRUE(upsert->Add(insert.columns));
    };
    ASSERT_TRUE(connection.SetAutoCommit(false));
    std::size_t inserted = 0, updated = 0;
    add("2", "new2");
    add("3", "new3");
    add("1", nullptr);
    EXPECT_TRUE(upsert->Execute(inserted, updated));
    EXPECT_EQ(inserted, 1u);
    EXPECT_EQ(updated, 2u);
    add("4", "new4");
    add("3", "again3");
    EXPECT_TRUE(upsert->Execute(inserted, updated));
    EXPECT_EQ(inserted, 2u);
    EXPECT_EQ(updated, 3u);
    ASSERT_TRUE(connection.Commit());
    ASSERT_TRUE(connection.SetAutoCommit(true));
    EXPECT_EQ(db().Query("SELECT * FROM t ORDER BY 1"),
              (test::Rows{{"1", std::nullopt}, {"2", "new2"}, {"3", "again3"}, {"4", "new4"}}));
    // A key twice: a new one, and an existing one in another spelling.
    const std::pair<const char*, const char*> pairs[] = {{"5", "5"}, {"4", "04"}};
    for (const auto& [first, second] : pairs) {
      ASSERT_TRUE(connection.SetAutoCommit(false));
      add(first, "first");
      add(second, "second");
      EXPECT_FALSE(upsert->Execute(inserted, updated)) << second;
      EXPECT_EQ(inserted + updated, 5u);
      ASSERT_TRUE(connection.Rollback());
      ASSERT_TRUE(connection.SetAutoCommit(true));
    }
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM t"), "4");
  }
}

// Only where the conflict target, the primary key, is exactly the PK_
// columns and no other unique index reaches beyond them, and there are
// columns to update.
TEST_P(BulkUpsertTables, OnlyWhereThePrimaryKeyIsExactlyTheKeyColumns) {
  struct Case {
    const char* columns;
    bool allowed;
    const char* index = nullptr;
  };
  const Case cases[] = {
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount numeric(12,2), day date", true},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_b, pk_a)", true},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a)", false},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a, pk_b)", true,
       "CREATE UNIQUE INDEX u ON t (pk_a)"},
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30)", false, "CREATE UNIQUE INDEX u ON t (name)"},
      {"pk_id integer NOT NULL, name varchar(30)", false, "CREATE UNIQUE INDEX u ON t (pk_id)"},
      {"id integer NOT NULL PRIMARY KEY, pk_b integer, name varchar(30)", false},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, PRIMARY KEY (pk_a, pk_b)", false},  // nothing to update
  };
  for (const Case& c : cases) {
    db().Execute({"DROP TABLE IF EXISTS t", std::string("CREATE TABLE t (") + c.columns + ")"});
    if (c.index != nullptr) db().Execute({c.index});
    DBConnection connection;
    DBStatement insert(connection);
    PrepareTheInsert(connection, insert);
    EXPECT_EQ(CreateAsTheLoadDoes(connection, insert) != nullptr, c.allowed) << c.columns;
  }
}

QEX_ON_EVERY_DATABASE(BulkUpsertTables);

}  // namespace
}  // namespace qex
