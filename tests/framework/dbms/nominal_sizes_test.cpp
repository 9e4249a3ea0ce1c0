// Which column sizes are no limits to enforce: what the drivers describe for
// columns with and without a declared length, and what each database's
// catalog says of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/odbc/db_statement.h"
#include "framework/dbms/dbms.h"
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
  const std::vector<bool> nominal = connection.dbms().NominalSizes(connection, table);
  ASSERT_EQ(nominal.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(table.columns[i].columnSize, columns[i].describedSize) << columns[i].declaration;
    EXPECT_EQ(nominal[i], columns[i].nominal) << columns[i].declaration;
  }
}

QEX_ON_EVERY_DATABASE(NominalSizes);

}  // namespace
}  // namespace qex
