// The multi-row statements of one shape ("... ( ? , ? ) , ( ? , ? )"), one
// for each row count in use, each prepared and bound once. Records are
// filled into the full-size statement's own column set; a shorter run is
// copied into the statement of its own size before it executes.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"

namespace qex {

// Markers per statement: within what every supported data source accepts
// (SQLite's oldest limit is 999; psqlODBC loses the connection somewhere
// below 10 000). Larger statements were measured no faster on either.
constexpr std::size_t kMultiRowMarkerBudget = 999;

// What an update just executed on 'statement' (with 'executed' its result)
// did: the rows it changed, 0 when the data source answered no data (no
// record found its row), -1 when it failed. Leaves the statement clean for
// its next execution.
long long ChangedRows(DBStatement& statement, bool executed);

// Whether an insert just executed on 'statement' (with 'executed' its
// result) failed on a clash of keys. Leaves the statement clean for its
// next execution.
bool FailedOnClash(DBStatement& statement, bool executed);

class MultiRowStatements {
 public:
  // The text of the statement for a table, one record's columns and a row count.
  using TextFor = std::function<std::string(const std::string&, const ColumnSet&, std::size_t)>;

  // 'columns' describes one record (its values are not used); a full-size
  // statement holds as many records as the marker budget allows.
  MultiRowStatements(DBConnection& connection, const std::string& qualifiedName, const ColumnSet& columns,
                     TextFor textFor);

  std::size_t rowsPerStatement() const { return rowsPerStatement_; }
  // Fills record 'row' of the full-size statement from a set shaped like
  // one record; false when that statement could not be prepared or bound.
  bool Set(std::size_t row, const ColumnSet& values);
  // The statement for the first 'rows' records filled, holding their
  // values; null when it could not be prepared or bound.
  DBStatement* Filled(std::size_t rows);

 private:
  DBStatement* StatementFor(std::size_t rows);

  DBConnection& connection_;
  std::string qualifiedName_;
  ColumnSet shape_;  // one record's column description, no values
  std::size_t rowsPerStatement_;
  TextFor textFor_;
  std::map<std::size_t, std::unique_ptr<DBStatement>> statements_;  // by row count
};

}  // namespace qex
