// f1000_unload_table: every row and column of the input table into the work
// file, streamed one row at a time.
#include <string>

#include <memory>
#include <vector>

#include "framework/run/mask_connection_string.h"
#include "mover/mover.h"
#include "mover/target/bulk_unload.h"
#include "mover/target/target_database.h"
#include "mover/work_file/work_file.h"

namespace qex {
namespace {

constexpr int kJobConnectionTimeout = 15;  // seconds
constexpr int kUnloadNotCopied = 2;

// "<table> row <n> column <name>" for the refusal of a row.
std::string RowPlace(const std::string& table, std::int32_t row, const ColumnSet& columns, std::size_t column) {
  return table + " row " + std::to_string(row) + " column " + columns[column].columnName;
}

}  // namespace

int Mover::FailStep(int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                    const std::string& value) {
  return run.FailFunction(diagnosticSource, slots, Message(message, value + "***"));
}

int Mover::f1000_unload_table() {
  run.BeginFunction("f1000_unload_table");
  ProgressStep step(progress, run.FunctionName, "unload", "records", [this] { return UnloadFigures(); });
  const RunParameters& p = run.parameters;

  source.SetConnectionTimeout(kJobConnectionTimeout);
  source.queryTimeout = p.ws_QueryTimeout;
  // A table of any size: the driver streams its rows unless told otherwise.
  source.streaming = StepStreaming();
  source.cancelsOnStop = true;
  if (!source.Connect(p.DBConnectionInParameter)) {
    return FailStep(kConnectionDiagnostics, &source.diagnostics, msg::QEXS0002,
                    MaskConnectionString(p.DBConnectionInParameter));
  }

  DBStatement statement(source);
  inTableName = statement.NameTable(p.InCatalogName, p.InSchemaName, p.InTableName, NamingOf(p.ws_SourceDataBase));
  const std::string selectText = "SELECT * FROM " + inTableName;

  // Probe: a table without rows is refused before the work file is touched.
  // Its result, first row current, is the one unloaded: running the select
  // a second time would only cost the source a second scan. Where the rows
  // may come through the database's own bulk path, that path reads the
  // table, and the probe runs only where the rows come through ODBC.
  std::unique_ptr<BulkUnload> bulk = p.ws_BulkPathOdbc ? nullptr : TargetDatabaseOf(source).BulkUnloadPath(StepStreaming());
  // The lines are built from the fetched buffers themselves.
  statement.valuesInPlace = true;
  if (bulk != nullptr) {
    const int copied = UnloadByBulkPath(*bulk, statement, selectText);
    bulk.reset();  // its session ends before the ODBC path goes on, or the step ends
    if (copied != kUnloadNotCopied) return copied == 0 ? 0 : EndUnload(statement, step);
  } else if (run.tracing()) {
    run.Trace(std::string("Unload_Path=ODBC") + (p.ws_BulkPathOdbc ? " (BulkPath=ODBC)" : ""));
  }
  if (!statement.OpenQuery(selectText)) {
    if (statement.lastReturnCode() != 100 && run.StopPending()) return StopUnload();
    if (statement.lastReturnCode() == 100) {
      return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0004, selectText);
    }
    return run.FailOnTable(kStatementDiagnostics, &statement.diagnostics, Message(msg::QEXS0005, selectText + "***"),
                           statement.name(), TableSide::kInput);
  }
  if (statement.ResultColumnCount() == 0) {
    return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0006, selectText);
  }
  if (!AcceptColumnNames(statement.columns)) return 0;

  if (!StartWorkFile(statement.columns)) return 0;
  while (!statement.endOfData && statement.succeeded) {
    if (run.StopPending()) return StopUnload();
    ++counters.readFromInTable;
    RowRefusal refusal;
    if (!WriteRecord(workFile, statement.CurrentValues(), refusal)) return RefuseRow(refusal, statement.columns);
    ++counters.writtenToWorkFile;
    progress.Tick();
    statement.FetchNext();
  }
  // The loop also ends when a fetch fails: that is no end of the rows
  // (or a fetch cancelled at a stop signal).
  if (!statement.endOfData && run.StopPending()) return StopUnload();
  if (!statement.endOfData) {
    workFile.Abandon();
    return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0222, selectText);
  }

  return EndUnload(statement, step);
}

bool Mover::AcceptColumnNames(const ColumnSet& columns) {
  // Refused before the work file is touched: a load could not name the column.
  if (const ColumnDescriptor* overlong = OverlongColumnName(columns)) {
    FailStep(kNoDiagnostics, nullptr, msg::QEXS0231, inTableName + " column " + overlong->columnName);
    return false;
  }
  return true;
}

bool Mover::StartWorkFile(const ColumnSet& columns) {
  const RunParameters& p = run.parameters;
  workFile.mode = LineFile::kOutput;
  if (!workFile.Open()) {
    FailStep(kNoDiagnostics, nullptr, msg::QEXS0007, workFile.NameAndReason());
    return false;
  }
  // From here a failure abandons the new work file: the one of an earlier
  // run stays as it was, and no half-written file takes its name.
  if (!WriteHeader(workFile, columns)) {
    workFile.Abandon();
    FailStep(kNoDiagnostics, nullptr, msg::QEXS0008, p.WorkFileName);
    return false;
  }
  return true;
}

int Mover::RefuseRow(const RowRefusal& refusal, const ColumnSet& columns) {
  workFile.Abandon();
  const std::string place = RowPlace(inTableName, counters.readFromInTable, columns, refusal.column);
  switch (refusal.reason) {
    case RowRefusal::kUncarriableCharacter:
      return FailStep(kNoDiagnostics, nullptr, msg::QEXS0220, place);
    case RowRefusal::kLineTooLong:
      return FailStep(kNoDiagnostics, nullptr, msg::QEXS0221, place);
    case RowRefusal::kNone:
      break;
  }
  return FailStep(kNoDiagnostics, nullptr, msg::QEXS0009, run.parameters.WorkFileName);
}

int Mover::EndUnload(DBStatement& statement, ProgressStep& step) {
  statement.Release();
  source.Disconnect();
  if (!workFile.Close()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0223, run.parameters.WorkFileName);
  step.End();
  return run.EndFunction();
}

// The rows through the database's own bulk path (bulk_unload.h), where
// every column's type is proven alike: 1 when unloaded, 0 after a failure's
// report, or kUnloadNotCopied (nothing written, the counters as they were)
// where the ODBC path is to unload the table instead, from its probe.
int Mover::UnloadByBulkPath(BulkUnload& bulk, DBStatement& statement, const std::string& selectText) {
  const RunParameters& p = run.parameters;
  const auto notCopied = [&](const std::string& why) {
    if (run.tracing()) run.Trace("Unload_Path=ODBC (" + why + ")");
    return kUnloadNotCopied;
  };
  // The columns as the ODBC select describes them, without a row read
  // through ODBC; a select that fails is the ODBC path's to report.
  if (!statement.ExecuteAndTestColumns(bulk.DescribingQuery(selectText))) {
    return notCopied("the columns of its select are not described");
  }
  std::string why;
  if (!bulk.Prepare(source, inTableName, statement.columns, p.ws_QueryTimeout, why)) return notCopied(why);
  if (!bulk.Start(why)) return notCopied(why);
  std::vector<ValueView> values;
  std::size_t column = 0;
  BulkUnload::Row row = bulk.Next(values, column);
  // An empty table is refused by the ODBC path, before the work file is touched.
  if (row == BulkUnload::Row::kEnd) return notCopied(std::string(bulk.name()) + " found no rows");
  if (!AcceptColumnNames(statement.columns)) return 0;
  if (run.tracing()) run.Trace(std::string("Unload_Path=") + bulk.name());
  if (!StartWorkFile(statement.columns)) return 0;
  const MoverCounters start = counters;
  for (; row == BulkUnload::Row::kRow; row = bulk.Next(values, column)) {
    if (run.StopPending()) return StopUnload();
    ++counters.readFromInTable;
    RowRefusal refusal;
    if (!WriteRecord(workFile, values, refusal)) return RefuseRow(refusal, statement.columns);
    ++counters.writtenToWorkFile;
    progress.Tick();
  }
  if (row == BulkUnload::Row::kUnproven) {
    // A value in a form the driver may give otherwise: the ODBC path
    // unloads the table from the start.
    workFile.Abandon();
    bulk.Close();
    const std::int32_t at = counters.readFromInTable - start.readFromInTable + 1;
    counters = start;
    return notCopied("row " + std::to_string(at) + " column " + statement.columns[column].columnName +
                     " holds a value in a form " + bulk.name() + " is not proven to give alike");
  }
  if (row == BulkUnload::Row::kFailed) {
    if (run.StopPending()) return StopUnload();
    workFile.Abandon();
    if (bulk.odbcReadsResultsWhole()) {
      // The driver reads every row at the select: the select failed.
      counters = start;
      return FailStep(kStatementDiagnostics, &bulk.diagnostics(), msg::QEXS0005, selectText);
    }
    return FailStep(kStatementDiagnostics, &bulk.diagnostics(), msg::QEXS0222, selectText);
  }
  return 1;
}

}  // namespace qex
