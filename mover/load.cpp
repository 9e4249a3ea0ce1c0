// f2000_load_table: the work file into the output table, record by record,
// under the policy of InsertUpdateOption, stopping at the first failure.
#include <initializer_list>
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

// "NAME, value of 6 characters (24 bytes), column size 5" for a refused value.
std::string RefusedValueText(const ColumnDescriptor& entry) {
  const std::string size = ", column size " + std::to_string(entry.columnSize);
  if (IsBinaryType(entry.sqlType)) {
    return entry.columnName + ", value of " + std::to_string(entry.value.size() / 2) + " bytes" + size;
  }
  return entry.columnName + ", value of " + std::to_string(CharacterCount(entry.value)) + " characters (" +
         std::to_string(entry.value.size()) + " bytes)" + size;
}

// The columns whose described size is a driver's default take values of
// any length: the data source judges them.
void MarkNominalSizes(DBConnection& target, std::initializer_list<DBStatement*> statements) {
  const std::vector<bool> nominal = NominalSizes(target, **statements.begin());
  for (DBStatement* statement : statements) {
    for (std::size_t i = 0; i < statement->columns.size() && i < nominal.size(); ++i) {
      statement->columns[i].sizeIsNominal = nominal[i];
    }
  }
}

}  // namespace

int Mover::FailOnValue(int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                       const DBStatement& statement) {
  const MessageLine line = Message(message, outTableName + "***");
  for (const ColumnDescriptor& entry : statement.columns) {
    if (statement.oversizedColumn.empty() || entry.columnName != statement.oversizedColumn) continue;
    if (FitParameter(entry, entry.value) == ValueFit::kNotHex) {
      return run.FailFunction(diagnosticSource, slots, line, Message(msg::QEXS0233, entry.columnName + "***"));
    }
    return run.FailFunction(diagnosticSource, slots, line, Message(msg::QEXS0230, RefusedValueText(entry) + "***"));
  }
  return run.FailFunction(diagnosticSource, slots, line);
}

int Mover::FailWorkFileRead() {
  const MessageLine line = Message(msg::QEXS0018, run.parameters.WorkFileName + "***");
  if (workFile.lineFault.empty()) return run.FailFunction(kNoDiagnostics, nullptr, line);
  return run.FailFunction(kNoDiagnostics, nullptr, Message(msg::QEXS0229, workFile.lineFault + "***"), line);
}

int Mover::f2000_load_table() {
  run.BeginFunction("f2000_load_table");
  const RunParameters& p = run.parameters;
  const int policy = p.ws_InsertUpdateOption;

  target.SetConnectionTimeout(kJobConnectionTimeout);
  target.queryTimeout = p.ws_QueryTimeout;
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
  if (const ColumnDescriptor* overlong = OverlongColumnName(insert.columns)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0232, outTableName + " column " + overlong->columnName);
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
  MarkNominalSizes(target, {&insert, &statements.update, &statements.remove});

  workFile.mode = LineFile::kInput;
  if (!workFile.Open()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0016, p.WorkFileName);
  if (!ReadHeader(workFile)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0017, p.WorkFileName);
  if (const ColumnDescriptor* overlong = OverlongColumnName(workFile.columns)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0232, p.WorkFileName + " column " + overlong->columnName);
  }
  if (p.ws_LoadFactTable == 1) RenameFactTableKeys(workFile.columns, static_cast<std::size_t>(outColumnCount));
  statements.match =
      MatchColumnsByName(workFile.columns, policy == kUpdateThenInsert ? statements.update.columns : insert.columns);
  // A header that matches nothing would load rows of NULLs only.
  if (!workFile.endOfFile && NothingMatched(statements.match)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0226, p.WorkFileName);
  }
  if (!workFile.endOfFile && !ReadRecord(workFile)) return FailWorkFileRead();

  if (LoadRecords(statements) == 0) return 0;

  statements.copy.reset();
  statements.copySession.reset();
  statements.upsert.reset();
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
  const bool grouped = p.ws_CommitInterval >= 2 && target.dbms().groupsLoads() && PrepareGroups(statements);
  if (run.tracing()) run.Trace("Load_Path=" + statements.path);
  if (grouped) return LoadGroups(statements);
  while (!workFile.endOfFile) {
    if (LoadRecord(statements) == 0) return 0;
    if (!ReadRecord(workFile)) return FailWorkFileRead();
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
    return FailOnValue(kNoDiagnostics, nullptr, msg::QEXS0019, insert);
  }
  if (insert.ExecutePrepared()) {
    ++counters.insertedToOutTable;
    return 1;
  }
  if (!insert.oversizedColumn.empty() || !FailedOnKeyClash(insert)) {
    return FailOnValue(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0114, insert);
  }
  switch (run.parameters.ws_InsertUpdateOption) {
    case kInsertThenUpdate: {
      DBStatement& update = statements.update;
      if (update.CopyValuesByName(insert.columns) == 0) {
        return FailOnValue(kNoDiagnostics, nullptr, msg::QEXS0021, update);
      }
      // An update that changes no row (no data) is a failure too. For a
      // table of keys only the "update" is a query for the row: a clash
      // then means the row is there, and counts as the update would.
      if (!update.ExecutePrepared()) {
        return FailOnValue(kStatementDiagnostics, &update.diagnostics, msg::QEXS0022, update);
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
    return FailOnValue(kNoDiagnostics, nullptr, msg::QEXS0023, remove);
  }
  if (!target.SetAutoCommit(false)) {
    return FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, outTableName);
  }
  // Undoes the pair and reports; the rollback comes first so that no lock
  // is held while the messages are written.
  const auto undo = [&](int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                        const DBStatement& statement) {
    target.Rollback();
    target.SetAutoCommit(true);
    return FailOnValue(diagnosticSource, slots, message, statement);
  };
  if (!remove.ExecutePrepared()) return undo(kStatementDiagnostics, &remove.diagnostics, msg::QEXS0023, remove);
  insert.ClearDiagnostics();
  if (!insert.ExecutePrepared()) return undo(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0024, insert);
  if (!target.Commit()) return undo(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, insert);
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
    return FailOnValue(kNoDiagnostics, nullptr, msg::QEXS0026, update);
  }
  if (update.ExecutePrepared()) {
    ++counters.updatedInOutTable;
    return 1;
  }
  if (update.lastReturnCode() != kNoData || !update.oversizedColumn.empty()) {
    return FailOnValue(kStatementDiagnostics, &update.diagnostics, msg::QEXS0029, update);
  }
  if (insert.CopyValuesByName(update.columns) == 0) {
    return FailOnValue(kNoDiagnostics, nullptr, msg::QEXS0027, insert);
  }
  if (!insert.ExecutePrepared()) {
    return FailOnValue(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0028, insert);
  }
  ++counters.insertedToOutTable;
  return 1;
}

}  // namespace qex
