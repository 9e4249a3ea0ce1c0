// What every form of the grouped load's upsert shares (one statement for
// the records of a group under InsertThenUpdate and UpdateThenInsert,
// whatever their mix of new and existing keys): the tables that allow it,
// and the pieces of its text.
#pragma once

#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/table_keys.h"

namespace qex {

// Whether the table's primary key is exactly the key columns (as a set).
bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns);

// Whether the table that 'insert' (the load's prepared insert) names allows
// the upsert: columns beyond the keys, a primary key that is exactly the
// PK_ columns and every unique index within them (KeysIdentifyRows). Then
// a record's insert clashes exactly where its update by keys finds a row,
// and the conflict target is that key, so any other clash fails the
// statement. Looks the keys up in the catalog.
bool KeysAllowUpsert(DBConnection& connection, const DBStatement& insert);

// "PK_A , PK_B".
std::string KeyList(const ColumnSet& columns);
// "X = <from>X , Y = <from>Y" for the columns that are not keys.
std::string Assignments(const ColumnSet& columns, const std::string& from);
// The insert's column list without its values: "INSERT INTO t (A , B )".
std::string InsertHead(const std::string& qualifiedName, const ColumnSet& columns);

}  // namespace qex
