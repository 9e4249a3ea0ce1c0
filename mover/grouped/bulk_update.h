// Multi-row updates for the grouped load: the non-key columns of many
// records set by key in one statement,
//   "UPDATE t AS q SET X = v.column3 FROM (VALUES ( ? , ? , ? ) , ...) AS v
//    WHERE q.PK_A = v.column1 AND q.PK_B = v.column2".
// Only where the table's keys make this the same as one update per record:
// its primary key lies within the key columns (so a record finds at most one
// row) and so does every unique index (so no order of the rows can make one
// statement pass where the records one by one would clash).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/dialect.h"
#include "mover/grouped/multi_row_statements.h"
#include "mover/sqlite/sqlite_stage.h"
#include "mover/grouped/execution_limits.h"
#include "mover/table/table_keys.h"

namespace qex {

// The text for 'rows' records; 'castTypes' (one per column, or empty) casts
// each marker to its column's type, for data sources that type the values
// of a VALUES list on their own.
std::string MultiRowUpdateText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows,
                               const std::vector<std::string>& castTypes);

// Whether the keys of a table with these columns make a multi-row update
// the same as one update per record.
bool KeysIdentifyRows(const TableKeys& keys, const ColumnSet& columns);

// The keys of the table that 'named' names, looked up in the catalog as its
// qualified name names it.
TableKeys KeysOf(DBConnection& connection, const DBStatement& named);

class BulkUpdate {
 public:
  // Null when the data source's dialect or the table does not allow it.
  // 'update' is the load's prepared update, its table named; 'types' are
  // its columns' PostgreSQL types (empty elsewhere).
  static std::unique_ptr<BulkUpdate> Create(DBConnection& connection, const DBStatement& update, Dialect dialect,
                                            const std::vector<PostgresColumnType>& types);

  BulkUpdate(DBConnection& connection, const DBStatement& update, std::vector<std::string> castTypes);

  std::size_t rowsPerStatement() const { return stage_ ? kRowsPerExecution : statements_.rowsPerStatement(); }
  // Fills record 'row' of the next execution from a set shaped like the
  // update's columns; false when a statement this needed failed (SQLite:
  // the stage's insert).
  bool Set(std::size_t row, const ColumnSet& values);
  // Runs the first 'rows' records: the number of table rows changed, or -1
  // when the statement failed.
  long long Execute(std::size_t rows);

 private:
  // SQLite: the records in a temporary table (sqlite_stage.h), and one
  //   "UPDATE t AS q SET X = s.c1 FROM temp.stage AS s WHERE q.PK_A = s.c0"
  // which changes each row it finds once, however many records find it.
  bool UseStage(DBConnection& connection, const DBStatement& update);

  MultiRowStatements statements_;
  std::unique_ptr<SqliteStage> stage_;
  std::unique_ptr<DBStatement> stagedUpdate_;
};

}  // namespace qex
