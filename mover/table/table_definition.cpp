#include "mover/table/table_definition.h"

#include "framework/odbc/catalog_query.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

bool ChangesRollBack(DBConnection& connection) {
  if (!connection.ExecuteDirect("CREATE TEMPORARY TABLE qex_rollback_probe (probe integer)")) {
    ClearDiagnostics(connection.diagnostics);
    return false;
  }
  bool undone = false;
  if (connection.SetAutoCommit(false)) {
    const bool inserted = connection.ExecuteDirect("INSERT INTO qex_rollback_probe VALUES (1)");
    undone = connection.Rollback() && inserted;
  }
  undone = connection.SetAutoCommit(true) && undone;
  std::vector<TextRow> rows;
  undone = undone && QueryTexts(connection, "SELECT count(*) FROM qex_rollback_probe", {}, rows) &&
           rows == std::vector<TextRow>{{"0"}};
  connection.ExecuteDirect("DROP TABLE qex_rollback_probe");
  // What the probe met says nothing about the load's own statements.
  ClearDiagnostics(connection.diagnostics);
  return undone;
}

GroupedPaths ProvenGroupedPaths(DBConnection& connection, const TableDefinition& table) {
  GroupedPaths paths;
  // One transaction per group: its records' statements see what they see
  // one per commit, unless a check waits for the commit, a conflict clause
  // or a trigger can end the transaction itself, or a rollback undoes nothing.
  paths.groups = table.known && table.ordinaryTable && table.journalled && !table.triggers && !table.conflictClauses &&
                 !table.deferrable && !table.counterColumns && ChangesRollBack(connection);
  // Multi-row statements: checked row by row as the records are, and a
  // clash found exactly where an update by key finds its row.
  paths.multiRow =
      paths.groups && !table.selfReference && !table.keyChecks && !table.generatedColumns && table.plainUniqueness;
  return paths;
}

}  // namespace qex
