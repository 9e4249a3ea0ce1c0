/*
 * Joins a table name's parts with dots as its form asks; a value outside the forms gets all three
 * parts.
 */
#include "framework/odbc/table_name.h"

namespace qex {

std::string TableName::Qualified() const {
  switch (naming) {
    case TableNaming::kTableAlone:
      return table;
    case TableNaming::kSchemaTable:
      return schema + "." + table;
    case TableNaming::kCatalogSchemaTable:
      break;
  }
  return catalog + "." + schema + "." + table;
}

}  // namespace qex
