/*
 * Carries a batch program from its arguments to its exit status. RunProgram connects, validates
 * the table with a statement it owns, passes that statement to the caller's steps and then runs
 * the end-of-job callback. The start-up steps share connection, qualifiedTableName and
 * statementText with the callbacks, which therefore rely on the order kept here.
 */
#include "batch/batch_control.h"

#include "framework/run/mask_connection_string.h"

namespace qex {

int BatchControl::RunProgram(int argc, char** argv, const std::function<bool(DBStatement&)>& steps,
                             const std::function<void()>& endOfJob) {
  if (run.AnswersInfoRequest(argc, argv)) return 0;
  if (!run.ParseArguments(argc, argv)) return 1;
  if (!run.Start({"DBConnectionOutParameter", "OutCatalogName", "OutSchemaName", "OutTableName",
                  "ws_TargetDataBase"})) {
    return 1;
  }

  // A failed connection still reaches endOfJob and EndProgram, with qualifiedTableName empty; a
  // failed validation returns before both.
  if (f1000_initialise_part1() == 0) {
    run.ExitStatus = 1;
  } else {
    DBStatement statement(connection);
    statement.databaseKind = NamingOf(run.parameters.ws_TargetDataBase);
    if (f1000_initialise_part2(statement) == 0) {
      EndAfterFailedValidation(statement);
      return 1;
    }
    // The stop test comes first, so a pending stop skips the steps altogether; a stop and a failed
    // step both give exit status 1.
    if (StoppedBeforeChange() || !steps(statement)) run.ExitStatus = 1;
    statement.Release();
  }
  endOfJob();
  run.EndProgram();
  return run.ExitStatus;
}

int BatchControl::f1000_initialise_part1() {
  run.BeginFunction("f1000_initialise_part1");
  // Set before Connect so that the limit covers the connecting itself.
  connection.SetConnectionTimeout(15);
  connection.queryTimeout = run.parameters.ws_QueryTimeout;
  if (!connection.Connect(run.parameters.DBConnectionOutParameter)) {
    return run.FailFunction(
        kConnectionDiagnostics, &connection.diagnostics,
        Message(msg::QEXS0010, MaskConnectionString(run.parameters.DBConnectionOutParameter) + "***"));
  }
  return run.EndFunction();
}

int BatchControl::f1000_initialise_part2(DBStatement& statement) {
  run.BeginFunction("f1000_initialise_part2");
  const RunParameters& p = run.parameters;
  // The name built here is what both programs put into their later statements.
  qualifiedTableName =
      statement.NameTable(p.OutCatalogName, p.OutSchemaName, p.OutTableName, NamingOf(p.ws_TargetDataBase));
  if (run.tracing()) run.Trace("dw_batch_control_Fully_Qualified_Name=" + qualifiedTableName);

  statementText = "SELECT * FROM " + qualifiedTableName;
  if (!statement.ExecuteAndTestColumns(statementText)) {
    return run.FailOnTable(kStatementDiagnostics, &statement.diagnostics, Message(msg::QEXS0127, statementText + "***"),
                           statement.name(), TableSide::kOutput);
  }
  return run.EndFunction();
}

bool BatchControl::StoppedBeforeChange() { return run.StopsHere(msg::QEXS0308); }

bool BatchControl::StoppedAfterChange() { return run.StopsHere(msg::QEXS0309); }

void BatchControl::EndAfterFailedValidation(DBStatement& statement) {
  run.ReportStepFailure(msg::QEXS0117);
  statement.Release();
}

}  // namespace qex
