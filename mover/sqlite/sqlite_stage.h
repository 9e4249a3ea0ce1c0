// SQLite: a temporary table for the records of one multi-row execution, from
// which set-based statements update and insert the output table's rows.
// Its columns (c0, c1, ...) have no type, so each keeps the value as the
// driver hands it over for a marker (text, number or bytes), and it is
// filled by multi-row inserts whose markers are bound as the load's own
// statement binds them (multi_row_statements.h). A statement that reads the
// stage therefore gives each value to its column as the record's own
// statement would, the column's affinity included; and the driver's one text
// parameter per statement costs no JSON text to build and take apart.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/multi_row_statements.h"

namespace qex {

class SqliteStage {
 public:
  // Creates the temporary table 'table' (dropping one of that name) for
  // values shaped like 'shape', a prepared statement's bound columns; null
  // when it cannot be created or its statements prepared. Outside any
  // transaction.
  static std::unique_ptr<SqliteStage> Create(DBConnection& connection, const ColumnSet& shape,
                                             const std::string& table);
  SqliteStage(DBConnection& connection, const ColumnSet& shape, const std::string& table);

  // "temp.<table>", and the name of the column that holds column 'i'.
  const std::string& name() const { return name_; }
  static std::string ColumnName(std::size_t i) { return "c" + std::to_string(i); }

  // Adds a record's values (a set shaped like 'shape'); false when the
  // insert it completed failed. The first record after Clear or Discard
  // empties the table first.
  bool Add(const ColumnSet& values);
  // Sends the records added but not yet inserted; false on failure.
  bool Flush();
  std::size_t rows() const { return rows_; }
  // Empties the table, in the transaction of the statements that read it.
  bool Clear();
  // Forgets the records added (their group is rolled back).
  void Discard();

 private:
  bool Sent(DBStatement* statement);

  MultiRowStatements inserts_;
  DBStatement clear_;
  std::string name_;
  std::size_t rows_ = 0;     // records added since the table was emptied
  std::size_t pending_ = 0;  // records filled into the full-size insert, not yet sent
  bool dirty_ = true;        // the table may hold rows
};

}  // namespace qex
