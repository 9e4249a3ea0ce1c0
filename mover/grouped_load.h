// The grouped load (CommitInterval of 2 or more): the records of a group are
// loaded in one transaction, as multi-row inserts and updates, where the
// output table's definition and the connection prove that this gives the
// result of one statement per commit (table_definition.h). Whenever
// anything in a group goes wrong, its commit included, the group is rolled
// back and loaded again record by record, each statement committed on its
// own, so that the rows kept, the rejects, the counters and the messages are
// those of a load without groups.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/grouped/grouped_writers.h"
#include "mover/mover.h"
#include "mover/record_statements.h"

namespace qex {

class Mover::GroupedLoad {
 public:
  GroupedLoad(Mover& mover, RecordStatements& statements) : mover_(mover), statements_(statements) {}

  // Whether the output table and the connection allow groups, with the
  // writers they allow; false: none.
  bool Prepare();
  // The records from the current one to the end of the work file, group
  // by group: false once the load stops (after its report).
  bool Run();
  // The path the load takes, for the trace: "COPY", "LOAD DATA", or "ODBC" and why.
  const std::string& path() const { return writers_.path; }

 private:
  struct RecordGroup;
  struct Counts {  // what the records of a group did
    std::size_t inserted = 0;
    std::size_t updated = 0;
  };
  // kStopped: rolled back, and a stop signal is pending.
  enum Outcome { kFailed, kRolledBack, kCommitted, kNotCarried, kStopped };

  // The group's ways (grouped_load.cpp).
  Outcome LoadSetBased(const RecordGroup& group);
  Outcome LoadAtOnce(const RecordGroup& group, bool multiRow);
  Outcome LoadByUpdates(const RecordGroup& group);
  Outcome LoadByUpsert(const RecordGroup& group);
  bool RecordsAreInserts() const;
  const ColumnSet* InsertValues(const RecordGroup& group, std::size_t i);
  bool AddInsert(GroupedWriter& writer, const RecordGroup& group, std::size_t i, bool& carried);
  bool WriteInserts(GroupedWriter& writer, const RecordGroup& group, std::size_t from, std::size_t to, Counts& counts,
                    bool& carried);
  void CountGroup(const RecordGroup& group, const Counts& counts);
  bool BeginGroup();
  Outcome EndGroup(bool loaded, const MoverCounters& start);
  bool LoadRecordInGroup(const ColumnSet& record);
  bool ReplayGroup(const RecordGroup& group);
  // The group's ways as one try, tried again whole after a transient
  // conflict up to Retries times; 'byRecords' whether its last try left the
  // set-based ways for its records' own statements (conflict_retry.cpp).
  Outcome TryGroup(const RecordGroup& group, bool setBased, bool& byRecords);
  // Keeps whether the failure that ended a try of the group (its first
  // diagnostic record) is a transient conflict.
  void NoteConflict(const DiagnosticRecord& failure);
  // The database's own bulk load on a session of its own (grouped_copy.cpp).
  Outcome LoadByCopy(const RecordGroup& group);
  void StartCopyStream();
  void StreamRecord(const RecordGroup& group);
  void EndCopyStream();
  Outcome CopyGroup(const RecordGroup& group, bool direct, Counts& counts);
  Outcome StopAtLostSession(RestartPoint::Stop stop, const MessageDef& message, const DiagnosticSlots& failure);

  Mover& mover_;
  RecordStatements& statements_;
  // The writers the table and the connection allow. The upsert is dropped
  // after it failed on groups in a row (the loader may not update, say),
  // which then go the other ways; so is COPY, or when its session is lost.
  GroupedWriters writers_;
  int upsertFailures_ = 0;
  // Whether the next upsert group tries plain multi-row inserts first.
  bool upsertInsertsFirst_ = false;
  int copyFailures_ = 0;
  // Whether the next upsert group tries a plain COPY first (copy_load.h).
  bool copyInsertsFirst_ = false;
  // The group's first COPY, begun before its records are read and given
  // each record as it is read, so that the server loads while the file is
  // read: whether it runs, in which form, and whether every record read so
  // far went into it (and was carried).
  struct CopyStream {
    bool running = false;
    bool direct = false;
    bool loaded = true;
    bool carried = true;
  } copyStream_;
  // Whether a record's own statements gain from running in the group's
  // transaction: not where the driver wraps each of them in a savepoint.
  bool recordsInTransaction_ = true;
  // Whether a multi-row update has run on the output table in this load.
  bool updatesRun_ = false;
  std::vector<int> insertToUpdate_;  // the update's columns in the insert's
  std::vector<int> updateToInsert_;  // and the other way
  bool recordsAreInserts_ = false;   // RecordsAreInserts
  // Whether the try of the group ended on a transient conflict (its last
  // transaction, or its COPY), and that failure's diagnostics.
  bool conflicted_ = false;
  DiagnosticSlots conflict_;
};

}  // namespace qex
