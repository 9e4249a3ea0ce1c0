#include "mover/grouped_load.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mover/record_fault.h"
#include "mover/record_group.h"
#include "mover/target/target_database.h"
#include "mover/table/key_clash.h"
#include "mover/table/table_definition.h"
#include "mover/work_file/work_file.h"

namespace qex {
namespace {

constexpr short kNoData = 100;

// Failed upserts in a row after which the load stops trying them.
constexpr int kUpsertFailuresAllowed = 2;

// Whether each value of a record whose columns are the statement's can be
// given to its column as a parameter, as CopyValuesTo finds.
bool ValuesFit(const ColumnSet& record, const ColumnSet& columns) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (record[c].nullFlag != 1 && FitParameter(columns[c], record[c].value) != ValueFit::kFits) return false;
  }
  return true;
}

}  // namespace

// Whether each record's values are the insert's, column for column: every
// insert column matched to the work-file column in its own place, and the
// work file holds no other.
bool Mover::GroupedLoad::RecordsAreInserts() const {
  const std::vector<int>& match = statements_.match;
  if (statements_.policy == kUpdateThenInsert || match.size() != mover_.workFile.columns.size()) return false;
  for (std::size_t t = 0; t < match.size(); ++t) {
    if (match[t] != static_cast<int>(t)) return false;
  }
  return match.size() == statements_.insert.columns.size();
}

bool Mover::GroupedLoad::Prepare() {
  const RunParameters& p = mover_.run.parameters;
  const InsertUpdatePolicy policy = statements_.policy;
  // The records of a replayed group run their statements fewer times
  // before them than one by one: only where that cannot change an outcome.
  if (!statements_.plansAlike) return false;
  const TargetDatabase& database = TargetDatabaseOf(mover_.target);
  const GroupedPaths paths =
      ProvenGroupedPaths(mover_.target, database.ReadDefinition(mover_.target, statements_.insert));
  if (!paths.groups) return false;
  // Where the driver wraps each statement in a savepoint, a record's own
  // statements are cheaper one per commit: only multi-row statements gain.
  recordsInTransaction_ = !database.savepointPerStatement();
  if (paths.multiRow) {
    // A checkpoint goes in the ODBC transaction: no group on a session beside it.
    const bool odbcOnly = p.ws_BulkPathOdbc != 0 || mover_.checkpoint_.on();
    const WriterRequest request{mover_.target, statements_.insert, statements_.update,
                                policy,        odbcOnly,           p.ws_QueryTimeout};
    writers_ = database.GroupedWritersFor(request);
    if (mover_.checkpoint_.on()) writers_.path = "ODBC (CheckpointTable)";
  }
  // InsertOnly stops at a record's first failure: its records in the
  // group's transaction gain nothing over their replay.
  return writers_.copy != nullptr || writers_.upsert != nullptr || writers_.insert != nullptr ||
         (recordsInTransaction_ && policy != kInsertOnly);
}

bool Mover::GroupedLoad::Run() {
  const RunParameters& p = mover_.run.parameters;
  const std::size_t interval = static_cast<std::size_t>(p.ws_CommitInterval);
  // The copies between the insert's and the update's columns by name, as
  // their CopyValuesByName makes them, matched once for the whole load.
  insertToUpdate_ = MatchColumnsByName(statements_.insert.columns, statements_.update.columns);
  updateToInsert_ = MatchColumnsByName(statements_.update.columns, statements_.insert.columns);
  recordsAreInserts_ = RecordsAreInserts();
  RecordGroup group;
  bool setBased = true;
  while (!mover_.workFile.endOfFile) {
    group.size = 0;
    group.first = mover_.RecordNumber();
    bool readFailed = false;
    if (setBased && writers_.copy) StartCopyStream();
    while (!mover_.workFile.endOfFile && group.size < interval) {
      // Nothing of the group was sent for good: it is given up.
      if (mover_.run.StopPending()) {
        EndCopyStream();
        return mover_.StopLoad(group.first);
      }
      group.Add(mover_.workFile.columns);
      if (copyStream_.running) StreamRecord(group);
      mover_.progress.Tick();
      if (mover_.rejects.isOpen()) group.AddLine(mover_.workFile.lineBuffer);
      if (!ReadRecord(mover_.workFile)) {
        readFailed = true;  // reported once the records before it are loaded
        break;
      }
    }
    mover_.groupFirst_ = group.first;
    mover_.groupEnd_ = group.first + static_cast<long long>(group.size);
    mover_.commitFailed_ = false;
    // Multi-row statements first, until a group needs its records' own
    // statements (a mix of new and existing rows, say): those run in the
    // group's transaction where that pays, else one statement per commit;
    // and multi-row statements wait for a group whose records were all
    // inserted or all updated.
    const MoverCounters before = mover_.counters;
    bool byRecords = false;
    Outcome outcome = TryGroup(group, setBased, byRecords);
    if (outcome == kStopped) return mover_.StopLoad(group.first);
    if (byRecords) {
      if (outcome == kFailed) return false;
      if (outcome == kRolledBack && !ReplayGroup(group)) return false;
      const auto changed = [&](std::int32_t after, std::int32_t start) {
        return static_cast<std::size_t>(after - start);
      };
      const std::size_t inserted = changed(mover_.counters.insertedToOutTable, before.insertedToOutTable);
      const std::size_t updated = changed(mover_.counters.updatedInOutTable, before.updatedInOutTable);
      const std::size_t deleted = changed(mover_.counters.deletedFromOutTable, before.deletedFromOutTable);
      // A mix of new and existing keys is the upsert's own case.
      setBased = writers_.upsert != nullptr || (deleted == 0 && (inserted == group.size || updated == group.size));
    }
    if (outcome == kFailed) return false;
    mover_.restart.next = mover_.groupEnd_;
    if (readFailed) {
      mover_.FailWorkFileRead();
      return false;
    }
  }
  // As without groups: the line a cut file ends in is not loaded, and said.
  if (EndedWithinLine(mover_.workFile)) {
    mover_.restart.BlameRecord();
    mover_.FailStep(kNoDiagnostics, nullptr, msg::QEXS0225, p.WorkFileName);
    return false;
  }
  return true;
}

// The group through multi-row statements: inserts first; where the policy
// resolves clashes by updates and the table's keys allow it, a group that
// clashed goes again as multi-row updates.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::LoadSetBased(const RecordGroup& group) {
  if (writers_.copy) {
    const Outcome outcome = LoadByCopy(group);
    if (outcome == kCommitted) {
      copyFailures_ = 0;
      return outcome;
    }
    const bool drop = !writers_.copy->usable() ||
                      (outcome == kRolledBack && !conflicted_ && ++copyFailures_ >= kUpsertFailuresAllowed);
    if (drop) writers_.copy.reset();
    // A group that failed is replayed; one COPY did not carry, or that the
    // lost session could not, goes the ODBC ways.
    if (outcome == kRolledBack || outcome == kFailed) return outcome;
  }
  if (writers_.upsert) {
    // After a group whose records were all new, the next goes first as
    // plain multi-row inserts, which succeed only where every record is new
    // (and so inserted as its own statements would insert it); where they
    // clash, the upsert follows.
    // A try that met a conflict ends there: the group goes again as it went.
    if (upsertInsertsFirst_ && writers_.insert) {
      const Outcome outcome = LoadAtOnce(group, true);
      if (outcome == kCommitted || outcome == kFailed || conflicted_) return outcome;
      upsertInsertsFirst_ = false;
    }
    const Outcome outcome = LoadByUpsert(group);
    if (outcome == kCommitted || outcome == kFailed || conflicted_) {
      if (!conflicted_) upsertFailures_ = 0;
      return outcome;
    }
    if (outcome == kRolledBack && ++upsertFailures_ >= kUpsertFailuresAllowed) writers_.upsert.reset();
  }
  if (!writers_.insert) return kRolledBack;
  const InsertUpdatePolicy policy = statements_.policy;
  // UpdateThenInsert inserts new keys at once only when its updates are
  // known to run (an update that cannot, for want of the right, say, would
  // stop the records one by one before any insert).
  if (policy == kUpdateThenInsert && !updatesRun_) return LoadByUpdates(group);
  const Outcome outcome = LoadAtOnce(group, true);
  if (outcome == kRolledBack && writers_.update && writers_.insert->clashed() && InsertsAndUpdates(policy)) {
    return LoadByUpdates(group);
  }
  return outcome;
}

// The values of record i of the group as the insert takes them, as a
// record alone takes them (under UpdateThenInsert through the update's):
// the record itself where its columns are the insert's, else the insert's
// columns filled from it; null where a value does not fit its column.
const ColumnSet* Mover::GroupedLoad::InsertValues(const RecordGroup& group, std::size_t i) {
  const ColumnSet& record = group.records[i];
  DBStatement& insert = statements_.insert;
  DBStatement& update = statements_.update;
  if (recordsAreInserts_) return ValuesFit(record, insert.columns) ? &record : nullptr;
  const bool filled = statements_.policy != kUpdateThenInsert
                          ? CopyValuesTo(record, statements_.match, insert.columns, insert.oversizedColumn)
                          : CopyValuesTo(record, statements_.match, update.columns, update.oversizedColumn) &&
                                CopyValuesTo(update.columns, updateToInsert_, insert.columns, insert.oversizedColumn);
  return filled ? &insert.columns : nullptr;
}

// Record i of the group into 'writer' as the insert takes it: false when it
// could not be filled, carried or added, 'carried' false where the writer
// cannot carry its values.
bool Mover::GroupedLoad::AddInsert(GroupedWriter& writer, const RecordGroup& group, std::size_t i, bool& carried) {
  const ColumnSet* values = InsertValues(group, i);
  carried = values == nullptr || writer.Carries(*values);
  return values != nullptr && carried && writer.Add(*values);
}

// Records [from, to) of the group through 'writer', with an execution
// whenever the writer is full and one at the end, which add what they did
// to the counts: false at the first failure, 'carried' as for AddInsert.
bool Mover::GroupedLoad::WriteInserts(GroupedWriter& writer, const RecordGroup& group, std::size_t from, std::size_t to,
                                      Counts& counts, bool& carried) {
  bool written = true;
  for (std::size_t i = from; i < to && written; ++i) {
    written = AddInsert(writer, group, i, carried);
    if (written && writer.Full()) written = writer.Execute(counts.inserted, counts.updated);
  }
  return written && writer.Execute(counts.inserted, counts.updated);
}

// What the records of a group did, once it is loaded.
void Mover::GroupedLoad::CountGroup(const RecordGroup& group, const Counts& counts) {
  mover_.counters.readFromWorkFile += static_cast<std::int32_t>(group.size);
  mover_.counters.insertedToOutTable += static_cast<std::int32_t>(counts.inserted);
  mover_.counters.updatedInOutTable += static_cast<std::int32_t>(counts.updated);
}

// Loads the group in one transaction, its inserts as multi-row statements
// or each record as without groups. Rolled back (counters as at the group's
// start) when any statement of it fails.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::LoadAtOnce(const RecordGroup& group, bool multiRow) {
  const MoverCounters start = mover_.counters;
  if (!BeginGroup()) return kRolledBack;
  bool loaded = true;
  if (multiRow) {
    Counts counts;
    bool carried = true;
    loaded = WriteInserts(*writers_.insert, group, 0, group.size, counts, carried);
    if (loaded) CountGroup(group, counts);
    return EndGroup(loaded, start);
  }
  for (std::size_t i = 0; i < group.size && loaded; ++i) {
    ++mover_.counters.readFromWorkFile;
    loaded = LoadRecordInGroup(group.records[i]);
  }
  return EndGroup(loaded, start);
}

// The group as multi-row updates in one transaction. Each statement must
// change one row per record: then every record found its row and no two the
// same one, which is what the records' own updates would have done. A
// statement that changed no row is followed by a multi-row insert of its
// records instead: no record found a row, so each record alone would have
// been inserted (InsertThenUpdate: its insert meets no key of the table),
// and the insert clashes if two of them share their keys. Anything else
// rolls the group back.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::LoadByUpdates(const RecordGroup& group) {
  const MoverCounters start = mover_.counters;
  if (!BeginGroup()) return kRolledBack;
  DBStatement& insert = statements_.insert;
  DBStatement& update = statements_.update;
  GroupedWriter& updates = *writers_.update;
  // The values reach the update's columns as a record alone takes them:
  // the work file into the policy's first statement, then by name.
  const bool updateFirst = statements_.policy == kUpdateThenInsert;
  const auto fillUpdate = [&](std::size_t i) {
    if (updateFirst) return CopyValuesTo(group.records[i], statements_.match, update.columns, update.oversizedColumn);
    return CopyValuesTo(group.records[i], statements_.match, insert.columns, insert.oversizedColumn) &&
           CopyValuesTo(insert.columns, insertToUpdate_, update.columns, update.oversizedColumn);
  };
  bool loaded = true;
  for (std::size_t first = 0; first < group.size && loaded;) {
    std::size_t rows = 0;
    while (loaded && first + rows < group.size && !updates.Full()) {
      loaded = fillUpdate(first + rows) && updates.Add(update.columns);
      ++rows;
    }
    if (!loaded) break;
    Counts counts;
    const bool ran = updates.Execute(counts.inserted, counts.updated);
    if (ran) updatesRun_ = true;
    mover_.counters.readFromWorkFile += static_cast<std::int32_t>(rows);
    if (ran && counts.updated == rows) {
      mover_.counters.updatedInOutTable += static_cast<std::int32_t>(rows);
    } else {
      bool carried = true;
      loaded =
          ran && counts.updated == 0 && WriteInserts(*writers_.insert, group, first, first + rows, counts, carried);
      if (loaded) mover_.counters.insertedToOutTable += static_cast<std::int32_t>(rows);
    }
    first += rows;
  }
  return EndGroup(loaded, start);
}

// The group as upserts in one transaction (upsert_parts.h): every record
// inserted or its row updated as its own statements would, and counted so.
// A group whose values the statement cannot carry is not tried (nothing of
// it has run); any failure rolls it back.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::LoadByUpsert(const RecordGroup& group) {
  const MoverCounters start = mover_.counters;
  if (!BeginGroup()) return kRolledBack;
  Counts counts;
  bool carried = true;
  const bool loaded = WriteInserts(*writers_.upsert, group, 0, group.size, counts, carried);
  if (loaded) CountGroup(group, counts);
  const bool anySent = counts.inserted + counts.updated > 0;
  const Outcome outcome = EndGroup(loaded, start);
  if (outcome == kCommitted) {
    // An upsert that ran had the right to update: so would the records' updates.
    updatesRun_ = true;
    upsertInsertsFirst_ = counts.inserted == group.size;
  }
  return outcome == kRolledBack && !carried && !anySent ? kNotCarried : outcome;
}

// Opens the group's transaction; where that fails the group goes record by
// record, each statement committed on its own.
bool Mover::GroupedLoad::BeginGroup() {
  // What ends the group's transaction is judged (NoteConflict).
  mover_.target.ForgetLastFailure();
  conflicted_ = false;
  if (mover_.target.SetAutoCommit(false)) return true;
  mover_.target.SetAutoCommit(true);
  return false;
}

// Commits a group that loaded, or rolls it back: then nothing of it stays,
// and what the failure left behind must not change the replay's course or
// its messages.
Mover::GroupedLoad::Outcome Mover::GroupedLoad::EndGroup(bool loaded, const MoverCounters& start) {
  // Where the load stops in here, the records before the group are loaded
  // (or rejected), and the group's are committed or not as said.
  // The checkpoint is committed with the group, or rolled back with it.
  if (loaded && mover_.checkpoint_.on()) loaded = mover_.checkpoint_.Write(mover_.CheckpointNow(mover_.groupEnd_ - 1));
  const bool committed = loaded && mover_.target.Commit();
  if (committed) {
    if (mover_.target.SetAutoCommit(true)) return kCommitted;
    mover_.restart.next = mover_.groupEnd_;
    mover_.restart.stop = RestartPoint::kStoppedBefore;
    mover_.FailStep(kConnectionDiagnostics, &mover_.target.diagnostics, msg::QEXS0227, mover_.outTableName);
    return kFailed;
  }
  // A commit whose answer was lost may have been done: the group is not
  // loaded again, and the restart message says so. So it does wherever the
  // connection fails after a failed commit of the group (the rollback here,
  // a statement of the group's next try).
  const bool commitLost = loaded && AnswerLost(mover_.target.dbms(), mover_.target.diagnostics);
  if (loaded) mover_.commitFailed_ = true;
  NoteConflict(mover_.target.lastFailure());
  mover_.restart.groupLast = mover_.groupEnd_ - 1;
  mover_.counters = start;
  for (GroupedWriter* writer : {writers_.insert.get(), writers_.upsert.get(), writers_.update.get()}) {
    if (writer != nullptr) writer->Discard();
  }
  statements_.ClearRecordFailures();
  if (commitLost || !mover_.target.Rollback() || !mover_.target.SetAutoCommit(true)) {
    mover_.restart.stop = mover_.commitFailed_ ? RestartPoint::kGroupInDoubt : RestartPoint::kStoppedBefore;
    mover_.FailStep(kConnectionDiagnostics, &mover_.target.diagnostics, msg::QEXS0227, mover_.outTableName);
    return kFailed;
  }
  mover_.restart.stop = RestartPoint::kRecordFailed;
  return kRolledBack;
}

// One record with the statements of its policy, as LoadRecord runs them,
// but without reports: false at anything LoadRecord would report.
bool Mover::GroupedLoad::LoadRecordInGroup(const ColumnSet& record) {
  DBStatement& insert = statements_.insert;
  DBStatement& update = statements_.update;
  DBStatement& remove = statements_.remove;
  const InsertUpdatePolicy policy = statements_.policy;
  bool loaded = false;
  if (policy == kUpdateThenInsert) {
    // An update that finds no row is followed by the insert.
    if (!CopyValuesTo(record, statements_.match, update.columns, update.oversizedColumn)) return false;
    if (update.ExecutePrepared()) {
      ++mover_.counters.updatedInOutTable;
      loaded = true;
    } else if (update.lastReturnCode() == kNoData && update.oversizedColumn.empty() &&
               insert.CopyValuesByName(update.columns) != 0 && insert.ExecutePrepared()) {
      ++mover_.counters.insertedToOutTable;
      loaded = true;
    }
  } else {
    if (!CopyValuesTo(record, statements_.match, insert.columns, insert.oversizedColumn)) return false;
    if (insert.ExecutePrepared()) {
      ++mover_.counters.insertedToOutTable;
      loaded = true;
    } else if (insert.oversizedColumn.empty() && FailedOnKeyClash(insert)) {
      if (policy == kInsertThenUpdate) {
        loaded = update.CopyValuesByName(insert.columns) != 0 && update.ExecutePrepared();
        if (loaded) ++mover_.counters.updatedInOutTable;
      } else if (policy == kInsertThenDeleteInsert) {
        // Delete and insert again: inside the group's transaction, which
        // is rolled back whole if the insert fails.
        loaded = remove.CopyValuesByName(insert.columns) != 0 && remove.ExecutePrepared() && insert.ExecutePrepared();
        if (loaded) {
          ++mover_.counters.deletedFromOutTable;
          ++mover_.counters.insertedToOutTable;
        }
      }
    }
  }
  insert.ClearDiagnostics();
  update.ClearDiagnostics();
  remove.ClearDiagnostics();
  return loaded;
}

// The group once more, record by record as without CommitInterval: a
// record that fails by its own fault goes to the reject file here.
bool Mover::GroupedLoad::ReplayGroup(const RecordGroup& group) {
  mover_.replaying_ = true;
  for (std::size_t i = 0; i < group.size; ++i) {
    mover_.loadingRecord_ = group.first + static_cast<long long>(i);
    mover_.loadingLine_ = i < group.lines.size() ? &group.lines[i] : nullptr;
    mover_.replayLeft_ = group.size - i - 1;
    if (!mover_.LoadRecordRetried(statements_, group.records[i])) return false;
  }
  mover_.replaying_ = false;
  return mover_.LeaveRecordTransactions();
}

}  // namespace qex
