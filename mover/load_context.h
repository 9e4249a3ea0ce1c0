// What the load's record paths share: the three prepared statements and how
// the work-file columns map onto the one a record is copied into first.
#pragma once

#include <memory>
#include <vector>

#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writers.h"
#include "mover/mover.h"

namespace qex {

struct Mover::LoadStatements {
  LoadStatements(DBConnection& connection, InsertUpdatePolicy loadPolicy)
      : policy(loadPolicy), insert(connection), update(connection), remove(connection) {}
  const InsertUpdatePolicy policy;  // InsertUpdateOption, read once for the whole load
  DBStatement insert;
  DBStatement update;
  DBStatement remove;
  // Clears the three statements' diagnostics and refused columns, so that
  // what a record or group met does not linger in the next one's report.
  void ClearRecordFailures() {
    for (DBStatement* statement : {&insert, &update, &remove}) {
      statement->ClearDiagnostics();
      statement->oversizedColumn.clear();
    }
  }
  std::vector<int> match;
  std::vector<int> insertToUpdate;  // grouped loads: the update's columns in the insert's
  std::vector<int> updateToInsert;  // and the other way
  bool recordsAreInserts = false;   // grouped loads: RecordsAreInserts
  // Grouped loads: the writers the table and the connection allow. The
  // upsert is dropped after it failed on groups in a row (the loader may
  // not update, say), which then go the other ways; so is COPY, or when its
  // session is lost.
  GroupedWriters writers;
  int upsertFailures = 0;
  // Whether the next upsert group tries plain multi-row inserts first.
  bool upsertInsertsFirst = false;
  int copyFailures = 0;
  // Whether the next upsert group tries a plain COPY first (copy_load.h).
  bool copyInsertsFirst = false;
  // The group's first COPY, begun before its records are read and given
  // each record as it is read, so that the server loads while the file is
  // read: whether it runs, in which form, and whether every record read so
  // far went into it (and was carried).
  struct CopyStream {
    bool running = false;
    bool direct = false;
    bool loaded = true;
    bool carried = true;
  } copyStream;
  // Whether a record's own statements gain from running in the group's
  // transaction: not where the driver wraps each of them in a savepoint.
  bool recordsInTransaction = true;
  // Whether a multi-row update has run on the output table in this load.
  bool updatesRun = false;
  // Whether every execution of a prepared statement is planned alike, so
  // that a record's outcome does not depend on the executions before it.
  bool plansAlike = false;
};

}  // namespace qex
