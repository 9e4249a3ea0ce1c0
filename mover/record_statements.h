// What the load's record paths share: the three prepared statements of the
// policy and how the work-file columns map onto the one a record is copied
// into first.
#pragma once

#include <vector>

#include "framework/odbc/db_statement.h"
#include "mover/mover.h"

namespace qex {

struct Mover::RecordStatements {
  RecordStatements(DBConnection& connection, InsertUpdatePolicy loadPolicy)
      : policy(loadPolicy), insert(connection), update(connection), remove(connection) {}
  const InsertUpdatePolicy policy;  // InsertUpdateOption, read once for the whole load
  DBStatement insert;
  DBStatement update;
  DBStatement remove;
  // Clears the three statements' diagnostics and refused columns, so that
  // what a record or group met does not linger in the next one's report.
  void ClearRecordFailures() {
    for (DBStatement* statement : {&insert, &update, &remove}) {
      statement->ClearDiagnostics();
      statement->oversizedColumn.clear();
    }
  }
  std::vector<int> match;
  // Whether every execution of a prepared statement is planned alike, so
  // that a record's outcome does not depend on the executions before it.
  bool plansAlike = false;
};

}  // namespace qex
