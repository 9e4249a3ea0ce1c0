// What every writer of the grouped load does: the records of a group are
// added one by one, each only where the writer can carry its values, and
// sent as one execution whenever the writer is full and at the group's
// end. Each form of statement (multi-row inserts and updates, upserts,
// arrays, COPY) is one writer; which ones a load gets depends on the data
// source and the output table (grouped_writers.h).
#pragma once

#include <cstddef>

#include "framework/odbc/column_set.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

class GroupedWriter {
 public:
  virtual ~GroupedWriter() = default;

  // Whether the values of a set shaped like the load's statement's columns
  // can go this way exactly as the record's own statement would take them.
  virtual bool Carries(const ColumnSet& values) const = 0;
  // Adds a record's values; false when a statement this needed failed.
  virtual bool Add(const ColumnSet& values) = 0;
  // Whether the records added fill one execution.
  virtual bool Full() const = 0;
  // Sends the records added since the last execution and adds what they
  // did to the counts: rows inserted, rows updated. False when it failed or
  // the counts cannot be told exactly.
  virtual bool Execute(std::size_t& inserted, std::size_t& updated) = 0;
  // Forgets the records added but not sent (their group is rolled back).
  virtual void Discard() = 0;
  // Whether the last execution failed on a clash of keys, which the records
  // one by one would meet too: only inserts tell.
  virtual bool clashed() const { return false; }
};

// A writer whose groups run on a session of its own, each one transaction
// there: Begin, Add each record (sent while the file is read), Execute,
// which commits; after a failure Discard rolls the group back.
class StreamingWriter : public GroupedWriter {
 public:
  // 'direct': the records as plain inserts into the table, also where the
  // groups are upserts.
  virtual bool Begin(bool direct) = 0;
  // Whether groups are upserts (else inserts only).
  virtual bool upserts() const = 0;
  // Whether the session is still there for the next group.
  virtual bool usable() const = 0;
  // Whether the last Execute failed at the commit, the group sent whole:
  // where the session's answer was lost, it may have been done unseen.
  virtual bool commitFailed() const = 0;
  // The session's account of its last failure.
  virtual const DiagnosticSlots& diagnostics() const = 0;
  // The first diagnostic record of the session's last failure (empty where none).
  DiagnosticRecord lastFailure() const { return diagnostics().first(); }
};

}  // namespace qex
