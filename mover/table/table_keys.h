// What the data source says about a table's uniqueness: its primary key and
// its unique indexes, by column name, from the ODBC catalog functions.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"

namespace qex {

struct TableKeys {
  bool known = false;  // false when the data source could not say
  std::vector<std::string> primaryKey;
  // Each unique index's columns; an index on an expression has an empty
  // name among them.
  std::vector<std::vector<std::string>> uniqueIndexes;
};

// Reads the keys of catalog.schema.table (empty names are left out of the
// lookup). Results that name more than one table make the keys unknown.
TableKeys ReadTableKeys(DBConnection& connection, const std::string& catalog, const std::string& schema,
                        const std::string& table);

}  // namespace qex
