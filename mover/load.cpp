// f2000_load_table: the work file into the output table, record by record,
// under the policy of InsertUpdateOption, stopping at the first failure.
#include <string>
#include <vector>

#include "dialect.h"
#include "key_clash.h"
#include "load_context.h"
#include "load_statements.h"
#include "mask_connection_string.h"
#include "mover.h"
#include "work_file.h"

namespace qex {
namespace {

constexpr int kJobConnectionTimeout = 15;  // seconds
constexpr short kNoData = 100;

}  // namespace

int Mover::f2000_load_table() {
  run.BeginFunction("f2000_load_table");
  const RunParameters& p = run.parameters;
  const int policy = p.ws_InsertUpdateOption;

  target.SetConnectionTimeout(kJobConnectionTimeout);
  if (!target.Connect(p.DBConnectionOutParameter)) {
    return FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0010,
                    MaskConnectionString(p.DBConnectionOutParameter));
  }

  LoadStatements statements(target);
  // Before any statement: a record's outcome must not depend on its place in the file.
  statements.plansAlike = PlanStatementsAlike(target, DialectOf(target));
  for (DBStatement* statement : {&statements.insert, &statements.remove, &statements.update}) {
    statement->NameTable(p.OutCatalogName, p.OutSchemaName, p.OutTableName, p.ws_TargetDataBase);
  }
  outTableName = statements.insert.qualifiedName;
  if (run.tracing()) run.Trace("Out_Fully_Qualified_Table_Name=" + outTableName);

  // An empty output table passes: only a table that cannot be selected fails.
  const std::string validationText = "SELECT * FROM " + outTableName;
  DBStatement& insert = statements.insert;
  insert.rowLimit = 1;  // the test needs one row at most, whatever the table holds
  if (!insert.OpenQuery(validationText) && insert.lastReturnCode() != kNoData) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0011, validationText);
  }
  const int outColumnCount = insert.ResultColumnCount();
  if (outColumnCount == 0) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0012, validationText);
  }
  insert.Release();
  if (!PrepareInsert(insert)) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0013, outTableName);
  }
  if (policy != kInsertOnly) {
    if (!PrepareUpdate(statements.update)) {
      return FailStep(kStatementDiagnostics, &statements.update.diagnostics, msg::QEXS0014, outTableName);
    }
    if (!PrepareDelete(statements.remove)) {
      return FailStep(kStatementDiagnostics, &statements.remove.diagnostics, msg::QEXS0015, outTableName);
    }
  }

  workFile.mode = LineFile::kInput;
  if (!workFile.Open()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0016, p.WorkFileName);
  if (!ReadHeader(workFile)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0017, p.WorkFileName);
  if (p.ws_LoadFactTable == 1) RenameFactTableKeys(workFile.columns, static_cast<std::size_t>(outColumnCount));
  statements.match =
      MatchColumnsByName(workFile.columns, policy == kUpdateThenInsert ? statements.update.columns : insert.columns);
  // A header that matches nothing would load rows of NULLs only.
  if (!workFile.endOfFile && NothingMatched(statements.match)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0226, p.WorkFileName);
  }
  if (!workFile.endOfFile && !ReadRecord(workFile)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0018, p.WorkFileName);
  }

  if (LoadRecords(statements) == 0) return 0;

  statements.bulk.reset();
  statements.bulkUpdate.reset();
  statements.insert.Release();
  statements.update.Release();
  statements.remove.Release();
  workFile.Close();
  target.Disconnect();
  return run.EndFunction();
}

int Mover::LoadRecords(LoadStatements& statements) {
  const RunParameters& p = run.parameters;
  if (p.ws_CommitInterval >= 2 && PrepareGroups(statements)) return LoadGroups(statements);
  while (!workFile.endOfFile) {
    if (LoadRecord(statements) == 0) return 0;
    if (!ReadRecord(workFile)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0018, p.WorkFileName);
  }
  // The line a cut file ends in is not loaded: that must not pass unseen.
  if (EndedWithinLine(workFile)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0225, p.WorkFileName);
  return 1;
}

// The current work-file record, each statement committed on its own.
int Mover::LoadRecord(LoadStatements& statements) {
  ++counters.readFromWorkFile;
  const int loaded = run.parameters.ws_InsertUpdateOption == kUpdateThenInsert ? LoadUpdateFirst(statements)
                                                                              : LoadInsertFirst(statements);
  if (loaded == 0) return 0;
  // A clash that was resolved must not linger in the next report.
  statements.insert.ClearDiagnostics();
  statements.update.ClearDiagnostics();
  statements.remove.ClearDiagnostics();
  return 1;
}

int Mover::LoadInsertFirst(LoadStatements& statements) {
  DBStatement& insert = statements.insert;
  if (!CopyValuesTo(workFile.columns, statements.match, insert.columns, insert.oversizedColumn)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0019, outTableName);
  }
  if (insert.ExecutePrepared()) {
    ++counters.insertedToOutTable;
    return 1;
  }
  if (!insert.oversizedColumn.empty() || !FailedOnKeyClash(insert)) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0114, outTableName);
  }
  switch (run.parameters.ws_InsertUpdateOption) {
    case kInsertThenUpdate: {
      DBStatement& update = statements.update;
      if (update.CopyValuesByName(insert.columns) == 0) {
        return FailStep(kNoDiagnostics, nullptr, msg::QEXS0021, outTableName);
      }
      // An update that changes no row (no data) is a failure too.
      if (!update.ExecutePrepared()) {
        return FailStep(kStatementDiagnostics, &update.diagnostics, msg::QEXS0022, outTableName);
      }
      ++counters.updatedInOutTable;
      return 1;
    }
    case kInsertThenDeleteInsert:
      return DeleteAndInsertAgain(statements);
    default:
      return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0020, outTableName);
  }
}

// The delete and the insert after it are one transaction: a failed insert
// must not lose the row that was there.
int Mover::DeleteAndInsertAgain(LoadStatements& statements) {
  DBStatement& insert = statements.insert;
  DBStatement& remove = statements.remove;
  if (remove.CopyValuesByName(insert.columns) == 0) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0023, outTableName);
  }
  if (!target.SetAutoCommit(false)) {
    return FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, outTableName);
  }
  // Undoes the pair and reports; the rollback comes first so that no lock
  // is held while the messages are written.
  const auto undo = [&](int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message) {
    target.Rollback();
    target.SetAutoCommit(true);
    return FailStep(diagnosticSource, slots, message, outTableName);
  };
  if (!remove.ExecutePrepared()) return undo(kStatementDiagnostics, &remove.diagnostics, msg::QEXS0023);
  insert.ClearDiagnostics();
  if (!insert.ExecutePrepared()) return undo(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0024);
  if (!target.Commit()) return undo(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224);
  if (!target.SetAutoCommit(true)) {
    return FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, outTableName);
  }
  ++counters.deletedFromOutTable;
  ++counters.insertedToOutTable;
  return 1;
}

int Mover::LoadUpdateFirst(LoadStatements& statements) {
  DBStatement& update = statements.update;
  DBStatement& insert = statements.insert;
  if (!CopyValuesTo(workFile.columns, statements.match, update.columns, update.oversizedColumn)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0026, outTableName);
  }
  if (update.ExecutePrepared()) {
    ++counters.updatedInOutTable;
    return 1;
  }
  if (update.lastReturnCode() != kNoData || !update.oversizedColumn.empty()) {
    return FailStep(kStatementDiagnostics, &update.diagnostics, msg::QEXS0029, outTableName);
  }
  if (insert.CopyValuesByName(update.columns) == 0) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0027, outTableName);
  }
  if (!insert.ExecutePrepared()) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0028, outTableName);
  }
  ++counters.insertedToOutTable;
  return 1;
}

}  // namespace qex
