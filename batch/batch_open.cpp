/*
 * Adds the next batch to the batch control table, provided that no batch is open. The steps passed
 * to BatchControl run in a fixed order: note the type of batch_date from the validated columns,
 * count the open batches, then insert a row derived from the highest number and date. A failed
 * step or a stop ends the chain, while the end-of-job step still audits the counters.
 */
#include "batch/batch_open.h"

#include "batch/next_day.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/whole_number.h"

namespace qex {

int BatchOpen::Run(int argc, char** argv) {
  const auto steps = [this](DBStatement& statement) {
    // The validation described the table: the type of batch_date decides
    // how the database counts a day on from it.
    for (const ColumnDescriptor& column : statement.columns) {
      // Taken now because the count query reuses this statement and its columns.
      if (EqualsNoCase(column.columnName, "batch_date")) batchDateType_ = column.sqlType;
    }
    return f2000_check_batch_finished(statement) != 0 && !control_.StoppedBeforeChange() &&
           f3000_insert_new_batch_record() != 0 && !control_.StoppedAfterChange();
  };
  return control_.RunProgram(argc, argv, steps, [this] { f4000_eoj(); });
}

int BatchOpen::f2000_check_batch_finished(DBStatement& statement) {
  run_.BeginFunction("f2000_check_batch_finished");
  control_.statementText = "Select count(*) from " + control_.qualifiedTableName + " where batch_complete_flag = 0";
  if (!statement.OpenQuery(control_.statementText)) {
    return run_.FailFunction(kStatementDiagnostics, &statement.diagnostics,
                             Message(msg::QEXS0128, control_.statementText + "***"));
  }
  const int openBatches = LeadingInteger(statement.columns.empty() ? std::string() : statement.columns[0].value);
  // Counts the one row of the count query, not the batches it found.
  ++recordsRead_;
  statement.Release();
  if (openBatches != 0) {
    // The successful count left no diagnostics, so only the messages show.
    return run_.FailFunction(kStatementDiagnostics, &statement.diagnostics,
                             Message(msg::QEXS0129, control_.statementText + "***"));
  }
  return run_.EndFunction();
}

int BatchOpen::f3000_insert_new_batch_record() {
  run_.BeginFunction("f3000_insert_new_batch_record");
  const std::string& table = control_.qualifiedTableName;
  // MAX needs an earlier row: on an empty table it gives NULL, and NULL + 1 stays NULL. With 41 as
  // the highest number and 2003-05-31 as the latest date, the new row on PostgreSQL is 42,
  // 2003-06-01, 0.
  const std::string nextDay = NextDay(control_.connection.dbms(), "MAX(batch_date)", batchDateType_);
  control_.statementText =
      "Insert Into " + table + " select MAX(pk_batch_number) + 1, " + nextDay + ", 0 from " + table;
  if (!control_.connection.ExecuteDirect(control_.statementText)) {
    return run_.FailFunction(kConnectionDiagnostics, &control_.connection.diagnostics,
                             Message(msg::QEXS0130, control_.statementText + "***"));
  }
  ++recordsWritten_;
  return run_.EndFunction();
}

int BatchOpen::f4000_eoj() {
  run_.BeginFunction("f4000_eoj");
  if (run_.parameters.ws_Audit == 1) {
    run_.WriteAuditRow("Num Recs Read from dw batch control table:" + control_.qualifiedTableName, recordsRead_);
    run_.WriteAuditRow("Num Recs Written to dw batch control table:" + control_.qualifiedTableName, recordsWritten_);
  }
  run_.WriteProgramEnding();
  return run_.EndFunction();
}

}  // namespace qex
