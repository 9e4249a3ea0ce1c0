// The output table as MariaDB's information_schema describes it, for the
// grouped load's proofs (table_definition.h) and its multi-row statements.
// The table is found as the load's statements name it: database.table, or
// the table of the connection's database. Names compare there without
// letter case: a name that matches two tables finds none.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/table_keys.h"

namespace qex {

struct MariaDbTable {
  bool found = false;
  std::string schema;  // as the catalog spells them
  std::string name;
};

MariaDbTable FindMariaDbTable(DBConnection& connection, const DBStatement& named);

// The primary key and every unique index by column name; unknown where an
// index covers part of a column (a prefix) or is no B-tree (a hash over a
// long value), where two values may clash that differ as whole columns.
TableKeys MariaDbTableKeys(DBConnection& connection, const MariaDbTable& table);

struct MariaDbColumn {
  std::string name;
  std::string dataType;   // "int", "varchar", ...
  std::string collation;  // empty for a type without one
  long long length = -1;  // a character type's length in characters; -1 for another type
};

// The columns in their order; empty when the catalog cannot be read.
std::vector<MariaDbColumn> MariaDbColumns(DBConnection& connection, const MariaDbTable& table);

// The bytes of values one multi-row statement may carry: half the server's
// max_allowed_packet (a statement whose values the driver writes into its
// text may double them by escapes), less room for the statement itself;
// 0 when the server does not say. A larger packet ends the connection.
std::size_t MariaDbStatementValueBytes(DBConnection& connection);

}  // namespace qex
