// Which statements a table's keys allow: the key columns are the columns
// named PK_...; the data source's catalog tells the table's primary key and
// unique indexes (table_keys.h). The one place that answers, for the record
// statements and for every grouped writer.
#pragma once

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/table_keys.h"

namespace qex {

// Key columns and no other: an update would have nothing to set.
bool KeysOnly(const ColumnSet& columns);
// At least one key column: an update or delete has a condition.
bool HasKeyColumn(const ColumnSet& columns);

// The keys of the table that 'named' names, looked up in the catalog as its
// qualified name names it.
TableKeys KeysOf(DBConnection& connection, const DBStatement& named);

// Whether the table's primary key is exactly the key columns (as a set).
bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns);

// Whether the keys of a table with these columns make a multi-row update
// the same as one update per record.
bool KeysIdentifyRows(const TableKeys& keys, const ColumnSet& columns);

// Whether the table that 'update' (the load's prepared update) names gets
// multi-row updates: key columns and others, and keys that identify the
// rows (KeysIdentifyRows, looked up in the catalog).
bool MultiRowUpdatesAllowed(DBConnection& connection, const DBStatement& update);

// Whether the table that 'insert' (the load's prepared insert) names allows
// the upsert: columns beyond the keys, a primary key that is exactly the
// PK_ columns and every unique index within them (KeysIdentifyRows). Then
// a record's insert clashes exactly where its update by keys finds a row,
// and the conflict target is that key, so any other clash fails the
// statement. Looks the keys up in the catalog.
bool KeysAllowUpsert(DBConnection& connection, const DBStatement& insert);

}  // namespace qex
