// A table's name as the data source takes it: the form of the name and its
// parts, from which come the qualified text of the statements and what the
// catalog queries need to know.
#pragma once

#include <string>

namespace qex {

// The forms a table's name takes (the SourceDatabase and TargetDatabase
// parameters choose one).
enum class TableNaming { kCatalogSchemaTable, kTableAlone, kSchemaTable };

// Whether a value is one of the forms, and not one cast from a number that none has.
constexpr bool IsTableNaming(TableNaming naming) {
  return naming == TableNaming::kCatalogSchemaTable || naming == TableNaming::kTableAlone ||
         naming == TableNaming::kSchemaTable;
}

struct TableName {
  TableNaming naming = TableNaming::kCatalogSchemaTable;
  std::string catalog;
  std::string schema;
  std::string table;

  // "catalog.schema.table", "table" or "schema.table": the parts the form
  // names, joined as they are, empty ones too.
  std::string Qualified() const;
  // Whether the catalog and the schema are part of the name; where they
  // are not, the data source's current one is meant.
  bool NamesCatalog() const { return naming == TableNaming::kCatalogSchemaTable; }
  bool NamesSchema() const { return naming != TableNaming::kTableAlone; }
  // The catalog and the schema the name gives: empty where it gives none.
  std::string NamedCatalog() const { return NamesCatalog() ? catalog : std::string(); }
  std::string NamedSchema() const { return NamesSchema() ? schema : std::string(); }
};

}  // namespace qex
