// f2000_load_table: the work file into the output table, record by record,
// under the policy of InsertUpdateOption, from record FirstRecord on (to
// record LastRecord, whose reading ends the file for the load). A
// record that fails by its own fault goes to the reject file, where there
// is one, and the load goes on; any other failure stops the load, and the
// restart message after its report tells where to take it up again.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "mover/table/key_clash.h"
#include "mover/table/key_columns.h"
#include "mover/table/key_rules.h"
#include "mover/grouped_load.h"
#include "mover/record_statements.h"
#include "mover/table/load_statements.h"
#include "framework/run/conflict_retries.h"
#include "framework/run/mask_connection_string.h"
#include "mover/mover.h"
#include "mover/record_fault.h"
#include "mover/target/target_database.h"
#include "mover/work_file/work_file.h"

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

// The columns whose described size is no limit to enforce take values of
// any length: the data source judges them.
void MarkNominalSizes(DBConnection& target, std::initializer_list<DBStatement*> statements) {
  const std::vector<bool> nominal = TargetDatabaseOf(target).NominalSizes(target, **statements.begin());
  for (DBStatement* statement : statements) {
    for (std::size_t i = 0; i < statement->columns.size() && i < nominal.size(); ++i) {
      statement->columns[i].sizeIsNominal = nominal[i];
    }
  }
}

}  // namespace

bool Mover::RecordFailed(int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                        const DBStatement& statement, bool mayReject) {
  std::vector<MessageLine> lines = {Message(message, outTableName + "***")};
  for (const ColumnDescriptor& entry : statement.columns) {
    if (statement.oversizedColumn.empty() || entry.columnName != statement.oversizedColumn) continue;
    if (FitParameter(entry, entry.value) == ValueFit::kNotHex) {
      lines.push_back(Message(msg::QEXS0233, entry.columnName + "***"));
    } else {
      lines.push_back(Message(msg::QEXS0230, RefusedValueText(entry) + "***"));
    }
    break;
  }
  const bool conflict = mayReject && recordRetriesLeft_ > 0 && IsTransientConflict(target, slots);
  // Nothing of the record stays, and no lock is held while the messages are written.
  const bool undone = EndRecordTransaction();
  // Nothing of the record kept: the conflict is reported with its retry.
  if (conflict && undone) {
    recordConflicted_ = true;
    conflictSource_ = diagnosticSource;
    conflict_ = *slots;
    return false;
  }
  const RecordFault fault = JudgeRecordFailure(target.dbms(), diagnosticSource, slots, &statement);
  // A statement cancelled at a stop signal is no fault of the record's.
  if (fault != RecordFault::kLoadInDoubt && run.StopPending()) return StopLoad(loadingRecord_);
  if (fault == RecordFault::kOwn && mayReject && undone && rejects.isOpen()) {
    return RejectRecord(diagnosticSource, slots, std::move(lines));
  }
  restart.next = loadingRecord_;
  restart.stop = fault == RecordFault::kLoadInDoubt ? RestartPoint::kRecordInDoubt
                 : fault == RecordFault::kOwn       ? RestartPoint::kRecordAtFault
                                                    : RestartPoint::kRecordFailed;
  // The connection lost before any record of a group whose commit failed
  // was loaded again: that commit may have been done after all.
  if (fault == RecordFault::kLoadInDoubt && replaying_ && commitFailed_ && restart.next == groupFirst_) {
    restart.stop = RestartPoint::kGroupInDoubt;
    restart.groupLast = groupEnd_ - 1;
  }
  if (lines.size() == 1) {
    run.FailFunction(diagnosticSource, slots, lines[0]);
  } else {
    run.FailFunction(diagnosticSource, slots, lines[0], lines[1]);
  }
  return false;
}

MessageLine Mover::RestartMessage() {
  restart.rejectFile = rejects.isOpen() && rejects.holdsRecords() ? rejects.name() : std::string();
  restart.checkpointed = checkpoint_.on();
  return Message(msg::QEXI0235, RestartText(restart) + "***");
}

bool Mover::RejectRecord(int diagnosticSource, const DiagnosticSlots* slots, std::vector<MessageLine> lines) {
  const long long record = loadingRecord_;
  const auto stop = [&](RestartPoint::Stop where) {
    restart.stop = where;
    lines.push_back(Message(msg::QEXS0001));
    lines.push_back(RestartMessage());
    run.Report(diagnosticSource, slots, lines);
    run.status = 0;
    return false;
  };
  // Nothing rejected may be lost: a record the file did not take stops the load.
  if (loadingLine_ == nullptr || !rejects.WriteRecord(*loadingLine_)) {
    lines.push_back(Message(msg::QEXS0236, rejects.name() + " (" + std::strerror(rejects.errorNumber()) + ")***"));
    restart.next = record;
    return stop(RestartPoint::kRecordFailed);
  }
  ++counters.rejectedToRejectFile;
  lines.push_back(Message(msg::QEXI0234, std::to_string(record) + ", " + rejects.name() + "***"));
  restart.next = record + 1;
  if (counters.rejectedToRejectFile > maxErrors_) {
    const RunParameters& p = run.parameters;
    lines.push_back(Message(msg::QEXS0237, (p.MaxErrors == kNotSet ? "10 (the default)" : p.MaxErrors) + "***"));
    return stop(RecordsAfterCurrent() ? RestartPoint::kTooManyRejects : RestartPoint::kNothingLeft);
  }
  run.Report(diagnosticSource, slots, lines);
  return true;
}

bool Mover::RecordsAfterCurrent() {
  // A line that cannot be read counts as a record: the rerun must meet it.
  if (replaying_ && replayLeft_ > 0) return true;
  if (!replaying_ && !ReadRecord(workFile)) return true;
  return !workFile.endOfFile || EndedWithinLine(workFile) || !workFile.lineFault.empty();
}

int Mover::FailWorkFileRead() {
  const MessageLine line = Message(msg::QEXS0018, run.parameters.WorkFileName + "***");
  if (workFile.lineFault.empty()) return run.FailFunction(kNoDiagnostics, nullptr, line);
  restart.BlameRecord();
  return run.FailFunction(kNoDiagnostics, nullptr, Message(msg::QEXS0229, workFile.lineFault + "***"), line);
}

// The load's keys (key_columns.h), from the output table's description in
// 'described'. Refused before anything is loaded: KeyColumns naming no
// column of the table, or a primary key the catalog does not name, and a
// policy that finds rows by their keys on a table without any, whose
// update and delete would have no condition. Nothing was loaded: only a
// transfer's refusal ends with a restart message (to load its work file).
bool Mover::ChooseKeys(const DBStatement& described, InsertUpdatePolicy policy, KeyColumnChoice& keyColumns) {
  const RunParameters& p = run.parameters;
  const auto refuse = [&](const MessageDef& message, const std::string& value) {
    // A transfer's work file is written: its restart message says to load it.
    if (p.ws_DataMovementOption != kTransfer) run.afterTermination = nullptr;
    FailStep(kNoDiagnostics, nullptr, message, value);
    return false;
  };
  if (!NotGiven(p.KeyColumns)) {
    std::string refused;
    const auto declared = [&] { return TargetDatabaseOf(target).DeclaredKeys(target, described); };
    switch (ChooseKeyColumns(described.columns, p.KeyColumns, declared, keyColumns, refused)) {
      case KeyColumnsRefusal::kNotAColumn:
        return refuse(msg::QEXS0285, "KeyColumns=" + p.KeyColumns + ", column \"" + refused + "\", " + outTableName);
      case KeyColumnsRefusal::kNoPrimaryKey:
        return refuse(msg::QEXS0286, outTableName);
      case KeyColumnsRefusal::kNone:
        break;
    }
    if (run.tracing()) {
      std::string names;
      for (const std::string& name : keyColumns.names) names += (names.empty() ? "" : ",") + name;
      run.Trace("Key_Columns=" + names);
    }
  }
  ColumnSet columns = described.columns;
  MarkKeyColumns(columns, keyColumns);
  if (policy != kInsertOnly && !HasKeyColumn(columns)) {
    return refuse(msg::QEXS0287, outTableName + ", InsertUpdateOption=" + p.InsertUpdateOption);
  }
  return true;
}

int Mover::f2000_load_table() {
  run.BeginFunction("f2000_load_table");
  ProgressStep step(progress, run.FunctionName, "load", "records", [this] { return LoadFigures(); });
  const RunParameters& p = run.parameters;
  const InsertUpdatePolicy policy = static_cast<InsertUpdatePolicy>(p.ws_InsertUpdateOption);

  // Refusals, before any work of the load: a FirstRecord the work file of
  // a transfer does not reach, a reject file that its unload made the work
  // file.
  if (p.ws_DataMovementOption == kTransfer) {
    std::string value;
    const MessageDef* refusal = RecordBeyondWorkFile(value);
    if (refusal != nullptr) return FailStep(kNoDiagnostics, nullptr, *refusal, value);
  }
  if (rejects.isOpen() && (rejects.Is(p.WorkFileName) || NamesSameFile(p.RejectFileName, p.WorkFileName))) {
    rejects.Forget();
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0234, p.RejectFileName);
  }
  // From here every failure report ends with where to take the load up again.
  restart = RestartPoint{};
  restart.firstRecord = firstRecord_;
  restart.lastRecord = lastRecord_;
  restart.insertOnly = policy == kInsertOnly;
  restart.transfer = p.ws_DataMovementOption == kTransfer;
  run.afterTermination = [this] { return RestartMessage(); };

  target.SetConnectionTimeout(kJobConnectionTimeout);
  target.queryTimeout = p.ws_QueryTimeout;
  // The output table's checks and the load's reads of it: of any size too.
  target.streaming = StepStreaming();
  target.cancelsOnStop = true;
  if (!target.Connect(p.DBConnectionOutParameter)) {
    return FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0010,
                    MaskConnectionString(p.DBConnectionOutParameter));
  }

  RecordStatements statements(target, policy);
  // Before any statement: a record's outcome must not depend on its place in the file.
  const TargetDatabase& database = TargetDatabaseOf(target);
  statements.plansAlike = database.PlanStatementsAlike(target);
  database.RefuseValuesThatDoNotFit(target);
  for (DBStatement* statement : {&statements.insert, &statements.remove, &statements.update}) {
    statement->NameTable(p.OutCatalogName, p.OutSchemaName, p.OutTableName, NamingOf(p.ws_TargetDataBase));
  }
  outTableName = statements.insert.qualifiedName;
  if (run.tracing()) run.Trace("Out_Fully_Qualified_Table_Name=" + outTableName);

  // An empty output table passes: only a table that cannot be selected fails.
  const std::string validationText = "SELECT * FROM " + outTableName;
  DBStatement& insert = statements.insert;
  insert.rowLimit = 1;  // the test needs one row at most, whatever the table holds
  if (!insert.OpenQuery(validationText) && insert.lastReturnCode() != kNoData) {
    return run.FailOnTable(kStatementDiagnostics, &insert.diagnostics, Message(msg::QEXS0011, validationText + "***"),
                           insert.name(), TableSide::kOutput);
  }
  const int outColumnCount = insert.ResultColumnCount();
  if (outColumnCount == 0) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0012, validationText);
  }
  if (const ColumnDescriptor* overlong = OverlongColumnName(insert.columns)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0232, outTableName + " column " + overlong->columnName);
  }
  insert.ReleaseHandle();
  KeyColumnChoice keyColumns;
  if (!ChooseKeys(insert, policy, keyColumns)) return 0;
  insert.Release();
  if (!PrepareInsert(insert, keyColumns)) {
    return FailStep(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0013, outTableName);
  }
  // Only the statements the policy runs: a loader needs no right to
  // delete where nothing is ever deleted.
  if (InsertsAndUpdates(policy) && !PrepareUpdate(statements.update, keyColumns)) {
    return FailStep(kStatementDiagnostics, &statements.update.diagnostics, msg::QEXS0014, outTableName);
  }
  if (policy == kInsertThenDeleteInsert && !PrepareDelete(statements.remove, keyColumns)) {
    return FailStep(kStatementDiagnostics, &statements.remove.diagnostics, msg::QEXS0015, outTableName);
  }
  MarkNominalSizes(target, {&insert, &statements.update, &statements.remove});

  workFile.mode = LineFile::kInput;
  workFile.lastRecord = lastRecord_;
  if (!workFile.Open()) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0016, workFile.NameAndReason());
  std::string headerLine;
  if (!ReadHeader(workFile, &headerLine)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0017, p.WorkFileName);
  if (const ColumnDescriptor* overlong = OverlongColumnName(workFile.columns)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0232, p.WorkFileName + " column " + overlong->columnName);
  }
  if (p.ws_LoadFactTable == 1) RenameFactTableKeys(workFile.columns, static_cast<std::size_t>(outColumnCount));
  // Names as the output table's database resolves them (it may cut or fold them).
  const ColumnSet& outColumns = policy == kUpdateThenInsert ? statements.update.columns : insert.columns;
  statements.match = MatchColumnsByName(database.ResolvedColumnNames(target, workFile.columns, outColumns), outColumns);
  // A header that matches nothing would load rows of NULLs only.
  if (!workFile.endOfFile && NothingMatched(statements.match)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0226, p.WorkFileName);
  }
  const std::string unmatched = UnmatchedColumnNames(workFile.columns, statements.match);
  if (!unmatched.empty()) {
    run.Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0290, unmatched + " (" + outTableName + ")***")});
  }
  if (!StartCheckpoint(headerLine, insert)) return 0;
  // A continued reject file holds this work file's records, under its header.
  if (rejects.isOpen() && rejects.HoldsOtherHeader(headerLine)) {
    rejects.Forget();
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0289, p.RejectFileName);
  }
  // The reject file is a work file of its own: the header first, as it stood.
  if (!workFile.endOfFile && rejects.isOpen() && !rejects.WriteHeader(headerLine)) {
    return FailStep(kNoDiagnostics, nullptr, msg::QEXS0236,
                    rejects.name() + " (" + std::strerror(rejects.errorNumber()) + ")");
  }
  if (!workFile.endOfFile && !ReadRecord(workFile)) return FailWorkFileRead();
  // The records before FirstRecord are read, and checked, but not loaded.
  while (!workFile.endOfFile && RecordNumber() < firstRecord_) {
    if (!ReadRecord(workFile)) return FailWorkFileRead();
  }

  restart.stop = RestartPoint::kRecordFailed;
  restart.next = firstRecord_;
  if (!LoadRecords(statements)) return 0;
  FinishCheckpoint();

  statements.insert.Release();
  statements.update.Release();
  statements.remove.Release();
  workFile.Close();
  target.Disconnect();
  step.End();
  return run.EndFunction();
}

bool Mover::LoadRecords(RecordStatements& statements) {
  const RunParameters& p = run.parameters;
  GroupedLoad groups(*this, statements);
  const bool grouped = p.ws_CommitInterval >= 2 && TargetDatabaseOf(target).groupsLoads() && groups.Prepare();
  if (run.tracing()) run.Trace("Load_Path=" + groups.path());
  if (grouped) return groups.Run();
  while (!workFile.endOfFile) {
    loadingRecord_ = RecordNumber();
    loadingLine_ = &workFile.lineBuffer;
    if (!LoadRecordRetried(statements, workFile.columns)) return false;
    progress.Tick();
    if (!ReadRecord(workFile)) {
      FailWorkFileRead();
      return false;
    }
  }
  if (!LeaveRecordTransactions()) return false;
  // The line a cut file ends in is not loaded: that must not pass unseen.
  if (EndedWithinLine(workFile)) {
    restart.BlameRecord();
    FailStep(kNoDiagnostics, nullptr, msg::QEXS0225, p.WorkFileName);
    return false;
  }
  return true;
}

// A record (number loadingRecord_) from the work file or its group.
bool Mover::LoadRecord(RecordStatements& statements, const ColumnSet& record) {
  if (run.StopPending()) return StopLoad(loadingRecord_);
  ++counters.readFromWorkFile;
  restart.next = loadingRecord_;
  restart.stop = RestartPoint::kRecordFailed;
  if (!BeginRecordTransaction()) return false;
  const bool loaded =
      statements.policy == kUpdateThenInsert ? LoadUpdateFirst(statements, record) : LoadInsertFirst(statements, record);
  if (!loaded || !CommitRecord()) return false;
  restart.next = loadingRecord_ + 1;
  // A clash that was resolved, or a record rejected, must not linger in
  // the next record's course or report.
  statements.ClearRecordFailures();
  return true;
}

bool Mover::LoadInsertFirst(RecordStatements& statements, const ColumnSet& record) {
  DBStatement& insert = statements.insert;
  if (!CopyValuesTo(record, statements.match, insert.columns, insert.oversizedColumn)) {
    return RecordFailed(kNoDiagnostics, nullptr, msg::QEXS0019, insert);
  }
  if (insert.ExecutePrepared()) {
    ++counters.insertedToOutTable;
    return true;
  }
  if (!insert.oversizedColumn.empty() || !FailedOnKeyClash(insert)) {
    return RecordFailed(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0114, insert);
  }
  switch (statements.policy) {
    case kInsertThenUpdate: {
      DBStatement& update = statements.update;
      if (update.CopyValuesByName(insert.columns) == 0) {
        return RecordFailed(kNoDiagnostics, nullptr, msg::QEXS0021, update);
      }
      // An update that changes no row (no data) is a failure too. For a
      // table of keys only the "update" is a query for the row: a clash
      // then means the row is there, and counts as the update would.
      if (!update.ExecutePrepared()) {
        return RecordFailed(kStatementDiagnostics, &update.diagnostics, msg::QEXS0022, update);
      }
      ++counters.updatedInOutTable;
      return true;
    }
    case kInsertThenDeleteInsert:
      return DeleteAndInsertAgain(statements);
    default:
      return RecordFailed(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0020, insert);
  }
}

// The delete and the insert after it are one transaction: a failed insert
// must not lose the row that was there.
bool Mover::DeleteAndInsertAgain(RecordStatements& statements) {
  DBStatement& insert = statements.insert;
  DBStatement& remove = statements.remove;
  if (remove.CopyValuesByName(insert.columns) == 0) {
    return RecordFailed(kNoDiagnostics, nullptr, msg::QEXS0023, remove);
  }
  if (!recordTransaction_ && !target.SetAutoCommit(false)) {
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, outTableName);
    return false;
  }
  // Undoes the pair and reports; the rollback comes first so that no lock
  // is held while the messages are written. A record is only rejected once
  // the connection is back in auto-commit with nothing of it kept.
  const auto undo = [&](int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                        const DBStatement& statement) {
    const bool rolledBack = target.Rollback();
    const bool autoCommit = target.SetAutoCommit(true);
    return RecordFailed(diagnosticSource, slots, message, statement, rolledBack && autoCommit);
  };
  if (!remove.ExecutePrepared()) return undo(kStatementDiagnostics, &remove.diagnostics, msg::QEXS0023, remove);
  insert.ClearDiagnostics();
  if (!insert.ExecutePrepared()) return undo(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0024, insert);
  // Within the record's own transaction the pair is committed with its checkpoint.
  if (recordTransaction_) {
    ++counters.deletedFromOutTable;
    ++counters.insertedToOutTable;
    return true;
  }
  if (!target.Commit()) return undo(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, insert);
  if (!target.SetAutoCommit(true)) {
    // The pair is committed: the load stops after this record.
    restart.next = loadingRecord_ + 1;
    restart.stop = RestartPoint::kStoppedBefore;
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0224, outTableName);
    return false;
  }
  ++counters.deletedFromOutTable;
  ++counters.insertedToOutTable;
  return true;
}

bool Mover::LoadUpdateFirst(RecordStatements& statements, const ColumnSet& record) {
  DBStatement& update = statements.update;
  DBStatement& insert = statements.insert;
  if (!CopyValuesTo(record, statements.match, update.columns, update.oversizedColumn)) {
    return RecordFailed(kNoDiagnostics, nullptr, msg::QEXS0026, update);
  }
  if (update.ExecutePrepared()) {
    ++counters.updatedInOutTable;
    return true;
  }
  if (update.lastReturnCode() != kNoData || !update.oversizedColumn.empty()) {
    return RecordFailed(kStatementDiagnostics, &update.diagnostics, msg::QEXS0029, update);
  }
  if (insert.CopyValuesByName(update.columns) == 0) {
    return RecordFailed(kNoDiagnostics, nullptr, msg::QEXS0027, insert);
  }
  if (!insert.ExecutePrepared()) {
    return RecordFailed(kStatementDiagnostics, &insert.diagnostics, msg::QEXS0028, insert);
  }
  ++counters.insertedToOutTable;
  return true;
}

}  // namespace qex
