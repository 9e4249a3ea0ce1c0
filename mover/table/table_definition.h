// What the grouped load must know of the output table's definition before
// it may load a group in one transaction or as multi-row statements: each
// of these makes a path's result differ from one statement per record,
// each committed on its own. Read from the data source's own catalog
// (SQLite: sqlite_master and its pragmas; PostgreSQL: pg_catalog; MariaDB:
// information_schema); where
// the definition cannot be read whole, nothing is proven.
#pragma once

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"

namespace qex {

struct TableDefinition {
  bool known = false;          // read whole: only then do the facts below hold
  bool ordinaryTable = false;  // a table of its own rows: no view, virtual, foreign or partitioned
                               // table, none that inherits from it, no rules, no row security
  bool journalled = false;     // its changes can be rolled back (SQLite: a rollback journal)
  bool triggers = false;
  bool conflictClauses = false;  // SQLite: a constraint that resolves its own clashes (ON CONFLICT)
  bool deferrable = false;       // a constraint on it, or a foreign key to it, that may wait for the commit
  bool selfReference = false;    // a foreign key from the table to itself
  // A CHECK constraint or a domain that reads a key column (SQLite: or no
  // column at all): a record's insert meets it with the record's key, an
  // update by key leaves the row's own key in place.
  bool keyChecks = false;
  bool generatedColumns = false;
  // A column whose values a counter draws that a rollback does not give
  // back (MariaDB's AUTO_INCREMENT): a replayed group's rows would differ.
  bool counterColumns = false;
  // Every unique index is over whole columns, complete (not partial),
  // compares as its columns compare (collation and operator class), and no
  // exclusion constraint: then a record's insert clashes exactly where its
  // update by key finds a row, and a statement's rows clash in any order
  // as they do one by one.
  bool plainUniqueness = false;
};

// The readers of each product's catalog (TargetDatabase::ReadDefinition):
// 'named' is a statement of the load whose table names and database kind
// are set and whose columns (with their key flags) describe the table.
TableDefinition ReadSqliteDefinition(DBConnection& connection, const DBStatement& named);
TableDefinition ReadPostgresDefinition(DBConnection& connection, const DBStatement& named);
TableDefinition ReadMariaDbDefinition(DBConnection& connection, const DBStatement& named);

// Whether a change made with auto-commit off is really undone by a
// rollback on this connection: a driver may ignore transactions (the
// SQLite driver's NoTXN). Tried once on a temporary table of its own.
bool ChangesRollBack(DBConnection& connection);

// The grouped paths the load may take with a table.
struct GroupedPaths {
  bool groups = false;    // a group's records in one transaction, committed together
  bool multiRow = false;  // multi-row inserts and updates as well
};

// The one rule: a path is taken only where its result is provably that of
// one statement per commit; anything the proof does not cover keeps the
// record path. 'table' is the output table's definition as the connection's
// data source tells it; the rollback is tried where it matters.
GroupedPaths ProvenGroupedPaths(DBConnection& connection, const TableDefinition& table);

}  // namespace qex
