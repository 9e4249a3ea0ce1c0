// Which column sizes are only the drivers' defaults: what psqlODBC and the
// SQLite driver describe for columns with and without a declared length,
// and what the catalog says of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialect.h"
#include "mover_test_support.h"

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
  // driver 255 for a bare varchar or a column without a type.
  const std::vector<Column> columns =
      GetParam() == Kind::kSqlite
          ? std::vector<Column>{{"a text", 65536, true},       {"b varchar", 255, true},
                                {"c varchar(255)", 255, false}, {"d varchar(5)", 5, false},
                                {"e", 255, true},               {"f blob", 255, true},
                                {"g integer", 10, true},        {"h numeric(5,2)", 5, false}}
          : std::vector<Column>{{"a text", 8190, true},         {"b varchar", 255, true},
                                {"c varchar(255)", 255, false}, {"d varchar(5)", 5, false},
                                {"e varchar(300)", 300, false}, {"f bytea", 0, true},
                                {"g integer", 10, true},        {"h numeric(5,2)", 5, false},
                                {"i numeric", 28, true},        {"j character(3)", 3, false}};
  std::string create = "CREATE TABLE Sized (";
  for (const Column& column : columns) create += (&column == &columns[0] ? "" : ", ") + column.declaration;
  db().Execute({create + ")"});
  DBConnection connection;
  ASSERT_TRUE(connection.Connect(db().connectionString()));
  DBStatement table(connection);
  // As the load names its output table: the bare name, or catalog.schema.table.
  if (GetParam() == Kind::kSqlite) {
    table.NameTable("", "", "Sized", 2);
  } else {
    table.NameTable(db().catalog(), "public", "sized", 1);
  }
  ASSERT_TRUE(table.ValidateTable());
  ASSERT_EQ(table.columns.size(), columns.size());
  const std::vector<bool> nominal = qex::NominalSizes(connection, table);
  ASSERT_EQ(nominal.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(table.columns[i].columnSize, columns[i].describedSize) << columns[i].declaration;
    EXPECT_EQ(nominal[i], columns[i].nominal) << columns[i].declaration;
  }
}

QEX_ON_EVERY_DATABASE(NominalSizes);

}  // namespace
}  // namespace qex
