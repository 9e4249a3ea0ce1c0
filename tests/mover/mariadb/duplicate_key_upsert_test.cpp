// MariaDB's upsert of a group, INSERT ... ON DUPLICATE KEY UPDATE: the counts
// it tells, and the tables and values that get it.
#include "mover/mariadb/duplicate_key_upsert.h"

#include <gtest/gtest.h>

#include "mover/table/load_statements.h"
#include "mover/mariadb/mariadb_catalog.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

class DuplicateKeyUpserts : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(test::TestDatabase::kMariaDb);
    db_ = std::make_unique<test::TestDatabase>(test::TestDatabase::kMariaDb);
  }
  // The load's insert into table t, prepared on 'connection', and the upsert
  // as the load creates it.
  std::unique_ptr<DuplicateKeyUpsert> Create(DBConnection& connection, DBStatement& insert) const {
    EXPECT_TRUE(connection.Connect(db_->connectionString()));
    insert.NameTable("", db_->catalog(), "t", TableNaming::kSchemaTable);
    EXPECT_TRUE(PrepareInsert(insert));
    return DuplicateKeyUpsert::Create(connection, insert, MariaDbStatementValueBytes(connection));
  }
  std::unique_ptr<test::TestDatabase> db_;
};

// Each execution counts what its records did as their own statements would
// have: a key twice in one execution is inserted, then updated; an update
// to the values a row holds counts as an update; keys compare as the
// column's collation compares them.
TEST_F(DuplicateKeyUpserts, CountsInsertsAndUpdatesAsTheRecordsOneByOne) {
  db_->Execute(
      {"CREATE TABLE t (pk_id integer NOT NULL, pk_code varchar(4) NOT NULL, name varchar(30), "
       "PRIMARY KEY (pk_id, pk_code))",
       "INSERT INTO t VALUES (1, 'a', 'old1'), (2, 'b', 'old2')"});
  DBConnection connection;
  DBStatement insert(connection);
  const std::unique_ptr<DuplicateKeyUpsert> upsert = Create(connection, insert);
  ASSERT_NE(upsert, nullptr);
  const auto add = [&](const char* id, const char* code, const char* name) {
    insert.columns[0].value = id;
    insert.columns[1].value = code;
    insert.columns[2].value = name == nullptr ? "" : name;
    insert.columns[2].nullFlag = name == nullptr ? 1 : 0;
    ASSERT_TRUE(upsert->Carries(insert.columns));
    upsert->Add(insert.columns);
  };
  ASSERT_TRUE(connection.SetAutoCommit(false));
  std::size_t inserted = 0, updated = 0;
  add("2", "b", "old2");  // found, nothing changes
  add("3", "c", "new3");
  add("1", "A", nullptr);    // row (1, 'a') in a case-blind collation
  add("3", "c ", "again3");  // the same key: trailing blanks pad
  EXPECT_TRUE(upsert->Execute(inserted, updated));
  EXPECT_EQ(inserted, 1u);
  EXPECT_EQ(updated, 3u);
  add("4", "d", "new4");
  add("4", "d", "new4");
  EXPECT_TRUE(upsert->Execute(inserted, updated));
  EXPECT_EQ(inserted, 2u);
  EXPECT_EQ(updated, 4u);
  // A refused value fails the statement; the next one counts afresh.
  add("5", "e", "a name longer than thirty characters");
  EXPECT_FALSE(upsert->Execute(inserted, updated));
  add("5", "e", "new5");
  EXPECT_TRUE(upsert->Execute(inserted, updated));
  EXPECT_EQ(inserted, 3u);
  EXPECT_EQ(updated, 4u);
  ASSERT_TRUE(connection.Commit());
  ASSERT_TRUE(connection.SetAutoCommit(true));
  EXPECT_EQ(
      db_->Query("SELECT * FROM t ORDER BY 1"),
      (test::Rows{
          {"1", "a", std::nullopt}, {"2", "b", "old2"}, {"3", "c", "again3"}, {"4", "d", "new4"}, {"5", "e", "new5"}}));
}

// Integer keys go only in their plain form within 15 digits, where a
// comparison with a marker's text reads them as the column stores them.
TEST_F(DuplicateKeyUpserts, IntegerKeysOnlyInTheirPlainForm) {
  db_->Execute({"CREATE TABLE t (pk_id bigint NOT NULL PRIMARY KEY, name varchar(30))"});
  DBConnection connection;
  DBStatement insert(connection);
  const std::unique_ptr<DuplicateKeyUpsert> upsert = Create(connection, insert);
  ASSERT_NE(upsert, nullptr);
  const std::pair<const char*, bool> keys[] = {{"12", true},
                                               {"-12", true},
                                               {"007", true},
                                               {"1.0", false},
                                               {"+1", false},
                                               {" 1", false},
                                               {"1e2", false},
                                               {"999999999999999", true},
                                               {"9007199254740993", false}};
  for (const auto& [key, carried] : keys) {
    insert.columns[0].value = key;
    EXPECT_EQ(upsert->Carries(insert.columns), carried) << key;
  }
}

// Only where the primary key is exactly the PK_ columns, no other unique
// index exists (it would turn its clash into an update), the keys are
// integers or character columns that pad, and there are columns to update.
TEST_F(DuplicateKeyUpserts, OnlyWhereThePrimaryKeyIsTheOnlyKeyAndOfPlainTypes) {
  const std::pair<const char*, bool> cases[] = {
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount decimal(12,2), day date", true},
      {"pk_a integer NOT NULL, pk_b varchar(4) NOT NULL, name varchar(30), PRIMARY KEY (pk_b, pk_a)", true},
      {"pk_code char(4) NOT NULL PRIMARY KEY, name varchar(30)", true},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a)", false},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a, pk_b), UNIQUE (pk_a)",
       false},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, name varchar(30), PRIMARY KEY (pk_a, pk_b), UNIQUE (pk_b, pk_a)",
       true},
      {"pk_id integer NOT NULL PRIMARY KEY, name varchar(30) UNIQUE", false},
      {"pk_id integer NOT NULL, name varchar(30), UNIQUE (pk_id)", false},
      {"pk_id decimal(10,0) NOT NULL PRIMARY KEY, name varchar(30)", false},
      {"pk_day date NOT NULL PRIMARY KEY, name varchar(30)", false},
      {"pk_code char(4) COLLATE utf8mb4_nopad_bin NOT NULL PRIMARY KEY, name varchar(30)", false},
      {"pk_a integer NOT NULL, pk_b integer NOT NULL, PRIMARY KEY (pk_a, pk_b)", false},
  };
  for (const auto& [columns, allowed] : cases) {
    db_->Execute({"DROP TABLE IF EXISTS t", std::string("CREATE TABLE t (") + columns + ")"});
    DBConnection connection;
    DBStatement insert(connection);
    EXPECT_EQ(Create(connection, insert) != nullptr, allowed) << columns;
  }
}

}  // namespace
}  // namespace qex
