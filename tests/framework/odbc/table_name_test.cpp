/*
 * Checks the text made from a table's catalog, schema and name under three naming forms, and which
 * of those parts each form hands on. Both tests walk a table of literal expectations and build a
 * fresh name for every row, so rows don't depend on each other.
 */
#include "framework/odbc/table_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qex {
namespace {

struct Parts {
  const char* catalog;
  const char* schema;
  const char* table;
};

std::string Qualified(TableNaming naming, const Parts& parts) {
  return TableName{naming, parts.catalog, parts.schema, parts.table}.Qualified();
}

// Every form joins the parts it names with dots, empty parts too.
TEST(TableName, QualifiedTextOfEveryFormWithEmptyParts) {
  struct Case {
    Parts parts;
    const char* catalogSchemaTable;
    const char* tableAlone;
    const char* schemaTable;
  };
  // An empty part keeps its dot: catalog DW, no schema and table t give "DW..t", so the table
  // still stands in third place. "Not Set" is joined like any other text.
  const Case cases[] = {
      {{"DW", "dbo", "t"}, "DW.dbo.t", "t", "dbo.t"},  {{"", "dbo", "t"}, ".dbo.t", "t", "dbo.t"},
      {{"DW", "", "t"}, "DW..t", "t", ".t"},           {{"DW", "dbo", ""}, "DW.dbo.", "", "dbo."},
      {{"", "", "t"}, "..t", "t", ".t"},               {{"", "dbo", ""}, ".dbo.", "", "dbo."},
      {{"DW", "", ""}, "DW..", "", "."},               {{"", "", ""}, "..", "", "."},
      {{"Not Set", "Not Set", "t"}, "Not Set.Not Set.t", "t", "Not Set.t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parts.catalog) + "|" + c.parts.schema + "|" + c.parts.table);
    EXPECT_EQ(Qualified(TableNaming::kCatalogSchemaTable, c.parts), c.catalogSchemaTable);
    EXPECT_EQ(Qualified(TableNaming::kTableAlone, c.parts), c.tableAlone);
    EXPECT_EQ(Qualified(TableNaming::kSchemaTable, c.parts), c.schemaTable);
  }
}

// The catalog queries take from a name only the parts its form names.
TEST(TableName, TheCatalogAndSchemaTheFormNames) {
  struct Case {
    TableNaming naming;
    bool namesCatalog;
    bool namesSchema;
    const char* catalog;
    const char* schema;
  };
  // The parts stay the same in each row and only the form changes. A part the form leaves out
  // reads as empty although the name holds it: kSchemaTable gives "" for DW.
  const Case cases[] = {
      {TableNaming::kCatalogSchemaTable, true, true, "DW", "dbo"},
      {TableNaming::kTableAlone, false, false, "", ""},
      {TableNaming::kSchemaTable, false, true, "", "dbo"},
  };
  for (const Case& c : cases) {
    const TableName name{c.naming, "DW", "dbo", "t"};
    SCOPED_TRACE(name.Qualified());
    EXPECT_EQ(name.NamesCatalog(), c.namesCatalog);
    EXPECT_EQ(name.NamesSchema(), c.namesSchema);
    EXPECT_EQ(name.NamedCatalog(), c.catalog);
    EXPECT_EQ(name.NamedSchema(), c.schema);
    EXPECT_TRUE(IsTableNaming(c.naming));
  }
  // A cast can carry a number that is none of the forms, and such a value must be refused.
  EXPECT_FALSE(IsTableNaming(static_cast<TableNaming>(7)));
}

}  // namespace
}  // namespace qex
