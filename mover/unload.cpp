// f1000_unload_table: every row and column of the input table into the work
// file, streamed one row at a time.
#include <string>

#include "mask_connection_string.h"
#include "mover.h"
#include "work_file.h"

namespace qex {
namespace {

constexpr int kJobConnectionTimeout = 15;  // seconds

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
  if (!source.Connect(p.DBConnectionInParameter)) {
    return FailStep(kConnectionDiagnostics, &source.diagnostics, msg::QEXS0002,
                    MaskConnectionString(p.DBConnectionInParameter));
  }

  DBStatement statement(source);
  inTableName = statement.NameTable(p.InCatalogName, p.InSchemaName, p.InTableName, p.ws_SourceDataBase);
  const std::string selectText = "SELECT * FROM " + inTableName;

  // Probe: a table without rows is refused before the work file is touched.
  // Its result, first row current, is the one unloaded: running the select
  // a second time would only cost the source a second scan.
  if (!statement.OpenQuery(selectText)) {
    if (statement.lastReturnCode() == 100) {
      return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0004, selectText);
    }
    return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0005, selectText);
  }
  if (statement.ResultColumnCount() == 0) {
    return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0006, selectText);
  }
  // Refused before the work file is touched: a load could not name the column.
  if (const ColumnDescriptor* overlong = OverlongColumnName(statement.columns)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0231, inTableName + " column " + overlong->columnName);
  }

  workFile.mode = LineFile::kOutput;
  if (!workFile.Open()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0007, p.WorkFileName);
  // From here a failure abandons the new work file: the one of an earlier
  // run stays as it was, and no half-written file takes its name.
  if (!WriteHeader(workFile, statement.columns)) {
    workFile.Abandon();
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0008, p.WorkFileName);
  }

  while (!statement.endOfData && statement.succeeded) {
    ++counters.readFromInTable;
    RowRefusal refusal;
    if (!WriteRecord(workFile, statement.columns, refusal)) {
      workFile.Abandon();
      const std::string place = RowPlace(inTableName, counters.readFromInTable, statement.columns, refusal.column);
      switch (refusal.reason) {
        case RowRefusal::kUncarriableCharacter:
          return FailStep(kNoDiagnostics, nullptr, msg::QEXS0220, place);
        case RowRefusal::kLineTooLong:
          return FailStep(kNoDiagnostics, nullptr, msg::QEXS0221, place);
        case RowRefusal::kNone:
          break;
      }
      return FailStep(kNoDiagnostics, nullptr, msg::QEXS0009, p.WorkFileName);
    }
    ++counters.writtenToWorkFile;
    progress.Tick();
    statement.FetchNext();
  }
  // The loop also ends when a fetch fails: that is no end of the rows.
  if (!statement.endOfData) {
    workFile.Abandon();
    return FailStep(kStatementDiagnostics, &statement.diagnostics, msg::QEXS0222, selectText);
  }

  statement.Release();
  source.Disconnect();
  if (!workFile.Close()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0223, p.WorkFileName);
  step.End();
  return run.EndFunction();
}

}  // namespace qex
