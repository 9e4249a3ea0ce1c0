#include <gtest/gtest.h>

#include <string>

#include "framework/odbc/db_statement.h"
#include "framework/run/program_run.h"

namespace qex {
namespace {

struct Parts {
  const char* catalog;
  const char* schema;
  const char* table;
};

// The name a statement and the log tables give the parts under a database kind.
std::string Qualified(int kind, const Parts& parts) {
  DBConnection connection;
  DBStatement statement(connection);
  const std::string named = statement.NameTable(parts.catalog, parts.schema, parts.table, kind);
  EXPECT_EQ(QualifyLogTable(kind, parts.catalog, parts.schema, parts.table), named) << kind;
  return named;
}

// Every form joins the parts it names with dots, empty parts too.
TEST(TableName, QualifiedTextOfEveryFormWithEmptyParts) {
  struct Case {
    Parts parts;
    const char* catalogSchemaTable;
    const char* tableAlone;
    const char* schemaTable;
  };
  const Case cases[] = {
      {{"DW", "dbo", "t"}, "DW.dbo.t", "t", "dbo.t"},  {{"", "dbo", "t"}, ".dbo.t", "t", "dbo.t"},
      {{"DW", "", "t"}, "DW..t", "t", ".t"},           {{"DW", "dbo", ""}, "DW.dbo.", "", "dbo."},
      {{"", "", "t"}, "..t", "t", ".t"},               {{"", "dbo", ""}, ".dbo.", "", "dbo."},
      {{"DW", "", ""}, "DW..", "", "."},               {{"", "", ""}, "..", "", "."},
      {{"Not Set", "Not Set", "t"}, "Not Set.Not Set.t", "t", "Not Set.t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parts.catalog) + "|" + c.parts.schema + "|" + c.parts.table);
    EXPECT_EQ(Qualified(1, c.parts), c.catalogSchemaTable);
    EXPECT_EQ(Qualified(2, c.parts), c.tableAlone);
    EXPECT_EQ(Qualified(3, c.parts), c.schemaTable);
    EXPECT_EQ(Qualified(4, c.parts), c.schemaTable);
  }
}

}  // namespace
}  // namespace qex
