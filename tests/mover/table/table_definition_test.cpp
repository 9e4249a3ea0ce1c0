// Which grouped paths the load may take with a table, read from the table's
// definition on each database: only where the result is provably that of
// one statement per commit.
#include "mover/table/table_definition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mover/sqlite/create_table_text.h"
#include "mover/table/load_statements.h"
#include "mover/target/target_database.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

// Rebuilds the database for every case and then asks for the paths over a new connection, so
// neither objects nor session settings leak from one case into the next.
class TableDefinitions : public test::WarehouseTest {
 protected:
  // The paths for the table dst that 'setup' creates, as the load asks,
  // each time in a database of nothing else.
  // 'login' replaces the connection string of the load's connection.
  GroupedPaths PathsFor(const std::vector<std::string>& setup, const std::string& options = "",
                        const std::string& login = "") {
    const bool lite = db().kind() == test::TestDatabase::kSqlite;
    const bool maria = db().kind() == test::TestDatabase::kMariaDb;
    // SQLite gets a new file for each call, case1.db, then case2.db and so on, so nothing has to
    // be dropped. The string ends in a semicolon because the options are appended to it directly.
    const std::string connectionString =
        lite ? "Driver=SQLite3;Database=" + db().dir().File("case" + std::to_string(++cases_) + ".db") + ";"
             : db().connectionString();
    if (maria) {
      // The database is dropped and created through the connection string from the environment,
      // not through the one that is used for the load.
      test::Execute(std::getenv("QEX_TEST_MARIADB_CONN"),
                    {"DROP DATABASE " + db().catalog(), "CREATE DATABASE " + db().catalog()});
    } else if (!lite) {
      // CASCADE takes the tables, functions and domains of the previous case along with the
      // schema.
      test::Execute(connectionString, {"DROP SCHEMA public CASCADE", "CREATE SCHEMA public"});
    }
    // The setup always runs with the ordinary login, even when the load's connection uses another
    // one, so a login with few rights can still be tested against a finished table.
    test::Execute(connectionString, setup);
    DBConnection connection;
    // EXPECT is used here because the fatal ASSERT macros return without a value and so cannot
    // stand in a function that returns GroupedPaths.
    EXPECT_TRUE(connection.Connect((login.empty() ? connectionString : login) + options));
    DBStatement insert(connection);
    // Each database gets the form of name it uses: the table alone on SQLite, database and table
    // on MariaDB, and catalog, schema and table on PostgreSQL.
    if (lite) {
      insert.NameTable("", "", "dst", TableNaming::kTableAlone);
    } else if (maria) {
      insert.NameTable("", db().catalog(), "dst", TableNaming::kSchemaTable);
    } else {
      insert.NameTable(db().catalog(), "public", "dst", TableNaming::kCatalogSchemaTable);
    }
    // The insert is prepared first because ReadDefinition takes it together with the connection.
    // The connection goes to ProvenGroupedPaths as well: the answer depends on session settings
    // and not only on the table, as the cases after the main loop show.
    EXPECT_TRUE(PrepareInsert(insert));
    return ProvenGroupedPaths(connection, TargetDatabaseOf(connection).ReadDefinition(connection, insert));
  }

  // Counts the SQLite files; it is raised before use, so the first one is number 1.
  int cases_ = 0;
};

// One table and the answer expected for it. The rows know three answers: both paths, groups
// without multi-row inserts, or neither. No row expects multiRow without groups, so a new row that
// does would contradict the rest.
struct Case {
  const char* what;
  std::vector<std::string> setup;
  bool groups;
  bool multiRow;
};

TEST_P(TableDefinitions, OnlyWhatTheProofCoversTakesAGroupedPath) {
  const bool lite = db().kind() == test::TestDatabase::kSqlite;
  const bool maria = db().kind() == test::TestDatabase::kMariaDb;
  const std::string parent = "CREATE TABLE par (pk_id integer PRIMARY KEY)";
  // These rows hold on every database. The self-reference shows why multiRow is judged apart from
  // groups: PostgreSQL and SQLite check a foreign key at the end of the statement, so the rows (1,
  // parent 2) and (2, no parent) pass in one insert, while inserted one by one the first is
  // refused.
  std::vector<Case> cases = {
      {"a plain table", {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"}, true, true},
      {"a unique column besides the key",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30) UNIQUE)"}, true, true},
      {"a foreign key to another table",
       {parent, "CREATE TABLE dst (pk_id integer PRIMARY KEY, par_id integer REFERENCES par (pk_id))"}, true, true},
      {"a foreign key from another table",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))",
        "CREATE TABLE child (pk_id integer PRIMARY KEY, dst_id integer REFERENCES dst (pk_id))"},
       true, true},
      {"a check over other columns",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30) CHECK (name <> 'x'))"}, true, true},
      {"a foreign key to itself",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id))"}, true, false},
      {"a check over the key", {"CREATE TABLE dst (pk_id integer PRIMARY KEY CHECK (pk_id > 0), name varchar(30))"},
       true, false},
      {"a check over the key and another column",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), CONSTRAINT c CHECK (pk_id > length(name)))"},
       true, false},
      {"a view", {"CREATE TABLE par (pk_id integer PRIMARY KEY)", "CREATE VIEW dst AS SELECT pk_id FROM par"}, false,
       false},
  };
  // The same over a key whose name holds both quote characters.
  const std::string odd = test::QuotedIdentifier(db(), "pk_a`b\"c");
  // Both quote characters are in the name, so whichever one the database uses must be undoubled
  // before the key is recognised inside the check.
  cases.push_back({"a check over a key with quotes in its name",
                   {"CREATE TABLE dst (" + odd + " integer PRIMARY KEY CHECK (" + odd + " > 0), name varchar(30))"},
                   true, false});
  // Partial and expression indexes and deferrable constraints, which MariaDB does not have.
  const std::vector<Case> elsewhere = {
      {"a partial unique index",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, pk_b integer, name varchar(30))",
        "CREATE UNIQUE INDEX u ON dst (pk_b) WHERE name IS NOT NULL"},
       true, false},
      {"a unique index over an expression",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))", "CREATE UNIQUE INDEX u ON dst (lower(name))"},
       true, false},
      {"a deferred foreign key to itself",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id) "
        "DEFERRABLE INITIALLY DEFERRED)"},
       false, false},
      // A session may defer it.
      {"a deferrable foreign key to another table",
       {parent, "CREATE TABLE dst (pk_id integer PRIMARY KEY, par_id integer REFERENCES par (pk_id) "
                "DEFERRABLE INITIALLY IMMEDIATE)"},
       false, false},
      {"a deferrable foreign key from another table",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))",
        "CREATE TABLE child (pk_id integer PRIMARY KEY, dst_id integer REFERENCES dst (pk_id) "
        "DEFERRABLE INITIALLY DEFERRED)"},
       false, false},
  };
  // The rows are copied behind the common ones, so the single loop below runs them all.
  if (!maria) cases.insert(cases.end(), elsewhere.begin(), elsewhere.end());
  if (maria) {
    const std::string plain = "CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))";
    // Tables whose work cannot be rolled back, such as MyISAM, lose both paths. Generated columns
    // and unusual unique indexes lose only multiRow. With the prefix index on name(3), for
    // example, 'abcd' and 'abce' clash although the values differ, so comparing whole values would
    // miss it. The self-reference comes again as a table-level clause and must give the same
    // answer as the column-level one above.
    const std::vector<Case> mariaDb = {
        {"a trigger", {plain, "CREATE TRIGGER t BEFORE INSERT ON dst FOR EACH ROW SET NEW.name = 'x'"}, false, false},
        {"a table without transactions", {plain + " ENGINE=MyISAM"}, false, false},
        {"an Aria table", {plain + " ENGINE=Aria"}, false, false},
        {"a partitioned table", {plain + " PARTITION BY HASH (pk_id) PARTITIONS 2"}, false, false},
        {"a system-versioned table", {plain + " WITH SYSTEM VERSIONING"}, false, false},
        {"an AUTO_INCREMENT column",
         {"CREATE TABLE dst (pk_id integer AUTO_INCREMENT PRIMARY KEY, name varchar(30))"}, false, false},
        {"a sequence", {"CREATE SEQUENCE dst"}, false, false},
        {"a generated column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), up varchar(30) AS (upper(name)))"}, true,
         false},
        {"a stored generated column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), up varchar(30) AS (upper(name)) STORED)"},
         true, false},
        {"a unique index over a prefix of a column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), UNIQUE KEY u (name(3)))"}, true, false},
        {"a unique index over a long value (a hash)",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name text, UNIQUE KEY u (name))"}, true, false},
        {"a foreign key to itself, table-level",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer, FOREIGN KEY (parent) REFERENCES dst (pk_id))"},
         true, false},
    };
    cases.insert(cases.end(), mariaDb.begin(), mariaDb.end());
  } else if (lite) {
    // The quoted "on conflict" and 'deferrable' must keep both paths, which a plain search of the
    // text for these words would get wrong. In the collation pair, a NOCASE column with a BINARY
    // key index treats 'a' and 'A' as equal in a comparison, yet the index accepts both; with the
    // same collation on both sides multiRow stays allowed. CHECK (1) names no column and still
    // costs multiRow.
    const std::vector<Case> sqlite = {
        {"a trigger",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))",
          "CREATE TRIGGER t AFTER INSERT ON dst BEGIN SELECT 1; END"},
         false, false},
        {"a conflict clause",
         {"CREATE TABLE dst (pk_id integer, name varchar(30), PRIMARY KEY (pk_id) ON CONFLICT IGNORE)"}, false, false},
        {"a conflict clause on a column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30) NOT NULL ON CONFLICT REPLACE)"}, false, false},
        {"a conflict clause's words only quoted",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, \"on conflict\" varchar(30) DEFAULT 'deferrable')"}, true,
         true},
        {"a key index in another collation than its column's",
         {"CREATE TABLE dst (pk_code text COLLATE NOCASE, name varchar(30), PRIMARY KEY (pk_code COLLATE BINARY))"},
         true, false},
        {"a key index in its column's collation",
         {"CREATE TABLE dst (pk_code text COLLATE NOCASE, name varchar(30), PRIMARY KEY (pk_code))"}, true, true},
        {"a check that reads no column", {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name text, CHECK (1))"}, true,
         false},
        {"a generated column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name text, up text GENERATED ALWAYS AS (upper(name)))"}, true,
         false},
        {"a virtual table", {"CREATE VIRTUAL TABLE dst USING fts5(name)"}, false, false},
    };
    cases.insert(cases.end(), sqlite.begin(), sqlite.end());
  } else {
    // The trigger function does nothing, so it is the mere presence of a trigger that refuses the
    // paths. It is created within the case because the schema, and every function in it, is
    // dropped before each one.
    const std::string count =
        "CREATE OR REPLACE FUNCTION nothing() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$";
    // The domain row puts a check on the key's type instead of the table: 1 has scale 0 and
    // passes, while 1.0 equals it but has scale 1 and is refused. The two index rows differ from
    // their column only in collation or operator class, which is enough to lose multiRow. A
    // deferrable key loses both paths, since SET CONSTRAINTS can put its check off until commit.
    const std::vector<Case> postgres = {
        {"a trigger",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))", count,
          "CREATE TRIGGER t AFTER INSERT ON dst FOR EACH STATEMENT EXECUTE FUNCTION nothing()"},
         false, false},
        {"a deferrable key", {"CREATE TABLE dst (pk_id integer PRIMARY KEY DEFERRABLE, name varchar(30))"}, false,
         false},
        {"a domain key",
         {"DROP DOMAIN IF EXISTS whole", "CREATE DOMAIN whole AS numeric CHECK (scale(VALUE) = 0)",
          "CREATE TABLE dst (pk_id whole PRIMARY KEY, name varchar(30))"},
         true, false},
        {"an exclusion constraint",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), EXCLUDE USING btree (name WITH =))"}, true,
         false},
        {"a unique index in another collation than its column's",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, pk_code text, name varchar(30))",
          "CREATE UNIQUE INDEX u ON dst (pk_code COLLATE \"POSIX\")"},
         true, false},
        {"a unique index of another operator class",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, pk_code text, name varchar(30))",
          "CREATE UNIQUE INDEX u ON dst (pk_code text_pattern_ops)"},
         true, false},
        {"a generated column",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name text, up text GENERATED ALWAYS AS (upper(name)) STORED)"},
         true, false},
        {"a partitioned table",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30)) PARTITION BY RANGE (pk_id)",
          "CREATE TABLE par PARTITION OF dst FOR VALUES FROM (0) TO (100)"},
         false, false},
        {"a table others inherit from",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))", "CREATE TABLE child () INHERITS (dst)"},
         false, false},
        {"a rule",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))",
          "CREATE RULE r AS ON INSERT TO dst DO ALSO NOTIFY dst"},
         false, false},
        {"row security",
         {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))",
          "ALTER TABLE dst ENABLE ROW LEVEL SECURITY"},
         false, false},
    };
    cases.insert(cases.end(), postgres.begin(), postgres.end());
  }
  // Both answers are checked without stopping, and the row's name is printed, since a failure
  // would otherwise show only two booleans.
  for (const Case& c : cases) {
    const GroupedPaths paths = PathsFor(c.setup);
    EXPECT_EQ(paths.groups, c.groups) << c.what;
    EXPECT_EQ(paths.multiRow, c.multiRow) << c.what;
  }
  if (maria) {
    // A session that is not strict stores what a single-row insert refuses;
    // without the TRIGGER privilege the catalog shows no triggers.
    const std::vector<std::string> plain = {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"};
    EXPECT_FALSE(PathsFor(plain, "INITSTMT=SET SESSION sql_mode = '';").groups);
    // The counterpart to the line above: the same table in a strict session gets both paths, so
    // the refusal comes from the mode and not from INITSTMT.
    EXPECT_TRUE(PathsFor(plain, "INITSTMT=SET SESSION sql_mode = 'STRICT_ALL_TABLES';").multiRow);
    // The process id in the name keeps test processes that run at the same time on one server from
    // dropping each other's user.
    const std::string user = "qex_t" + std::to_string(::getpid());
    // The grants are made before PathsFor drops and recreates the database. They still apply
    // afterwards, because MariaDB keeps a database's privileges when the database is dropped.
    test::Execute(std::getenv("QEX_TEST_MARIADB_CONN"),
                  {"DROP USER IF EXISTS " + user, "CREATE USER " + user + " IDENTIFIED BY 'trig1'",
                   "GRANT SELECT, INSERT, UPDATE, DELETE, CREATE TEMPORARY TABLES ON " + db().catalog() + ".* TO " + user});
    std::string login = db().connectionString();
    // Everything from UID= onwards is cut off and replaced, so driver, server and database must
    // stand before it in the connection string; a setting after it would be lost.
    login = login.substr(0, login.find("UID=")) + "UID=" + user + ";PWD=trig1;";
    EXPECT_FALSE(PathsFor(plain, "", login).groups);
    // Only this grant changes between the two calls, so it alone accounts for the different
    // answers.
    test::Execute(std::getenv("QEX_TEST_MARIADB_CONN"), {"GRANT TRIGGER ON " + db().catalog() + ".* TO " + user});
    EXPECT_TRUE(PathsFor(plain, "", login).multiRow);
    // A user belongs to the server and not to the database, so dropping the database would leave
    // it behind.
    test::Execute(std::getenv("QEX_TEST_MARIADB_CONN"), {"DROP USER " + user});
  }
  if (lite) {
    // Connections that do not keep transactions: the driver ignores them,
    // or the database keeps no journal to roll them back with.
    const std::vector<std::string> plain = {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))"};
    EXPECT_FALSE(PathsFor(plain, "NoTXN=1;").groups);
    EXPECT_FALSE(PathsFor(plain, "JournalMode=off;").groups);
    // Write-ahead logging can roll back too, so another journal mode does not by itself cost the
    // paths.
    EXPECT_TRUE(PathsFor(plain, "JournalMode=wal;").multiRow);
  }
}

QEX_ON_EVERY_DATABASE(TableDefinitions);

// The words of a CREATE TABLE text, told apart from quoted names, strings
// and comments.
TEST(CreateTableText, ColumnsCollationsChecksAndClauses) {
  // The text hides ON CONFLICT in a line comment, which ends at the newline, and DEFERRABLE in a
  // block comment. It also names columns in brackets, in double quotes and plainly, so each way of
  // reading a word is met once.
  const CreateTableText text = ReadCreateTableText(
      "CREATE TABLE \"t\" (\n  [pk_a] text COLLATE NOCASE -- ON CONFLICT\n  , \"pk b\" integer CHECK (\"pk b\" > 0),"
      " name varchar(30) DEFAULT ('x' COLLATE rtrim) /* DEFERRABLE */, CONSTRAINT k PRIMARY KEY (pk_a, \"pk b\"),"
      " CHECK (length(name) < 9))");
  // The checks below index into columns and checks, so the test stops here if the text was not
  // read.
  ASSERT_TRUE(text.read);
  EXPECT_FALSE(text.conflictClauses);
  EXPECT_FALSE(text.deferrable);
  ASSERT_EQ(text.columns.size(), 3u);
  EXPECT_EQ(text.columns[0].name, "pk_a");
  EXPECT_EQ(text.columns[0].collation, "NOCASE");
  EXPECT_EQ(text.columns[1].name, "pk b");
  // COLLATE rtrim belongs to the default's expression in parentheses and not to the column, which
  // therefore keeps SQLite's default, BINARY.
  EXPECT_EQ(text.columns[2].collation, "BINARY");
  ASSERT_EQ(text.checks.size(), 2u);
  EXPECT_EQ(text.checks[0], (std::vector<std::string>{"pk b"}));
  // The function name is listed next to the column, so an entry in checks is a word of the
  // expression and not necessarily a column. Checks at a column and at the table go into the same
  // list, in the order of the text.
  EXPECT_EQ(text.checks[1], (std::vector<std::string>{"length", "name"}));
  // ABORT is what SQLite does without any clause, yet writing it sets the flag: the clause counts,
  // not its effect.
  EXPECT_TRUE(ReadCreateTableText("CREATE TABLE t (a, UNIQUE (a) ON CONFLICT ABORT)").conflictClauses);
  // NOT DEFERRABLE sets the flag as well, which can only cost a table its grouped paths and never
  // grant them wrongly.
  EXPECT_TRUE(ReadCreateTableText("CREATE TABLE t (a REFERENCES u NOT DEFERRABLE)").deferrable);
  // Without a column list that can be followed to its end, read stays false: a table made from a
  // SELECT, a virtual table, and a text that breaks off inside a string.
  EXPECT_FALSE(ReadCreateTableText("CREATE TABLE t AS SELECT 1").read);
  EXPECT_FALSE(ReadCreateTableText("CREATE VIRTUAL TABLE t USING fts5(a)").read);
  EXPECT_FALSE(ReadCreateTableText("CREATE TABLE t (a text DEFAULT 'open").read);
}

}  // namespace
}  // namespace qex
