// What the load's record paths share: the three prepared statements and how
// the work-file columns map onto the one a record is copied into first.
#pragma once

#include <memory>
#include <vector>

#include "mover/grouped/bulk_insert.h"
#include "mover/grouped/bulk_upsert.h"
#include "mover/mariadb/duplicate_key_upsert.h"
#include "mover/postgres/copy_load.h"
#include "mover/postgres/libpq_session.h"
#include "mover/grouped/bulk_update.h"
#include "framework/odbc/db_statement.h"
#include "mover/mover.h"

namespace qex {

struct Mover::LoadStatements {
  explicit LoadStatements(DBConnection& connection) : insert(connection), update(connection), remove(connection) {}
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
  std::unique_ptr<BulkInsert> bulk;        // grouped loads only
  std::unique_ptr<BulkUpdate> bulkUpdate;  // grouped loads where the table's keys allow it
  // Grouped loads that insert new keys and update existing ones, where the
  // table's keys allow one statement for both; dropped after it failed on
  // groups in a row (the loader may not update, say), which then go the
  // other ways.
  std::unique_ptr<BulkUpsert> upsert;
  std::unique_ptr<DuplicateKeyUpsert> keyUpsert;  // MariaDB's form of it
  int upsertFailures = 0;
  // Whether the next upsert group tries plain multi-row inserts first.
  bool upsertInsertsFirst = false;
  // PostgreSQL: the groups through COPY on a libpq session of their own
  // (copy_load.h), dropped as the upsert is, or when the session is lost.
  std::unique_ptr<LibpqSession> copySession;
  std::unique_ptr<CopyLoad> copy;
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
  // The path the load takes, for the trace: "COPY", or "ODBC" and why.
  std::string path = "ODBC";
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
