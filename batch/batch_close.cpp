/*
 * Marks the open rows of the batch control table complete with a single UPDATE. Run hands two
 * callbacks to BatchControl, which connects and validates the table first and so fills
 * qualifiedTableName before the update is built. The row count kept in recordsUpdated_ then goes
 * to the audit row.
 */
#include "batch/batch_close.h"

namespace qex {

int BatchClose::Run(int argc, char** argv) {
  // A stop seen after the update makes the step count as failed, so the exit status is 1.
  return control_.RunProgram(
      argc, argv, [this](DBStatement&) { return f2000_close_batch_record() != 0 && !control_.StoppedAfterChange(); },
      [this] { f4000_eoj(); });
}

int BatchClose::f2000_close_batch_record() {
  run_.BeginFunction("f2000_close_batch_record");
  control_.statementText =
      "UPDATE " + control_.qualifiedTableName + " SET batch_complete_flag = 1 WHERE batch_complete_flag = 0 ";
  if (!control_.connection.ExecuteDirect(control_.statementText)) {
    const MessageLine failure = Message(msg::QEXS0131, control_.statementText + "***");
    // An update that found no row gives no ODBC message to refer to: say why.
    if (control_.connection.diagnostics.count() == 0) {
      return run_.FailFunction(kConnectionDiagnostics, &control_.connection.diagnostics, failure,
                               Message(msg::QEXS0320, control_.qualifiedTableName + "***"));
    }
    return run_.FailFunction(kConnectionDiagnostics, &control_.connection.diagnostics, failure);
  }
  // Set only on success, so a failed update is audited as 0.
  recordsUpdated_ = control_.connection.rowCount;
  return run_.EndFunction();
}

int BatchClose::f4000_eoj() {
  run_.BeginFunction("f4000_eoj");
  if (run_.parameters.ws_Audit == 1) {
    run_.WriteAuditRow("Num Recs Updated on dw batch control table:" + control_.qualifiedTableName, recordsUpdated_);
  }
  run_.WriteProgramEnding();
  return run_.EndFunction();
}

}  // namespace qex
