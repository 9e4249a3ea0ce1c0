// The Mover's side of CheckpointTable (checkpoint.h): the checkpoint begun
// or read once the work file's header is known, written at every commit of
// the load in that commit's transaction, and marked done at the load's end.
// A record loaded one statement per commit is then one transaction of its
// statements and its checkpoint; a rejected record's checkpoint is a commit
// of its own, after its line is on the disk.
#include <cstring>
#include <string>

#include "mover/mover.h"
#include "mover/table/table_definition.h"
#include "mover/target/target_database.h"

namespace qex {
namespace {

std::string CountsText(const CheckpointState& state) {
  return std::to_string(state.lastRecord) + " (" + std::to_string(state.read) + ", " + std::to_string(state.inserted) +
         ", " + std::to_string(state.updated) + ", " + std::to_string(state.deleted) + ", " +
         std::to_string(state.rejected) + ")";
}

std::int32_t Count(long long value) { return static_cast<std::int32_t>(value); }

}  // namespace

CheckpointState Mover::CheckpointNow(long long lastRecord) const {
  CheckpointState state;
  state.lastRecord = lastRecord;
  state.read = counters.readFromWorkFile;
  state.inserted = counters.insertedToOutTable;
  state.updated = counters.updatedInOutTable;
  state.deleted = counters.deletedFromOutTable;
  state.rejected = counters.rejectedToRejectFile;
  state.rejectBytes = rejects.isOpen() ? rejects.length() : 0;
  return state;
}

bool Mover::StartCheckpoint(const std::string& headerLine, const DBStatement& insert) {
  const RunParameters& p = run.parameters;
  if (NotGiven(p.CheckpointTable)) return true;
  const std::string names = p.CheckpointTable + ", " + p.WorkFileName + ", " + outTableName;
  // Nothing is loaded yet: only a transfer's refusal ends with a restart
  // message (to load its work file).
  const auto refuse = [&](int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message, const std::string& value) {
    if (p.ws_DataMovementOption != kTransfer) run.afterTermination = nullptr;
    FailStep(diagnosticSource, slots, message, value);
    return false;
  };
  WorkFileIdentity identity;
  if (!IdentifyWorkFile(p.WorkFileName, headerLine, identity)) {
    return refuse(kNoDiagnostics, nullptr, msg::QEXS0016, p.WorkFileName);
  }
  // The checkpoint holds only where a rollback undoes the records' changes
  // as it undoes the checkpoint's: a table whose engine keeps them (MariaDB's
  // MyISAM), a driver that ignores transactions, would keep records that
  // the checkpoint does not count.
  const TableDefinition table = TargetDatabaseOf(target).ReadDefinition(target, insert);
  if (!table.known || !table.journalled || !ChangesRollBack(target)) {
    return refuse(kNoDiagnostics, nullptr, msg::QEXS0354, p.CheckpointTable + ", " + outTableName);
  }
  checkpoint_.Configure(p.CheckpointTable, identity, outTableName);
  if (!resume_) {
    // Nothing is loaded before the checkpoint says where the load begins.
    if (!checkpoint_.Begin(CheckpointNow(firstRecord_ - 1))) {
      return refuse(kConnectionDiagnostics, &checkpoint_.diagnostics(), msg::QEXS0349, p.CheckpointTable);
    }
    return true;
  }
  CheckpointState state;
  std::string differs;
  switch (checkpoint_.Read(state, differs)) {
    case Checkpoint::kUnreadable:
      return refuse(kConnectionDiagnostics, &checkpoint_.diagnostics(), msg::QEXS0349, p.CheckpointTable);
    case Checkpoint::kNone:
      return refuse(kNoDiagnostics, nullptr, msg::QEXS0347, names);
    case Checkpoint::kOtherFile:
      return refuse(kNoDiagnostics, nullptr, msg::QEXS0348, names + ": " + differs);
    case Checkpoint::kFound:
      break;
  }
  // The reject file as it stood at that commit: the rejects of a
  // transaction that was never committed are cut off, to be met again.
  if (p.RejectFileName != kNotSet && !rejects.Continue(p.RejectFileName, state.rejectBytes)) {
    return refuse(kNoDiagnostics, nullptr, msg::QEXS0235,
                  p.RejectFileName + " (" + std::strerror(rejects.errorNumber()) + ")");
  }
  // The counts go on from the checkpoint's, so that the end of job reports
  // those of one uninterrupted load.
  counters.readFromWorkFile = Count(state.read);
  counters.insertedToOutTable = Count(state.inserted);
  counters.updatedInOutTable = Count(state.updated);
  counters.deletedFromOutTable = Count(state.deleted);
  counters.rejectedToRejectFile = Count(state.rejected);
  firstRecord_ = state.lastRecord + 1;
  restart.firstRecord = firstRecord_;
  checkpointDone_ = state.done;
  run.Report(kNoDiagnostics, nullptr,
             {Message(state.done ? msg::QEXI0352 : msg::QEXI0351, (state.done ? names : CountsText(state)) + "***")});
  return true;
}

// The connection stays out of auto-commit from one record to the next, so
// that a record costs its statements, its checkpoint and one commit.
bool Mover::BeginRecordTransaction() {
  if (!checkpoint_.on() || recordTransaction_) return true;
  recordTransaction_ = target.SetAutoCommit(false);
  if (recordTransaction_) return true;
  restart.next = loadingRecord_;
  restart.stop = RestartPoint::kRecordFailed;
  target.SetAutoCommit(true);
  FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0350, run.parameters.CheckpointTable);
  return false;
}

bool Mover::EndRecordTransaction() {
  if (!recordTransaction_) return true;
  recordTransaction_ = false;
  const bool rolledBack = target.Rollback();
  return target.SetAutoCommit(true) && rolledBack;
}

bool Mover::CommitRecord() {
  if (!checkpoint_.on()) return true;
  const bool written = checkpoint_.Write(CheckpointNow(loadingRecord_));
  if (written && (!recordTransaction_ || target.Commit())) return true;
  const DiagnosticSlots failure = written ? target.diagnostics : checkpoint_.diagnostics();
  restart.next = loadingRecord_;
  // A commit whose answer was lost may have been done: the checkpoint says.
  restart.stop = written ? RestartPoint::kRecordInDoubt : RestartPoint::kRecordFailed;
  EndRecordTransaction();
  FailStep(kConnectionDiagnostics, &failure, msg::QEXS0350, run.parameters.CheckpointTable);
  return false;
}

bool Mover::LeaveRecordTransactions() {
  if (!recordTransaction_) return true;
  recordTransaction_ = false;
  if (target.SetAutoCommit(true)) return true;
  // Every record before is committed with its checkpoint.
  restart.next = loadingRecord_ + 1;
  restart.stop = RestartPoint::kStoppedBefore;
  FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0350, run.parameters.CheckpointTable);
  return false;
}

void Mover::FinishCheckpoint() {
  if (!checkpoint_.on() || checkpointDone_) return;
  if (!checkpoint_.MarkDone()) {
    run.Report(kConnectionDiagnostics, &checkpoint_.diagnostics(),
               {Message(msg::QEXS0353, run.parameters.CheckpointTable + "***")});
  }
}

}  // namespace qex
