/*
 * Pins the exact text of the insert, update, delete and key lookup statements that are built from
 * a table's column names, down to the spaces. The first tests pass made-up column sets and need no
 * database. The last one prepares statements on a real connection, where the driver's metadata
 * supplies the columns and the quote character.
 */
#include "mover/table/load_statements.h"

#include <gtest/gtest.h>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/key_rules.h"
#include "tests/mover/mover_test_support.h"

namespace qex {
namespace {

using test::ColumnsNamed;

// Keys go to the WHERE clause and the other columns to SET, while the insert lists all of them in
// column order.
TEST(LoadStatements, TextsOfATableWithTwoKeysAndTwoOtherColumns) {
  const ColumnSet columns = ColumnsNamed({"PK_A", "PK_B", "X", "Y"});
  EXPECT_EQ(InsertText("W.dbo.T", columns), "INSERT INTO W.dbo.T (PK_A , PK_B , X , Y ) VALUES ( ? , ? , ? , ? ) ");
  EXPECT_EQ(UpdateText("W.dbo.T", columns), "UPDATE W.dbo.T SET X = ?  , Y = ?  WHERE PK_A = ?  AND PK_B = ? ");
  EXPECT_EQ(DeleteText("W.dbo.T", columns), "DELETE FROM W.dbo.T WHERE PK_A = ?  AND PK_B = ? ");
}

TEST(LoadStatements, KeysAreFoundByNameInAnyCaseAndKeepTheirColumnOrder) {
  // A key needs something after the prefix: pk_code and Pk_Day count in any case, while a bare PK_
  // is an ordinary column and lands in SET.
  const ColumnSet columns = ColumnsNamed({"name", "pk_code", "PK_", "Pk_Day"});
  EXPECT_EQ(UpdateText("t", columns), "UPDATE t SET name = ?  , PK_ = ?  WHERE pk_code = ?  AND Pk_Day = ? ");
  EXPECT_EQ(DeleteText("t", columns), "DELETE FROM t WHERE pk_code = ?  AND Pk_Day = ? ");
}

TEST(LoadStatements, OnlyKeysOrNoKeysLeaveListsEmptyForTheDataSourceToRefuse) {
  const ColumnSet keyOnly = ColumnsNamed({"PK_ID"});
  EXPECT_EQ(InsertText("t", keyOnly), "INSERT INTO t (PK_ID ) VALUES ( ? ) ");
  // The empty SET list is left in the text, so preparing it fails instead of changing rows.
  EXPECT_EQ(UpdateText("t", keyOnly), "UPDATE t SET  WHERE PK_ID = ? ");
  const ColumnSet noKey = ColumnsNamed({"A", "B"});
  EXPECT_EQ(UpdateText("t", noKey), "UPDATE t SET A = ?  , B = ?  WHERE ");
  EXPECT_EQ(DeleteText("t", noKey), "DELETE FROM t WHERE ");
}

// What a table of keys only is prepared with instead of its update.
TEST(LoadStatements, ATableOfKeysOnlyLooksItsRowUp) {
  EXPECT_TRUE(KeysOnly(ColumnsNamed({"PK_A", "pk_b"})));
  // PK_ alone is no key, so this table still has a column to update.
  EXPECT_FALSE(KeysOnly(ColumnsNamed({"PK_A", "PK_"})));
  EXPECT_EQ(KeyLookupText("W.dbo.T", ColumnsNamed({"PK_A", "pk_b"})),
            "SELECT 1 FROM W.dbo.T WHERE PK_A = ?  AND pk_b = ? ");
}

// On each database through its driver: plain names are written as they
// are, so the texts stay as specified; a name the database reads only
// quoted is quoted with the driver's identifier quote, doubled inside.
class LoadStatementsOnDatabases : public test::WarehouseTest {};

TEST_P(LoadStatementsOnDatabases, PlainNamesStayAsTheyAreAndOthersAreQuoted) {
  const bool maria = GetParam() == test::TestDatabase::kMariaDb;
  db().Execute({"CREATE TABLE dst (pk_a integer, x_name varchar(10), amount integer, " +
                test::QuotedIdentifier(db(), "order") + " integer, " + test::QuotedIdentifier(db(), "a\"b`c") +
                " integer)"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db().connectionString()));
  DBStatement insert(connection), update(connection);
  // The table must be named before the prepare calls, which take only the statement. With
  // kTableAlone the text holds just dst.
  for (DBStatement* statement : {&insert, &update}) statement->NameTable("", "", "dst", TableNaming::kTableAlone);
  ASSERT_TRUE(PrepareInsert(insert));
  ASSERT_TRUE(PrepareUpdate(update));
  // Only the driver's own quote character is doubled: the backtick on MariaDB, the double quote
  // elsewhere. The other one stays single inside the name.
  const std::string order = maria ? "`order`" : "\"order\"";
  const std::string odd = maria ? "`a\"b``c`" : "\"a\"\"b`c\"";
  EXPECT_EQ(insert.statementText,
            "INSERT INTO dst (pk_a , x_name , amount , " + order + " , " + odd + " ) VALUES ( ? , ? , ? , ? , ? ) ");
  EXPECT_EQ(update.statementText,
            "UPDATE dst SET x_name = ?  , amount = ?  , " + order + " = ?  , " + odd + " = ?  WHERE pk_a = ? ");
}

QEX_ON_EVERY_DATABASE(LoadStatementsOnDatabases);

}  // namespace
}  // namespace qex
