// Which column sizes are no limits to enforce: what the drivers describe for
// columns with and without a declared length, and what each database's
// catalog says of them; and the parameters bound with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/odbc/db_statement.h"
#include "mover/target/target_database.h"
#include "tests/support/test_support.h"

namespace qex {
namespace {

using Kind = test::TestDatabase::Kind;

class NominalSizes : public test::WarehouseTest {};

TEST_P(NominalSizes, DriverSizesOfUndeclaredLengthsAreToldFromDeclaredOnes) {
  struct Column {
    std::string declaration;
    long long describedSize;  // as the driver describes the column
    bool nominal;
  };
  // The drivers describe an unbounded type by a default size that looks like
  // a declared one: psqlODBC 8190 for text and 255 for varchar; the SQLite
  // driver 255 for a bare varchar or a column without a type. MariaDB has no
  // unbounded type: its driver describes each long type by the type's limit,
  // which is in bytes of the column's character set although the driver
  // counts it as characters, so the server judges it.
  const std::vector<Column> sqlite = {{"a text", 65536, true},       {"b varchar", 255, true},
                                      {"c varchar(255)", 255, false}, {"d varchar(5)", 5, false},
                                      {"e", 255, true},               {"f blob", 255, true},
                                      {"g integer", 10, true},        {"h numeric(5,2)", 5, false}};
  const std::vector<Column> postgres = {{"a text", 8190, true},         {"b varchar", 255, true},
                                        {"c varchar(255)", 255, false}, {"d varchar(5)", 5, false},
                                        {"e varchar(300)", 300, false}, {"f bytea", 0, true},
                                        {"g integer", 10, true},        {"h numeric(5,2)", 5, false},
                                        {"i numeric", 28, true},        {"j character(3)", 3, false}};
  const std::vector<Column> mariaDb = {{"a text", 65535, true},           {"b tinytext", 255, true},
                                       {"c mediumtext", 16777215, true},  {"d longtext", 1073741823, true},
                                       {"e varchar(300)", 300, false},    {"f varchar(5)", 5, false},
                                       {"g blob", 65535, true},           {"h varbinary(10)", 10, false},
                                       {"i json", 1073741823, true},      {"j char(3)", 3, false},
                                       {"k text(100)", 65535, true},      {"l numeric(5,2)", 5, false},
                                       {"m enum('a','bb')", 2, false},    {"n integer", 10, false}};
  const std::vector<Column>& columns =
      GetParam() == Kind::kSqlite ? sqlite : GetParam() == Kind::kPostgres ? postgres : mariaDb;
  std::string create = "CREATE TABLE Sized (";
  for (const Column& column : columns) create += (&column == &columns[0] ? "" : ", ") + column.declaration;
  db().Execute({create + ")"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db().connectionString()));
  DBStatement table(connection);
  // As the load names its output table: the bare name, or catalog.schema.table.
  if (GetParam() == Kind::kSqlite) {
    table.NameTable("", "", "Sized", TableNaming::kTableAlone);
  } else if (GetParam() == Kind::kPostgres) {
    table.NameTable(db().catalog(), "public", "sized", TableNaming::kCatalogSchemaTable);
  } else {
    table.NameTable("", db().schema(), "Sized", TableNaming::kSchemaTable);  // MariaDB: database.table, letter case kept
  }
  ASSERT_TRUE(table.ValidateTable());
  ASSERT_EQ(table.columns.size(), columns.size());
  const std::vector<bool> nominal = TargetDatabaseOf(connection).NominalSizes(connection, table);
  ASSERT_EQ(nominal.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(table.columns[i].columnSize, columns[i].describedSize) << columns[i].declaration;
    EXPECT_EQ(nominal[i], columns[i].nominal) << columns[i].declaration;
  }
}

QEX_ON_EVERY_DATABASE(NominalSizes);

// The load's statements bound with the nominal sizes marked, on a
// connection to a database of each kind.
class NominalParameters : public test::WarehouseTest {
 protected:
  void SetUp() override {
    WarehouseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(connection_.Connect(db_->connectionString()));
  }
  DBConnection connection_;
};

// A parameter's buffer starts at the size of usual values and grows to the
// values it takes: a long type's size (a gigabyte of characters for
// MariaDB's LONGTEXT) is never allocated, nor reserved for a described
// column's value, and a declared length longer than the first buffer takes
// its longest value whole.
TEST_P(NominalParameters, ParameterBuffersGrowToTheValuesTheyTake) {
  const char* longText[] = {"text", "text", "longtext"};
  const char* longBinary[] = {"blob", "bytea", "longblob"};
  db_->Execute({std::string("CREATE TABLE t (d varchar(2000), l ") + longText[GetParam()] + ", b " +
                longBinary[GetParam()] + ")"});
  DBStatement target(connection_);
  target.tableName = "t";
  target.databaseKind = TableNaming::kTableAlone;
  ASSERT_TRUE(target.ValidateTable());
  target.ReleaseHandle();
  const std::vector<bool> nominal = TargetDatabaseOf(connection_).NominalSizes(connection_, target);
  ASSERT_EQ(nominal, (std::vector<bool>{false, true, true}));
  target.statementText = "INSERT INTO t (d, l, b) VALUES (?, ?, ?)";
  ASSERT_TRUE(target.Prepare());
  // Bound first and marked then, as the load does.
  for (std::size_t c = 0; c < 3; ++c) {
    ColumnDescriptor& entry = target.columns[c];
    ASSERT_TRUE(target.BindParameter(static_cast<int>(c + 1), c));
    entry.sizeIsNominal = nominal[c];
    EXPECT_LE(entry.parameterBuffer.size(), 4096u) << entry.columnName;
    EXPECT_LE(entry.value.capacity(), 65536u) << entry.columnName;
  }
  std::string euros;  // 2,000 characters, 6,000 bytes
  for (int i = 0; i < 2000; ++i) euros += "\xE2\x82\xAC";
  std::string text;
  for (int i = 0; i < 100000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  std::string hex;
  for (int i = 0; i < 50000; ++i) hex += "0123456789ABCDEF"[i % 16] + std::string(1, "FEDCBA9876543210"[i % 13]);
  target.columns[0].value = euros;
  target.columns[1].value = text;
  target.columns[2].value = hex;
  ASSERT_TRUE(target.ExecutePrepared());

  DBStatement read(connection_);
  ASSERT_TRUE(read.OpenQuery("SELECT d, l, b FROM t"));
  EXPECT_EQ(read.columns[0].value, euros);
  EXPECT_EQ(read.columns[1].value, text);
  EXPECT_EQ(read.columns[2].value, hex);
}

QEX_ON_EVERY_DATABASE(NominalParameters);

}  // namespace
}  // namespace qex
