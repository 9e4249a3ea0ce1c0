/*
 * Connects to the warehouse, then builds the qualified table name and tries a SELECT on it. The
 * steps must run in that order, with the statement created on the connection between them; later
 * SQL of both batch programs is built from qualifiedTableName.
 */
#include "batch_control.h"

#include "mask_connection_string.h"

namespace qex {

int BatchControl::f1000_initialise_part1() {
  run.BeginFunction("f1000_initialise_part1");
  connection.SetConnectionTimeout(15);
  connection.queryTimeout = run.parameters.ws_QueryTimeout;
  if (!connection.Connect(run.parameters.DBConnectionOutParameter)) {
    // The connection string may hold a password, so the message quotes it only in masked form.
    return run.FailFunction(
        kConnectionDiagnostics, &connection.diagnostics,
        Message(msg::QEXS0010, MaskConnectionString(run.parameters.DBConnectionOutParameter) + "***"));
  }
  return run.EndFunction();
}

int BatchControl::f1000_initialise_part2(DBStatement& statement) {
  run.BeginFunction("f1000_initialise_part2");
  const RunParameters& p = run.parameters;
  qualifiedTableName = statement.NameTable(p.OutCatalogName, p.OutSchemaName, p.OutTableName, p.ws_TargetDataBase);
  if (run.tracing()) run.Trace("dw_batch_control_Fully_Qualified_Name=" + qualifiedTableName);

  statementText = "SELECT * FROM " + qualifiedTableName;
  // Success also leaves the table's columns described in the statement, which BatchOpen relies on
  // to find batch_date.
  if (!statement.ExecuteAndTestColumns(statementText)) {
    return run.FailFunction(kStatementDiagnostics, &statement.diagnostics,
                            Message(msg::QEXS0127, statementText + "***"));
  }
  return run.EndFunction();
}

void BatchControl::EndAfterFailedValidation(DBStatement& statement) {
  run.ReportStepFailure(msg::QEXS0117);
  statement.Release();
}

}  // namespace qex
