// Multi-row inserts for the grouped load: many records of the output table
// in one execution of "INSERT INTO t (A , B ) VALUES ( ? , ? ) , ( ? , ? ) ".
// Each row count in use is prepared and bound once; adding a record only
// fills bound buffers, and a full statement is executed at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/postgres/array_insert.h"
#include "mover/grouped/multi_row_statements.h"

namespace qex {

// The insert text with 'rows' rows of markers.
std::string MultiRowInsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows);

class BulkInsert {
 public:
  // 'insert' is the load's prepared single-row insert: its name and column
  // description shape the multi-row statements. With the PostgreSQL types of
  // its columns ('types', empty elsewhere) records go as arrays.
  BulkInsert(DBConnection& connection, const DBStatement& insert, const std::vector<PostgresColumnType>& types);

  // Adds the current values of a set shaped like the insert's columns;
  // false when the statement it filled could not be prepared or executed.
  bool Add(const ColumnSet& values);
  // Sends the rows added since the last execution; false on failure.
  bool Flush();
  // Forgets rows added but not sent (the group is being rolled back).
  void Discard();
  // Whether the last execution failed on a clash of keys.
  bool clashed() const { return clashed_; }
  // Bounds the bytes of values one multi-row execution carries (a server's
  // packet limit); a record longer than that alone is not added (Add fails).
  void LimitValueBytes(std::size_t bytes) { valueBytes_ = bytes; }

 private:
  // The outcome of an execution, and whether it failed on a clash of keys.
  bool Sent(bool sent, DBStatement& statement);

  MultiRowStatements statements_;
  std::unique_ptr<ArrayInsert> arrays_;  // PostgreSQL: records as arrays, where the types allow
  std::size_t pendingRows_ = 0;  // rows filled in the full-size statement
  std::size_t valueBytes_ = 0;   // 0: no bound
  std::size_t pendingBytes_ = 0;
  bool clashed_ = false;
};

}  // namespace qex
