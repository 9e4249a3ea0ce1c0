/*
 * Takes DBStatement through naming a table, reading rows and sending values. OpenQuery already
 * fetches the first row, so a test looks at the values first and calls FetchNext only for later
 * rows, until it returns false with endOfData set. For sending, ValidateTable describes the
 * target's columns, then Prepare and BindParameter run once, and CopyValuesByName with
 * ExecutePrepared once per row. In the parameterised tests db_ makes the tables, while the
 * statements under test run on connection_.
 */
#include "framework/odbc/db_statement.h"

#include <gtest/gtest.h>

#include "framework/run/run_parameters.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::TestDatabase;
using test::Value;

TEST(ColumnSet, KeyColumnsAndTrailingBlanks) {
  EXPECT_TRUE(IsKeyColumnName("pk_customer"));
  EXPECT_TRUE(IsKeyColumnName("PK_ID"));
  EXPECT_TRUE(IsKeyColumnName("Pk_x"));
  // Something must follow the prefix: a column named just PK_ is no key, which the keyFlag checks
  // further down rely on.
  EXPECT_FALSE(IsKeyColumnName("PK_"));
  EXPECT_FALSE(IsKeyColumnName("PKX_ID"));
  EXPECT_FALSE(IsKeyColumnName("id_pk_"));

  std::string text = "abc  ";
  TrimTrailingBlanks(text);
  EXPECT_EQ(text, "abc");
  text = "   ";
  TrimTrailingBlanks(text);
  EXPECT_EQ(text, "");
  text = " a\t";
  TrimTrailingBlanks(text);
  // Only blanks at the end go: the tab stops the trimming, and the leading blank stays.
  EXPECT_EQ(text, " a\t");
}

TEST(DBStatement, BuildQualifiedNameByDatabaseKind) {
  TestDatabase db(TestDatabase::kSqlite);
  DBConnection connection;
  // The connection is never opened, as the name is built from the statement's fields alone.
  DBStatement statement(connection);
  statement.catalogName = "DW";
  statement.schemaName = "dbo";
  statement.tableName = "t";
  // Kinds 3 and 4 both leave out the catalog and give the same name.
  const std::pair<int, const char*> cases[] = {{1, "DW.dbo.t"}, {2, "t"}, {3, "dbo.t"}, {4, "dbo.t"}};
  for (const auto& [kind, expected] : cases) {
    statement.databaseKind = NamingOf(kind);
    EXPECT_EQ(statement.BuildQualifiedName(), 1);
    EXPECT_EQ(statement.qualifiedName, expected) << kind;
  }
  statement.databaseKind = static_cast<TableNaming>(7);  // unknown kinds leave the name as it was
  statement.BuildQualifiedName();
  // This is the name kind 4, the last of the loop, left behind.
  EXPECT_EQ(statement.qualifiedName, "dbo.t");
}

class DBStatementTest : public ::testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(GetParam());
    // Made here and held by pointer so that the check for the database comes before it is created.
    db_ = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(connection_.Connect(db_->connectionString()));
  }
  // Declared before connection_, and so destroyed after it: the connection is gone before its
  // database.
  std::unique_ptr<TestDatabase> db_;
  DBConnection connection_;
};

TEST_P(DBStatementTest, DescribesColumnsAndReadsValuesAsText) {
  const std::string longName = "a_column_name_of_forty_characters_xxxxxx";
  ASSERT_EQ(longName.size(), 40u);
  db_->Execute({"CREATE TABLE t (pk_id integer NOT NULL, PK_ varchar(10), name varchar(10), amount numeric(12,2), " +
                    longName + " integer)",
                "INSERT INTO t VALUES (1, 'x', 'ab  ', -12.5, 7)", "INSERT INTO t VALUES (2, NULL, '', NULL, 8)"});
  DBStatement statement(connection_);
  ASSERT_TRUE(statement.OpenQuery("SELECT * FROM t ORDER BY pk_id"));
  ASSERT_EQ(statement.columns.size(), 5u);
  EXPECT_EQ(statement.columns[0].columnCount, 5);
  EXPECT_EQ(statement.columns[0].keyFlag, 1);
  // Named PK_, so not a key column although it starts with the prefix.
  EXPECT_EQ(statement.columns[1].keyFlag, 0);
  EXPECT_EQ(statement.columns[4].columnName, longName);  // whole
  EXPECT_EQ(statement.columns[2].value, "ab");  // trailing blanks removed
  EXPECT_EQ(statement.columns[2].nullFlag, 0);
  // Only the start is compared, because the scale of 2 lets a driver write -12.50 as well as
  // -12.5.
  EXPECT_EQ(statement.columns[3].value.substr(0, 5), "-12.5");
  // Set while the row fetched by OpenQuery is the current one. The next FetchNext clears it and
  // moves on to the second row; it doesn't deliver the first again.
  EXPECT_TRUE(statement.firstRowPending);

  ASSERT_TRUE(statement.FetchNext());
  EXPECT_FALSE(statement.firstRowPending);
  EXPECT_EQ(statement.columns[1].nullFlag, 1);  // NULL
  EXPECT_EQ(statement.columns[1].value, "");
  EXPECT_EQ(statement.columns[2].nullFlag, 0);  // empty text is not NULL
  EXPECT_EQ(statement.columns[2].value, "");

  EXPECT_FALSE(statement.FetchNext());
  // Tells the end of the rows from a failed fetch, since FetchNext returns false at the end too.
  EXPECT_TRUE(statement.endOfData);
}

TEST_P(DBStatementTest, LongValuesAreReadWhole) {
  // MariaDB's varchar holds at most 16,383 characters of UTF-8.
  db_->Execute({std::string("CREATE TABLE t (d double precision, s ") +
                (GetParam() == TestDatabase::kMariaDb ? "text" : "varchar(20000)") + ")"});
  std::string big;
  // The running alphabet makes a lost, repeated or misplaced piece of the value visible, which a
  // single repeated letter would show only by its length.
  for (int i = 0; i < 15000; ++i) big.push_back(static_cast<char>('a' + i % 26));
  DBConnection writer;
  ASSERT_TRUE(writer.Connect(db_->connectionString()));
  ASSERT_TRUE(writer.ExecuteDirect("INSERT INTO t VALUES (-1.2345678901234567e-300, ?)", {big}));
  DBStatement statement(connection_);
  ASSERT_TRUE(statement.OpenQuery("SELECT d, s FROM t"));
  EXPECT_EQ(statement.columns[1].value, big);
  EXPECT_NE(statement.columns[0].value.find("e-300"), std::string::npos) << statement.columns[0].value;
  // Guards the digits: a value shortened to six of them, -1.23457e-300, has 13 characters and
  // would pass the exponent check alone.
  EXPECT_GT(statement.columns[0].value.size(), 17u);
}

// Binary values read as hexadecimal text of their bytes, short ones from
// bound blocks and long ones in pieces, alike on every driver.
TEST_P(DBStatementTest, BinaryValuesReadAsHexadecimalText) {
  // Each database's binary type, literals and hexadecimal function.
  struct Dialect {
    const char* type;
    const char* shortValue;
    const char* emptyValue;
    const char* longValue;
    // The database itself writes the expected digits, because randomblob gives other bytes on each
    // run. PostgreSQL's encode writes small letters, hence the upper.
    const char* longHex;
    // Two digits a byte: 10000 random bytes give 20000, while 16 digits are 8 bytes, which
    // repeated 625 times make 5000 bytes and 10000 digits.
    std::size_t longHexSize;
  };
  const Dialect dialects[] = {
      {"blob", "X'00FF41'", "X''", "randomblob(10000)", "SELECT hex(b) FROM t WHERE k = 4", 20000},
      {"bytea", "'\\x00ff41'", "''", "decode(repeat('0123456789abcdef', 625), 'hex')",
       "SELECT upper(encode(b, 'hex')) FROM t WHERE k = 4", 10000},
      {"blob", "X'00FF41'", "X''", "repeat(unhex('0123456789abcdef'), 625)", "SELECT hex(b) FROM t WHERE k = 4",
       10000},
  };
  // The kind's number is the index, so the entries above must stay in the order of
  // TestDatabase::Kind.
  const Dialect& d = dialects[GetParam()];
  db_->Execute({std::string("CREATE TABLE t (k integer, b ") + d.type + ")",
                std::string("INSERT INTO t VALUES (1, ") + d.shortValue + ")",
                std::string("INSERT INTO t VALUES (2, ") + d.emptyValue + ")", "INSERT INTO t VALUES (3, NULL)",
                std::string("INSERT INTO t VALUES (4, ") + d.longValue + ")"});
  const Value longHexValue = db_->Scalar(d.longHex);
  ASSERT_TRUE(longHexValue.has_value());
  const std::string& longHex = *longHexValue;
  ASSERT_EQ(longHex.size(), d.longHexSize);
  // Both ways of reading must give the same text, so every check runs once with blocks and once
  // without.
  for (const bool block : {true, false}) {
    DBStatement statement(connection_);
    statement.blockFetch = block;
    ASSERT_TRUE(statement.OpenQuery("SELECT b FROM t ORDER BY k"));
    EXPECT_EQ(statement.columns[0].value, "00FF41");
    ASSERT_TRUE(statement.FetchNext());
    EXPECT_EQ(statement.columns[0].value, "");
    // The empty value and the NULL after it are told apart by nullFlag, not by the text.
    EXPECT_EQ(statement.columns[0].nullFlag, 0);
    ASSERT_TRUE(statement.FetchNext());
    EXPECT_EQ(statement.columns[0].nullFlag, 1);
    ASSERT_TRUE(statement.FetchNext());
    EXPECT_EQ(statement.columns[0].value, longHex);
  }
}

TEST_P(DBStatementTest, QueriesWithoutRowsAndMissingTables) {
  db_->Execute({"CREATE TABLE t (k integer)"});
  DBStatement statement(connection_);
  // A query that works but has no rows also returns false; the code 100 and the empty diagnostics
  // tell it from an error.
  EXPECT_FALSE(statement.OpenQuery("SELECT * FROM t"));
  EXPECT_EQ(statement.diagnostics.lastReturnCode, 100);
  EXPECT_EQ(statement.diagnostics.count(), 0u);
  statement.Release();

  statement.tableName = "missing_table";
  statement.databaseKind = TableNaming::kTableAlone;
  EXPECT_FALSE(statement.ValidateTable());
  // ValidateTable tests a table by selecting from its built name, and leaves that text in
  // statementText.
  EXPECT_EQ(statement.statementText, "SELECT * FROM missing_table");
  ASSERT_GE(statement.diagnostics.count(), 1u);
  statement.Release();

  EXPECT_FALSE(statement.ExecuteAndTestColumns("SELECT * FROM missing_table"));
  // The table is still empty, yet this succeeds where OpenQuery returned false: having columns is
  // enough here, and for ValidateTable below.
  EXPECT_TRUE(statement.ExecuteAndTestColumns("SELECT * FROM t"));
  statement.tableName = "t";
  EXPECT_TRUE(statement.ValidateTable());
  EXPECT_EQ(statement.columns.size(), 1u);
}

// A query that only tests a table asks for one row: the driver delivers no
// more, and a later query on the statement is not limited by it.
TEST_P(DBStatementTest, ARowLimitHoldsForTheQueryItIsSetFor) {
  db_->Execute({"CREATE TABLE t (k integer)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)",
                "INSERT INTO t VALUES (3)"});
  DBStatement statement(connection_);
  statement.rowLimit = 1;
  ASSERT_TRUE(statement.OpenQuery("SELECT k FROM t ORDER BY k"));
  EXPECT_EQ(statement.columns[0].value, "1");
  // Three rows exist, but the limit ends the data after one, as a normal end and not as an error.
  EXPECT_FALSE(statement.FetchNext());
  EXPECT_TRUE(statement.endOfData);
  statement.Release();

  // Zero lifts the limit, so two more fetches reach the third row.
  statement.rowLimit = 0;
  ASSERT_TRUE(statement.OpenQuery("SELECT k FROM t ORDER BY k"));
  EXPECT_TRUE(statement.FetchNext());
  EXPECT_TRUE(statement.FetchNext());
  EXPECT_EQ(statement.columns[0].value, "3");
}

// Where psqlODBC reads through a cursor (UseDeclareFetch), a query limited
// to one row fetches that row alone, not a block of the Fetch size: a row
// after it that cannot be computed fails only the queries that read it.
TEST(DBStatementPostgres, ARowLimitFetchesOneRowThroughTheDriversCursor) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  // For i = 1 the view gives 1 / 1 = 1, for i = 2 it divides by zero, and for i = 3 it would give
  // -1. Only a query that stops after the first row can succeed.
  db.Execute({"CREATE VIEW v AS SELECT 1 / (2 - i) AS k FROM generate_series(1, 3) AS i"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db.connectionString() + "UseDeclareFetch=1;Fetch=100;"));
  DBStatement statement(connection);
  // The second round shows that neither the limited query nor the failed one leaves a changed
  // setting on the connection.
  for (int run = 0; run < 2; ++run) {
    statement.rowLimit = 1;
    ASSERT_TRUE(statement.OpenQuery("SELECT * FROM v")) << run;
    EXPECT_EQ(statement.columns[0].value, "1");
    EXPECT_FALSE(statement.FetchNext());
    EXPECT_TRUE(statement.endOfData);
    statement.Release();
    // The connection's block is the given one again.
    statement.rowLimit = 0;
    // A block of 100 takes in the second row as well, so the query fails on opening, before the
    // good first row is delivered. State 22012 is division by zero.
    EXPECT_FALSE(statement.OpenQuery("SELECT * FROM v"));
    ASSERT_GE(statement.diagnostics.count(), 1u);
    EXPECT_EQ(statement.diagnostics.records[0].sqlState, "22012");
    statement.Release();
  }
}

TEST_P(DBStatementTest, PreparedStatementsSendNullsAndRefuseWhatDoesNotFit) {
  db_->Execute({"CREATE TABLE t (pk_id integer, name varchar(5))"});
  DBStatement target(connection_);
  target.tableName = "t";
  target.databaseKind = TableNaming::kTableAlone;
  ASSERT_TRUE(target.ValidateTable());
  // Ends the SELECT made by ValidateTable but keeps the described columns, which the binding and
  // copying below still need.
  target.ReleaseHandle();
  target.statementText = "INSERT INTO t (pk_id, name) VALUES (?, ?)";
  ASSERT_TRUE(target.Prepare());
  // Parameters count from 1 as in ODBC, the columns of the set from 0.
  ASSERT_TRUE(target.BindParameter(1, 0));
  ASSERT_TRUE(target.BindParameter(2, 1));

  // Values arrive by name from a set in another order; missing ones are NULL.
  ColumnSet source(3);
  source[0].columnName = "extra";
  source[0].value = "ignored";
  source[1].columnName = "NAME";
  // Takes more than 5 bytes but not more than 5 characters, so it fits varchar(5) only because the
  // limit counts characters.
  source[1].value = "\xc3\xa9t\xc3\xa9!";  // 5 characters, 7 bytes
  source[2].columnName = "PK_ID";
  source[2].value = "1";
  // Names match in any letter case, so NAME fills name; extra has no counterpart in the target and
  // is passed over.
  ASSERT_EQ(target.CopyValuesByName(source), 1);
  ASSERT_TRUE(target.ExecutePrepared());

  source[1].nullFlag = 1;
  source[1].value.clear();
  source[2].value = "2";
  ASSERT_EQ(target.CopyValuesByName(source), 1);
  ASSERT_TRUE(target.ExecutePrepared());

  ColumnSet onlyKey(1);
  onlyKey[0].columnName = "pk_id";
  onlyKey[0].value = "3";
  ASSERT_EQ(target.CopyValuesByName(onlyKey), 1);
  EXPECT_EQ(target.columns[1].nullFlag, 1);
  ASSERT_TRUE(target.ExecutePrepared());

  source[1].nullFlag = 0;
  source[1].value = std::string(100, 'x');
  // The copy refuses the value and names the column as the target spells it, not as the source
  // does. Nothing is executed after the refusal, so the table keeps three rows.
  EXPECT_EQ(target.CopyValuesByName(source), 0);
  EXPECT_EQ(target.oversizedColumn, "name");

  const test::Rows rows = db_->Query("SELECT pk_id, name FROM t ORDER BY pk_id");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "\xc3\xa9t\xc3\xa9!");
  EXPECT_EQ(rows[1][1], std::nullopt);
  EXPECT_EQ(rows[2][1], std::nullopt);
}

// Fetching in blocks delivers exactly what reading column by column does:
// long values past their buffers in any row of a block, NULLs, empty texts,
// trailing blanks, numbers, across several blocks; so do the values left
// in their buffers (valuesInPlace).
TEST_P(DBStatementTest, BlockFetchReadsTheSameRowsAsColumnByColumn) {
  // SQLite doesn't enforce declared lengths, so varchar(10) can hold the long texts below and make
  // them overrun a buffer sized from the declaration.
  const bool sqlite = GetParam() == TestDatabase::kSqlite;
  db_->Execute({std::string("CREATE TABLE t (pk_id integer, short_text varchar(5), long_text ") +
                (sqlite ? "varchar(10)" : "text") + ", amount numeric(12,2), ratio double precision, padded char(8))"});
  DBConnection writer;
  ASSERT_TRUE(writer.Connect(db_->connectionString()));
  ASSERT_TRUE(writer.SetAutoCommit(false));
  // 700 rows fill two blocks of 256 and leave 188 for a third, so block borders and a partly
  // filled last block are both covered.
  for (int i = 1; i <= 700; ++i) {
    const std::string n = std::to_string(i);
    // Each long text has its own length, 3000 plus the row number, so one delivered with the wrong
    // row shows. Row 485, a multiple of both 97 and 5, is long, as that test comes first.
    const std::string longText = i % 97 == 0 ? std::string(3000 + i, 'L') : (i % 5 == 0 ? "" : "v" + n);
    // NULL wins over the other two: row 21 is divisible by 3 and 7 and gets NULL.
    const std::string shortText = i % 7 == 0 ? "NULL" : "'" + std::string(i % 3 == 0 ? "\xc3\xa9t\xc3\xa9" : "ab ") + "'";
    ASSERT_TRUE(writer.ExecuteDirect("INSERT INTO t VALUES (" + n + ", " + shortText + ", ?, " + n + ".25, " +
                                         "-1.5e-" + std::to_string(i % 300) + ", 'p ')",
                                     {longText}));
  }
  // The rows have to be committed before connection_, a separate session, can read them.
  ASSERT_TRUE(writer.Commit());

  const auto readAll = [this](bool blocks, bool inPlace = false) {
    std::vector<std::vector<std::string>> rows;
    DBStatement statement(connection_);
    statement.blockFetch = blocks;
    statement.valuesInPlace = inPlace;
    bool more = statement.OpenQuery("SELECT * FROM t ORDER BY pk_id");
    // SQLite's driver reads data of the current row only: its blocks are a
    // row; so are MariaDB's where a value (of the text column) may be longer
    // than its buffer.
    EXPECT_EQ(statement.boundRowset(), blocks ? (GetParam() == TestDatabase::kPostgres ? 256u : 1u) : 0u);
    while (more) {
      std::vector<std::string> row;
      for (const ValueView& value : statement.CurrentValues())
        row.push_back(value.isNull ? "<NULL>" : "[" + std::string(value.text) + "]");
      rows.push_back(row);
      more = statement.FetchNext();
    }
    EXPECT_TRUE(statement.endOfData);
    return rows;
  };
  // Reading column by column is the yardstick for both block readings. The checks at the end hold
  // it to known values, so that a mistake common to all three ways would not pass as agreement.
  const auto byColumn = readAll(false);
  const auto byBlock = readAll(true);
  ASSERT_EQ(byColumn.size(), 700u);
  EXPECT_EQ(byBlock, byColumn);
  EXPECT_EQ(readAll(true, true), byColumn);
  // Indexes start at 0 and pk_id at 1: index 96 is row 97 with 3000 + 97 characters, index 6 is
  // row 7 with its NULL, and index 4 is row 5 with its empty text.
  EXPECT_EQ(byColumn[96][2], "[" + std::string(3097, 'L') + "]");
  EXPECT_EQ(byColumn[6][1], "<NULL>");
  EXPECT_EQ(byColumn[4][2], "[]");
  // The char(8) column may come back filled with blanks; trimming leaves the p alone.
  EXPECT_EQ(byColumn[0][5], "[p]");
}

QEX_ON_EVERY_DATABASE(DBStatementTest);

}  // namespace
}  // namespace qex
