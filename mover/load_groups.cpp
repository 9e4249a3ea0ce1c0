// The grouped load (CommitInterval of 2 or more): the records of a group are
// loaded in one transaction, inserts sent as multi-row statements. Whenever
// anything in a group goes wrong the group is rolled back and loaded again
// record by record, each statement committed on its own, so that the rows
// kept, the counters and the messages are those of a load without groups.
#include <string>
#include <vector>

#include "key_clash.h"
#include "load_context.h"
#include "mover.h"
#include "work_file.h"

namespace qex {
namespace {

constexpr short kNoData = 100;

enum GroupOutcome { kGroupFailed = -1, kGroupRolledBack = 0, kGroupCommitted = 1 };

}  // namespace

// The work-file values of each record of a group, kept for a replay. The
// storage is reused from group to group.
struct Mover::RecordGroup {
  std::vector<ColumnSet> records;  // the work-file columns as each record left them
  std::size_t size = 0;

  void Add(const ColumnSet& columns) { Store(columns, size++); }
  // The record read after the group's last, kept in the slot past the
  // group while the group's own records pass through the work-file columns.
  void KeepNext(const ColumnSet& columns) { Store(columns, size); }
  void RestoreNext(ColumnSet& columns) const { Restore(size, columns); }

  void Store(const ColumnSet& columns, std::size_t index) {
    if (records.size() <= index) records.resize(index + 1);
    ColumnSet& record = records[index];
    if (record.size() != columns.size()) {
      record = columns;
      return;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      record[c].value.assign(columns[c].value);
      record[c].nullFlag = columns[c].nullFlag;
    }
  }
  void Restore(std::size_t index, ColumnSet& columns) const {
    const ColumnSet& record = records[index];
    for (std::size_t c = 0; c < columns.size() && c < record.size(); ++c) {
      columns[c].value.assign(record[c].value);
      columns[c].nullFlag = record[c].nullFlag;
    }
  }
};

int Mover::LoadGroups(LoadStatements& statements) {
  const RunParameters& p = run.parameters;
  const std::size_t interval = static_cast<std::size_t>(p.ws_CommitInterval);
  if (p.ws_InsertUpdateOption != kUpdateThenInsert) statements.bulk = std::make_unique<BulkInsert>(target, statements.insert);
  RecordGroup group;
  bool multiRow = true;
  while (!workFile.endOfFile) {
    group.size = 0;
    bool readFailed = false;
    while (!workFile.endOfFile && group.size < interval) {
      group.Add(workFile.columns);
      if (!ReadRecord(workFile)) {
        readFailed = true;  // reported once the records before it are loaded
        break;
      }
    }
    const bool more = !workFile.endOfFile && !readFailed;
    if (more) group.KeepNext(workFile.columns);
    // Inserts go as multi-row statements until one fails (a clash, say):
    // then the group's records run their own statements, in the group's
    // transaction where that pays, else one statement per commit; and
    // multi-row statements wait for a group whose records were all plain
    // inserts.
    int outcome = kGroupRolledBack;
    if (statements.bulk && multiRow) outcome = LoadGroupAtOnce(statements, group, true);
    if (outcome == kGroupRolledBack) {
      const MoverCounters before = counters;
      if (p.ws_InsertUpdateOption != kInsertOnly && statements.recordsInTransaction) {
        outcome = LoadGroupAtOnce(statements, group, false);
      }
      if (outcome == kGroupFailed) return 0;
      if (outcome == kGroupRolledBack && ReplayGroup(statements, group) == 0) return 0;
      multiRow = static_cast<std::size_t>(counters.insertedToOutTable - before.insertedToOutTable) == group.size &&
                 counters.updatedInOutTable == before.updatedInOutTable &&
                 counters.deletedFromOutTable == before.deletedFromOutTable;
    }
    if (outcome == kGroupFailed) return 0;
    if (more) group.RestoreNext(workFile.columns);
    if (readFailed) return FailStep(kNoDiagnostics, nullptr, msg::QEXS0018, p.WorkFileName);
  }
  return 1;
}

// Loads the group in one transaction, its inserts as multi-row statements
// or each record as without groups. Rolled back (counters as at the group's
// start) when any statement of it fails.
int Mover::LoadGroupAtOnce(LoadStatements& statements, const RecordGroup& group, bool multiRow) {
  const MoverCounters start = counters;
  DBStatement& insert = statements.insert;
  if (!target.SetAutoCommit(false)) {
    target.SetAutoCommit(true);
    return kGroupRolledBack;
  }
  bool loaded = true;
  for (std::size_t i = 0; i < group.size && loaded; ++i) {
    ++counters.readFromWorkFile;
    if (!multiRow) {
      group.Restore(i, workFile.columns);
      loaded = LoadRecordInGroup(statements);
      continue;
    }
    loaded = CopyValuesTo(group.records[i], statements.match, insert.columns, insert.oversizedColumn) &&
             statements.bulk->Add(insert.columns);
    if (loaded) ++counters.insertedToOutTable;
  }
  if (loaded && multiRow) loaded = statements.bulk->Flush();
  if (loaded && target.Commit()) {
    if (target.SetAutoCommit(true)) return kGroupCommitted;
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0227, outTableName);
    return kGroupFailed;
  }
  // Nothing of the group stays: what the failure left behind must not
  // change the replay's course or its messages.
  counters = start;
  if (statements.bulk) statements.bulk->Discard();
  for (DBStatement* statement : {&statements.insert, &statements.update, &statements.remove}) {
    statement->ClearDiagnostics();
    statement->oversizedColumn.clear();
  }
  if (!target.Rollback() || !target.SetAutoCommit(true)) {
    FailStep(kConnectionDiagnostics, &target.diagnostics, msg::QEXS0227, outTableName);
    return kGroupFailed;
  }
  return kGroupRolledBack;
}

// One record with the statements of its policy, as LoadRecord runs them,
// but without reports: false at anything LoadRecord would report.
bool Mover::LoadRecordInGroup(LoadStatements& statements) {
  DBStatement& insert = statements.insert;
  DBStatement& update = statements.update;
  DBStatement& remove = statements.remove;
  const int policy = run.parameters.ws_InsertUpdateOption;
  bool loaded = false;
  if (policy == kUpdateThenInsert) {
    // An update that finds no row is followed by the insert.
    if (!CopyValuesTo(workFile.columns, statements.match, update.columns, update.oversizedColumn)) return false;
    if (update.ExecutePrepared()) {
      ++counters.updatedInOutTable;
      loaded = true;
    } else if (update.lastReturnCode() == kNoData && update.oversizedColumn.empty() &&
               insert.CopyValuesByName(update.columns) != 0 && insert.ExecutePrepared()) {
      ++counters.insertedToOutTable;
      loaded = true;
    }
  } else {
    if (!CopyValuesTo(workFile.columns, statements.match, insert.columns, insert.oversizedColumn)) return false;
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

// The group once more, record by record as without CommitInterval.
int Mover::ReplayGroup(LoadStatements& statements, const RecordGroup& group) {
  for (std::size_t i = 0; i < group.size; ++i) {
    group.Restore(i, workFile.columns);
    if (LoadRecord(statements) == 0) return 0;
  }
  return 1;
}

}  // namespace qex
