// The grouped load (CommitInterval of 2 or more): the records of a group are
// loaded in one transaction, as multi-row inserts and updates, where the
// output table's definition and the connection prove that this gives the
// result of one statement per commit (table_definition.h). Whenever
// anything in a group goes wrong, its commit included, the group is rolled
// back and loaded again record by record, each statement committed on its
// own, so that the rows kept, the rejects, the counters and the messages are
// those of a load without groups.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mover/grouped_writers_for.h"
#include "mover/load_context.h"
#include "mover/mover.h"
#include "mover/record_fault.h"
#include "mover/table/dialect.h"
#include "mover/table/key_clash.h"
#include "mover/table/table_definition.h"
#include "mover/work_file/work_file.h"

namespace qex {
namespace {

constexpr short kNoData = 100;

enum GroupOutcome { kGroupFailed = -1, kGroupRolledBack = 0, kGroupCommitted = 1, kGroupNotCarried = 2 };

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

// The work-file values of each record of a group, from which its writers
// and its records' own statements take them. The storage is reused from
// group to group.
struct Mover::RecordGroup {
  std::vector<ColumnSet> records;  // the work-file columns as each record left them
  std::size_t size = 0;
  long long first = 0;             // the work-file number of the first record
  std::vector<std::string> lines;  // with a reject file: each record's line as read

  // Takes the values the work file just read: their strings change places
  // with the slot's, which the next read overwrites.
  void Add(ColumnSet& columns) {
    if (records.size() <= size) records.resize(size + 1);
    ColumnSet& record = records[size++];
    if (record.size() != columns.size()) {
      record = columns;
      return;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      record[c].value.swap(columns[c].value);
      record[c].nullFlag = columns[c].nullFlag;
    }
  }
  void AddLine(const std::string& line) {
    if (lines.size() < size) lines.resize(size);
    lines[size - 1].assign(line);
  }
};

// Whether each record's values are the insert's, column for column: every
// insert column matched to the work-file column in its own place, and the
// work file holds no other.
bool Mover::RecordsAreInserts(const LoadStatements& statements) const {
  const std::vector<int>& match = statements.match;
  if (statements.policy == kUpdateThenInsert || match.size() != workFile.columns.size()) return false;
  for (std::size_t t = 0; t < match.size(); ++t) {
    if (match[t] != static_cast<int>(t)) return false;
  }
  return match.size() == statements.insert.columns.size();
}

bool Mover::PrepareGroups(LoadStatements& statements) {
  const RunParameters& p = run.parameters;
  const InsertUpdatePolicy policy = statements.policy;
  // The records of a replayed group run their statements fewer times
  // before them than one by one: only where that cannot change an outcome.
  if (!statements.plansAlike) return false;
  const Dialect dialect = DialectOf(target);
  const GroupedPaths paths = ProvenGroupedPaths(target, statements.insert, dialect);
  if (!paths.groups) return false;
  // Where the driver wraps each statement in a savepoint, a record's own
  // statements are cheaper one per commit: only multi-row statements gain.
  statements.recordsInTransaction = !target.dbms().savepointPerStatement();
  if (paths.multiRow) {
    statements.writers = GroupedWritersFor(
        dialect, {target, statements.insert, statements.update, policy, p.ws_BulkPathOdbc != 0, p.ws_QueryTimeout});
  }
  const GroupedWriters& writers = statements.writers;
  // InsertOnly stops at a record's first failure: its records in the
  // group's transaction gain nothing over their replay.
  return writers.copy != nullptr || writers.upsert != nullptr || writers.insert != nullptr ||
         (statements.recordsInTransaction && policy != kInsertOnly);
}

int Mover::LoadGroups(LoadStatements& statements) {
  const RunParameters& p = run.parameters;
  const InsertUpdatePolicy policy = statements.policy;
  const std::size_t interval = static_cast<std::size_t>(p.ws_CommitInterval);
  // The copies between the insert's and the update's columns by name, as
  // their CopyValuesByName makes them, matched once for the whole load.
  statements.insertToUpdate = MatchColumnsByName(statements.insert.columns, statements.update.columns);
  statements.updateToInsert = MatchColumnsByName(statements.update.columns, statements.insert.columns);
  statements.recordsAreInserts = RecordsAreInserts(statements);
  RecordGroup group;
  bool setBased = true;
  while (!workFile.endOfFile) {
    group.size = 0;
    group.first = RecordNumber();
    bool readFailed = false;
    if (setBased && statements.writers.copy) StartCopyStream(statements);
    while (!workFile.endOfFile && group.size < interval) {
      group.Add(workFile.columns);
      if (statements.copyStream.running) StreamRecord(statements, group);
      progress.Tick();
      if (rejects.isOpen()) group.AddLine(workFile.lineBuffer);
      if (!ReadRecord(workFile)) {
        readFailed = true;  // reported once the records before it are loaded
        break;
      }
    }
    groupFirst_ = group.first;
    groupEnd_ = group.first + static_cast<long long>(group.size);
    commitFailed_ = false;
    // Multi-row statements first, until a group needs its records' own
    // statements (a mix of new and existing rows, say): those run in the
    // group's transaction where that pays, else one statement per commit;
    // and multi-row statements wait for a group whose records were all
    // inserted or all updated.
    int outcome = setBased ? LoadGroupSetBased(statements, group) : kGroupRolledBack;
    EndCopyStream(statements);
    if (outcome == kGroupRolledBack) {
      const MoverCounters before = counters;
      if (policy != kInsertOnly && statements.recordsInTransaction) outcome = LoadGroupAtOnce(statements, group, false);
      if (outcome == kGroupFailed) return 0;
      if (outcome == kGroupRolledBack && ReplayGroup(statements, group) == 0) return 0;
      const auto changed = [&](std::int32_t after, std::int32_t start) { return static_cast<std::size_t>(after - start); };
      const std::size_t inserted = changed(counters.insertedToOutTable, before.insertedToOutTable);
      const std::size_t updated = changed(counters.updatedInOutTable, before.updatedInOutTable);
      const std::size_t deleted = changed(counters.deletedFromOutTable, before.deletedFromOutTable);
      // A mix of new and existing keys is the upsert's own case.
      setBased = statements.writers.upsert != nullptr || (deleted == 0 && (inserted == group.size || updated == group.size));
    }
    if (outcome == kGroupFailed) return 0;
    restart.next = groupEnd_;
    if (readFailed) return FailWorkFileRead();
  }
  // As without groups: the line a cut file ends in is not loaded, and said.
  if (EndedWithinLine(workFile)) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0225, p.WorkFileName);
  return 1;
}

// The group through multi-row statements: inserts first; where the policy
// resolves clashes by updates and the table's keys allow it, a group that
// clashed goes again as multi-row updates.
int Mover::LoadGroupSetBased(LoadStatements& statements, const RecordGroup& group) {
  GroupedWriters& writers = statements.writers;
  if (writers.copy) {
    const int outcome = LoadGroupByCopy(statements, group);
    if (outcome == kGroupCommitted) {
      statements.copyFailures = 0;
      return outcome;
    }
    const bool drop = !writers.copy->usable() ||
                      (outcome == kGroupRolledBack && ++statements.copyFailures >= kUpsertFailuresAllowed);
    if (drop) writers.copy.reset();
    // A group that failed is replayed; one COPY did not carry, or that the
    // lost session could not, goes the ODBC ways.
    if (outcome == kGroupRolledBack) return outcome;
  }
  if (writers.upsert) {
    // After a group whose records were all new, the next goes first as
    // plain multi-row inserts, which succeed only where every record is new
    // (and so inserted as its own statements would insert it); where they
    // clash, the upsert follows.
    if (statements.upsertInsertsFirst && writers.insert) {
      const int outcome = LoadGroupAtOnce(statements, group, true);
      if (outcome == kGroupCommitted || outcome == kGroupFailed) return outcome;
      statements.upsertInsertsFirst = false;
    }
    const int outcome = LoadGroupByUpsert(statements, group);
    if (outcome == kGroupCommitted || outcome == kGroupFailed) {
      statements.upsertFailures = 0;
      return outcome;
    }
    if (outcome == kGroupRolledBack && ++statements.upsertFailures >= kUpsertFailuresAllowed) writers.upsert.reset();
  }
  if (!writers.insert) return kGroupRolledBack;
  const InsertUpdatePolicy policy = statements.policy;
  // UpdateThenInsert inserts new keys at once only when its updates are
  // known to run (an update that cannot, for want of the right, say, would
  // stop the records one by one before any insert).
  if (policy == kUpdateThenInsert && !statements.updatesRun) return LoadGroupByUpdates(statements, group);
  const int outcome = LoadGroupAtOnce(statements, group, true);
  if (outcome == kGroupRolledBack && writers.update && writers.insert->clashed() &&
      InsertsAndUpdates(policy)) {
    return LoadGroupByUpdates(statements, group);
  }
  return outcome;
}

// The values of record i of the group as the insert takes them, as a
// record alone takes them (under UpdateThenInsert through the update's):
// the record itself where its columns are the insert's, else the insert's
// columns filled from it; null where a value does not fit its column.
const ColumnSet* Mover::InsertValues(LoadStatements& statements, const RecordGroup& group, std::size_t i) {
  const ColumnSet& record = group.records[i];
  DBStatement& insert = statements.insert;
  DBStatement& update = statements.update;
  if (statements.recordsAreInserts) return ValuesFit(record, insert.columns) ? &record : nullptr;
  const bool filled =
      statements.policy != kUpdateThenInsert
          ? CopyValuesTo(record, statements.match, insert.columns, insert.oversizedColumn)
          : CopyValuesTo(record, statements.match, update.columns, update.oversizedColumn) &&
                CopyValuesTo(update.columns, statements.updateToInsert, insert.columns, insert.oversizedColumn);
  return filled ? &insert.columns : nullptr;
}

// Record i of the group into 'writer' as the insert takes it: false when it
// could not be filled, carried or added, 'carried' false where the writer
// cannot carry its values.
bool Mover::AddInsert(LoadStatements& statements, GroupedWriter& writer, const RecordGroup& group, std::size_t i,
                      bool& carried) {
  const ColumnSet* values = InsertValues(statements, group, i);
  carried = values == nullptr || writer.Carries(*values);
  return values != nullptr && carried && writer.Add(*values);
}

// Records [from, to) of the group through 'writer', with an execution
// whenever the writer is full and one at the end, which add what they did
// to the counts: false at the first failure, 'carried' as for AddInsert.
bool Mover::WriteInserts(LoadStatements& statements, GroupedWriter& writer, const RecordGroup& group,
                         std::size_t from, std::size_t to, GroupCounts& counts, bool& carried) {
  bool written = true;
  for (std::size_t i = from; i < to && written; ++i) {
    written = AddInsert(statements, writer, group, i, carried);
    if (written && writer.Full()) written = writer.Execute(counts.inserted, counts.updated);
  }
  return written && writer.Execute(counts.inserted, counts.updated);
}

// What the records of a group did, once it is loaded.
void Mover::CountGroup(const RecordGroup& group, const GroupCounts& counts) {
  counters.readFromWorkFile += static_cast<std::int32_t>(group.size);
  counters.insertedToOutTable += static_cast<std::int32_t>(counts.inserted);
  counters.updatedInOutTable += static_cast<std::int32_t>(counts.updated);
}

// Loads the group in one transaction, its inserts as multi-row statements
// or each record as without groups. Rolled back (counters as at the group's
// start) when any statement of it fails.
int Mover::LoadGroupAtOnce(LoadStatements& statements, const RecordGroup& group, bool multiRow) {
  const MoverCounters start = counters;
  if (!BeginGroup()) return kGroupRolledBack;
  bool loaded = true;
  if (multiRow) {
    GroupCounts counts;
    bool carried = true;
    loaded = WriteInserts(statements, *statements.writers.insert, group, 0, group.size, counts, carried);
    if (loaded) CountGroup(group, counts);
    return EndGroup(statements, loaded, start);
  }
  for (std::size_t i = 0; i < group.size && loaded; ++i) {
    ++counters.readFromWorkFile;
    loaded = LoadRecordInGroup(statements, group.records[i]);
  }
  return EndGroup(statements, loaded, start);
}

// The group as multi-row updates in one transaction. Each statement must
// change one row per record: then every record found its row and no two the
// same one, which is what the records' own updates would have done. A
// statement that changed no row is followed by a multi-row insert of its
// records instead: no record found a row, so each record alone would have
// been inserted (InsertThenUpdate: its insert meets no key of the table),
// and the insert clashes if two of them share their keys. Anything else
// rolls the group back.
int Mover::LoadGroupByUpdates(LoadStatements& statements, const RecordGroup& group) {
  const MoverCounters start = counters;
  if (!BeginGroup()) return kGroupRolledBack;
  DBStatement& insert = statements.insert;
  DBStatement& update = statements.update;
  GroupedWriter& updates = *statements.writers.update;
  // The values reach the update's columns as a record alone takes them:
  // the work file into the policy's first statement, then by name.
  const bool updateFirst = statements.policy == kUpdateThenInsert;
  const auto fillUpdate = [&](std::size_t i) {
    if (updateFirst) return CopyValuesTo(group.records[i], statements.match, update.columns, update.oversizedColumn);
    return CopyValuesTo(group.records[i], statements.match, insert.columns, insert.oversizedColumn) &&
           CopyValuesTo(insert.columns, statements.insertToUpdate, update.columns, update.oversizedColumn);
  };
  bool loaded = true;
  for (std::size_t first = 0; first < group.size && loaded;) {
    std::size_t rows = 0;
    while (loaded && first + rows < group.size && (rows == 0 || !updates.Full())) {
      loaded = fillUpdate(first + rows) && updates.Add(update.columns);
      ++rows;
    }
    if (!loaded) break;
    GroupCounts counts;
    const bool ran = updates.Execute(counts.inserted, counts.updated);
    if (ran) statements.updatesRun = true;
    counters.readFromWorkFile += static_cast<std::int32_t>(rows);
    if (ran && counts.updated == rows) {
      counters.updatedInOutTable += static_cast<std::int32_t>(rows);
    } else {
      bool carried = true;
      loaded = ran && counts.updated == 0 &&
               WriteInserts(statements, *statements.writers.insert, group, first, first + rows, counts, carried);
      if (loaded) counters.insertedToOutTable += static_cast<std::int32_t>(rows);
    }
    first += rows;
  }
  return EndGroup(statements, loaded, start);
}

// The group as upserts in one transaction (upsert_parts.h): every record
// inserted or its row updated as its own statements would, and counted so.
// A group whose values the statement cannot carry is not tried (nothing of
// it has run); any failure rolls it back.
int Mover::LoadGroupByUpsert(LoadStatements& statements, const RecordGroup& group) {
  const MoverCounters start = counters;
  if (!BeginGroup()) return kGroupRolledBack;
  GroupCounts counts;
  bool carried = true;
  const bool loaded = WriteInserts(statements, *statements.writers.upsert, group, 0, group.size, counts, carried);
  if (loaded) CountGroup(group, counts);
  const bool anySent = counts.inserted + counts.updated > 0;
  const int outcome = EndGroup(statements, loaded, start);
  if (outcome == kGroupCommitted) {
    // An upsert that ran had the right to update: so would the records' updates.
    statements.updatesRun = true;
    statements.upsertInsertsFirst = counts.inserted == group.size;
  }
  return outcome == kGroupRolledBack && !carried && !anySent ? kGroupNotCarried : outcome;
}

// The group on the libpq session, one transaction. Values COPY does not
// carry alike, or a session lost, send it the ODBC ways (nothing of it was
// committed); any other failure rolls it back for its replay. After a group
// whose records were all new, an upsert group goes first as a plain COPY
// into the table, which succeeds only where every record is new, and so
// inserted as its own statements would have inserted it (under
// UpdateThenInsert once upserts have shown that the updates may run);
// where it clashes, the upsert follows.
int Mover::LoadGroupByCopy(LoadStatements& statements, const RecordGroup& group) {
  StreamingWriter& copy = *statements.writers.copy;
  GroupCounts counts;
  const bool direct = copy.upserts() && statements.copyInsertsFirst;
  int outcome = direct ? CopyGroup(statements, group, true, counts) : kGroupRolledBack;
  const bool upserted = outcome == kGroupRolledBack && copy.usable();
  if (upserted) outcome = CopyGroup(statements, group, false, counts);
  if (outcome != kGroupCommitted) return outcome;
  // An upsert that ran had the right to update: so would the records' updates.
  if (upserted && copy.upserts()) statements.updatesRun = true;
  statements.copyInsertsFirst =
      copy.upserts() && counts.inserted == group.size &&
      (statements.policy != kUpdateThenInsert || statements.updatesRun);
  CountGroup(group, counts);
  return kGroupCommitted;
}

// The group's first attempt on the libpq session begins before its records
// are read, in the form LoadGroupByCopy tries first; nothing of it is
// committed before the whole group has been read and sent.
void Mover::StartCopyStream(LoadStatements& statements) {
  LoadStatements::CopyStream& stream = statements.copyStream;
  stream.direct = statements.writers.copy->upserts() && statements.copyInsertsFirst;
  stream.running = true;
  stream.carried = true;
  stream.loaded = statements.writers.copy->Begin(stream.direct);
}

// The record just added to the group into the running COPY, as CopyGroup
// would send it; after the first that fails, the others wait for the group.
void Mover::StreamRecord(LoadStatements& statements, const RecordGroup& group) {
  LoadStatements::CopyStream& stream = statements.copyStream;
  if (!stream.loaded) return;
  stream.loaded = AddInsert(statements, *statements.writers.copy, group, group.size - 1, stream.carried);
}

// A COPY begun for the group that no attempt took up is given up.
void Mover::EndCopyStream(LoadStatements& statements) {
  if (!statements.copyStream.running) return;
  statements.copyStream.running = false;
  if (statements.writers.copy) statements.writers.copy->Discard();
}

// One attempt at the group on the libpq session: 'direct' a plain COPY
// into the table, else the policy's own statement. The COPY begun while the
// group was read is this attempt where it has the same form.
int Mover::CopyGroup(LoadStatements& statements, const RecordGroup& group, bool direct, GroupCounts& counts) {
  StreamingWriter& copy = *statements.writers.copy;
  LoadStatements::CopyStream& stream = statements.copyStream;
  bool loaded = false;
  bool carried = true;
  if (stream.running && stream.direct == direct) {
    stream.running = false;
    loaded = stream.loaded;
    carried = stream.carried;
  } else {
    EndCopyStream(statements);
    loaded = copy.Begin(direct);
    for (std::size_t i = 0; i < group.size && loaded; ++i) loaded = AddInsert(statements, copy, group, i, carried);
  }
  loaded = loaded && copy.Execute(counts.inserted, counts.updated);
  if (loaded) return kGroupCommitted;
  copy.Discard();
  counts = GroupCounts();
  statements.ClearRecordFailures();
  return !carried || !copy.usable() ? kGroupNotCarried : kGroupRolledBack;
}

// Opens the group's transaction; where that fails the group goes record by
// record, each statement committed on its own.
bool Mover::BeginGroup() {
  if (target.SetAutoCommit(false)) return true;
  target.SetAutoCommit(true);
  return false;
}

// Commits a group that loaded, or rolls it back: then nothing of it stays,
// and what the failure left behind must not change the replay's course or
// its messages.
int Mover::EndGroup(LoadStatements& statements, bool loaded, const MoverCounters& start) {
  // Where the load stops in here, the records before the group are loaded
  // (or rejected), and the group's are committed or not as said.
  const bool committed = loaded && target.Commit();
  if (committed) {
    if (target.SetAutoCommit(true)) return kGroupCommitted;
    restart.next = groupEnd_;
    restart.stop = RestartPoint::kStoppedBefore;
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0227, outTableName);
    return kGroupFailed;
  }
  // A commit whose answer was lost may have been done: the group is not
  // loaded again, and the restart message says so. So it does wherever the
  // connection fails after a failed commit of the group (the rollback here,
  // a statement of the group's next try).
  const bool commitLost = loaded && JudgeRecordFailure(target.dbms(), kConnectionDiagnostics, &target.diagnostics,
                                                       nullptr) == RecordFault::kLoadInDoubt;
  if (loaded) commitFailed_ = true;
  restart.groupLast = groupEnd_ - 1;
  counters = start;
  for (GroupedWriter* writer : {statements.writers.insert.get(), statements.writers.upsert.get(),
                                statements.writers.update.get()}) {
    if (writer != nullptr) writer->Discard();
  }
  statements.ClearRecordFailures();
  if (commitLost || !target.Rollback() || !target.SetAutoCommit(true)) {
    restart.stop = commitFailed_ ? RestartPoint::kGroupInDoubt : RestartPoint::kStoppedBefore;
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0227, outTableName);
    return kGroupFailed;
  }
  restart.stop = RestartPoint::kRecordFailed;
  return kGroupRolledBack;
}

// One record with the statements of its policy, as LoadRecord runs them,
// but without reports: false at anything LoadRecord would report.
bool Mover::LoadRecordInGroup(LoadStatements& statements, const ColumnSet& record) {
  DBStatement& insert = statements.insert;
  DBStatement& update = statements.update;
  DBStatement& remove = statements.remove;
  const InsertUpdatePolicy policy = statements.policy;
  bool loaded = false;
  if (policy == kUpdateThenInsert) {
    // An update that finds no row is followed by the insert.
    if (!CopyValuesTo(record, statements.match, update.columns, update.oversizedColumn)) return false;
    if (update.ExecutePrepared()) {
      ++counters.updatedInOutTable;
      loaded = true;
    } else if (update.lastReturnCode() == kNoData && update.oversizedColumn.empty() &&
               insert.CopyValuesByName(update.columns) != 0 && insert.ExecutePrepared()) {
      ++counters.insertedToOutTable;
      loaded = true;
    }
  } else {
    if (!CopyValuesTo(record, statements.match, insert.columns, insert.oversizedColumn)) return false;
    if (insert.ExecutePrepared()) {
      ++counters.insertedToOutTable;
      loaded = true;
    } else if (insert.oversizedColumn.empty() && FailedOnKeyClash(insert)) {
      if (policy == kInsertThenUpdate) {
        loaded = update.CopyValuesByName(insert.columns) != 0 && update.ExecutePrepared();
        if (loaded) ++counters.updatedInOutTable;
      } else if (policy == kInsertThenDeleteInsert) {
        // Delete and insert again: inside the group's transaction, which
        // is rolled back whole if the insert fails.
        loaded = remove.CopyValuesByName(insert.columns) != 0 && remove.ExecutePrepared() && insert.ExecutePrepared();
        if (loaded) {
          ++counters.deletedFromOutTable;
          ++counters.insertedToOutTable;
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
int Mover::ReplayGroup(LoadStatements& statements, const RecordGroup& group) {
  replaying_ = true;
  for (std::size_t i = 0; i < group.size; ++i) {
    loadingRecord_ = group.first + static_cast<long long>(i);
    loadingLine_ = i < group.lines.size() ? &group.lines[i] : nullptr;
    replayLeft_ = group.size - i - 1;
    if (LoadRecord(statements, group.records[i]) == 0) return 0;
  }
  replaying_ = false;
  return 1;
}

}  // namespace qex
