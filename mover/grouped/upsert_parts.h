// What every form of the grouped load's upsert shares (one statement for
// the records of a group under InsertThenUpdate and UpdateThenInsert,
// whatever their mix of new and existing keys): the pieces of its text.
// Which tables allow it: key_rules.h.
#pragma once

#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/key_rules.h"

namespace qex {

// "PK_A , PK_B".
std::string KeyList(const ColumnSet& columns);
// "X = <from>X , Y = <from>Y" for the columns that are not keys.
std::string Assignments(const ColumnSet& columns, const std::string& from);
// The insert's column list without its values: "INSERT INTO t (A , B )".
std::string InsertHead(const std::string& qualifiedName, const ColumnSet& columns);

}  // namespace qex
