// The groups through a database's own bulk load on a session of its own
// (PostgreSQL's COPY, copy_load.h; MariaDB's LOAD DATA, load_data_load.h),
// streamed while the work file is read.
#include <cstddef>

#include "mover/grouped_load.h"
#include "mover/record_fault.h"
#include "mover/record_group.h"

namespace qex {

// The group on the libpq session, one transaction. Values COPY does not
// carry alike, or a session lost, send it the ODBC ways (nothing of it was
// committed); any other failure rolls it back for its replay. After a group
// whose records were all new, an upsert group goes first as a plain COPY
// into the table, which succeeds only where every record is new, and so
// inserted as its own statements would have inserted it (under
// UpdateThenInsert once upserts have shown that the updates may run);
// where it clashes, the upsert follows.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::LoadByCopy(const RecordGroup& group) {
  StreamingWriter& copy = *writers_.copy;
  Counts counts;
  const bool direct = copy.upserts() && copyInsertsFirst_;
  Outcome outcome = direct ? CopyGroup(group, true, counts) : kRolledBack;
  const bool upserted = outcome == kRolledBack && copy.usable();
  if (upserted) outcome = CopyGroup(group, false, counts);
  if (outcome != kCommitted) return outcome;
  // An upsert that ran had the right to update: so would the records' updates.
  if (upserted && copy.upserts()) updatesRun_ = true;
  copyInsertsFirst_ =
      copy.upserts() && counts.inserted == group.size && (statements_.policy != kUpdateThenInsert || updatesRun_);
  CountGroup(group, counts);
  return kCommitted;
}

// The group's first attempt on the libpq session begins before its records
// are read, in the form LoadByCopy tries first; nothing of it is
// committed before the whole group has been read and sent.
void Mover::GroupedLoad::StartCopyStream() {
  CopyStream& stream = copyStream_;
  stream.direct = writers_.copy->upserts() && copyInsertsFirst_;
  stream.running = true;
  stream.carried = true;
  stream.loaded = writers_.copy->Begin(stream.direct);
}

// The record just added to the group into the running COPY, as CopyGroup
// would send it; after the first that fails, the others wait for the group.
void Mover::GroupedLoad::StreamRecord(const RecordGroup& group) {
  CopyStream& stream = copyStream_;
  if (!stream.loaded) return;
  stream.loaded = AddInsert(*writers_.copy, group, group.size - 1, stream.carried);
}

// A COPY begun for the group that no attempt took up is given up.
void Mover::GroupedLoad::EndCopyStream() {
  if (!copyStream_.running) return;
  copyStream_.running = false;
  if (writers_.copy) writers_.copy->Discard();
}

// One attempt at the group on the libpq session: 'direct' a plain COPY
// into the table, else the policy's own statement. The COPY begun while the
// group was read is this attempt where it has the same form.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::CopyGroup(const RecordGroup& group, bool direct, Counts& counts) {
  StreamingWriter& copy = *writers_.copy;
  CopyStream& stream = copyStream_;
  bool loaded = false;
  bool carried = true;
  if (stream.running && stream.direct == direct) {
    stream.running = false;
    loaded = stream.loaded;
    carried = stream.carried;
  } else {
    EndCopyStream();
    loaded = copy.Begin(direct);
    for (std::size_t i = 0; i < group.size && loaded; ++i) loaded = AddInsert(copy, group, i, carried);
  }
  loaded = loaded && copy.Execute(counts.inserted, counts.updated);
  if (loaded) return kCommitted;
  // The rollback's outcome must not hide why the group failed.
  const DiagnosticSlots failure = copy.diagnostics();
  const bool commitFailed = copy.commitFailed();
  NoteConflict(copy.lastFailure());
  copy.Discard();
  counts = Counts();
  statements_.ClearRecordFailures();
  if (commitFailed && AnswerLost(mover_.target.dbms(), failure)) {
    return StopAtLostSession(RestartPoint::kGroupInDoubt, msg::QEXS0281, failure);
  }
  if (!carried) return kNotCarried;
  if (copy.usable()) return kRolledBack;
  // The session went before the group's commit was sent: nothing of the
  // group is committed. Where the load's own connection went too (the
  // server is gone), the load stops here, certain of where to go on; else
  // the group goes the ODBC ways.
  if (!mover_.target.ExecuteDirect("SELECT 1") && AnswerLost(mover_.target.dbms(), mover_.target.diagnostics)) {
    return StopAtLostSession(RestartPoint::kStoppedBefore, msg::QEXS0282, failure);
  }
  return kNotCarried;
}

// Stops the load after the bulk session was lost during the group, with the
// session's account of it; 'stop' tells whether the group may be committed.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::StopAtLostSession(RestartPoint::Stop stop, const MessageDef& message,
                                                                  const DiagnosticSlots& failure) {
  mover_.restart.next = mover_.groupFirst_;
  mover_.restart.groupLast = mover_.groupEnd_ - 1;
  mover_.restart.stop = stop;
  mover_.FailStep(kConnectionDiagnostics, &failure, message, mover_.outTableName);
  return kFailed;
}

}  // namespace qex
