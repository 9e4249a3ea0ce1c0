// Retries after a transient conflict (Retries; framework/run/conflict_retries.h):
// a deadlock, a serialization failure, a lock wait time-out or a cluster's
// certification failure rolls back the work that met it, which then goes
// again whole after a pause: a group as a group (the conflict says nothing
// of its records, which must not go one by one for it), a record as a
// record. Once the retries are used up, the failure stands as without them.
#include <string>

#include "framework/run/conflict_retries.h"
#include "mover/grouped_load.h"
#include "mover/record_group.h"

namespace qex {

bool Mover::LoadRecordRetried(RecordStatements& statements, const ColumnSet& record) {
  ConflictRetries retries(run.parameters.ws_Retries);
  const MoverCounters start = counters;
  for (;;) {
    recordRetriesLeft_ = retries.left();
    recordConflicted_ = false;
    const bool loaded = LoadRecord(statements, record);
    recordRetriesLeft_ = 0;
    if (loaded || !recordConflicted_) return loaded;
    retries.Another();
    counters = start;
    statements.ClearRecordFailures();
    run.Report(conflictSource_, &conflict_,
               {Message(msg::QEXI0341, std::to_string(loadingRecord_) + ", " + retries.Text() + "***")});
    retries.Pause();
  }
}

void Mover::GroupedLoad::NoteConflict(const DiagnosticRecord& failure) {
  conflicted_ = mover_.target.dbms().TransientConflict(failure);
  if (!conflicted_) return;
  conflict_.records.assign(1, failure);
  conflict_.lastReturnCode = -1;  // SQL_ERROR, as the failed call answered
}

Mover::GroupedLoad::Outcome Mover::GroupedLoad::TryGroup(const RecordGroup& group, bool setBased, bool& byRecords) {
  ConflictRetries retries(mover_.run.parameters.ws_Retries);
  for (;;) {
    conflicted_ = false;
    Outcome outcome = setBased ? LoadSetBased(group) : kRolledBack;
    EndCopyStream();
    byRecords = outcome == kRolledBack;
    // A stop asked for meanwhile ends the load here: the group is rolled back.
    if (byRecords && mover_.run.StopPending()) return kStopped;
    if (byRecords && statements_.policy != kInsertOnly && recordsInTransaction_) outcome = LoadAtOnce(group, false);
    if (outcome == kRolledBack && mover_.run.StopPending()) return kStopped;
    if (outcome != kRolledBack || !conflicted_ || !retries.Another()) return outcome;
    const std::string records = std::to_string(group.first) + " to " + std::to_string(mover_.groupEnd_ - 1);
    mover_.run.Report(kConnectionDiagnostics, &conflict_,
                      {Message(msg::QEXI0340, "records " + records + ", " + retries.Text() + "***")});
    retries.Pause();
  }
}

}  // namespace qex
