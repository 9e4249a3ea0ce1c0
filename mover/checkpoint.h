// The load's checkpoint: one row of the operator's CheckpointTable per work
// file and output table, which every commit of the load rewrites in its own
// transaction, so that the row says exactly which records the output table
// holds and what the load had counted and rejected by then.
// FirstRecord=Resume reads it and goes on after the last committed record.
//
// The statements are plain SQL on the load's own ODBC connection, alike on
// every database; the table's CREATE TABLE for each is in
// share/sql/<database>/checkpoint_table.sql.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

// What names the work file a checkpoint belongs to: a file rewritten under
// the same name is another file.
struct WorkFileIdentity {
  std::string name;
  long long size = 0;
  long long modified = 0;  // nanoseconds since 1970
  std::string header;      // the header line, without its line end
};
// The identity of the file 'name' with the header line read from it; false
// when it cannot be looked at.
bool IdentifyWorkFile(const std::string& name, const std::string& header, WorkFileIdentity& identity);

// How far a load got at a commit.
struct CheckpointState {
  long long lastRecord = 0;  // the last record committed (or rejected); 0: none
  long long read = 0;
  long long inserted = 0;
  long long updated = 0;
  long long deleted = 0;
  long long rejected = 0;
  long long rejectBytes = 0;  // the reject file's length, header included
  bool done = false;          // the load ended well
};

class Checkpoint {
 public:
  explicit Checkpoint(DBConnection& target) : target_(target) {}

  // The table, as CheckpointTable names it (used as written), the work file
  // and the output table's qualified name; before, nothing is written.
  void Configure(const std::string& table, WorkFileIdentity workFile, const std::string& outTable);
  bool on() const { return !table_.empty(); }
  const std::string& table() const { return table_; }

  enum Found { kUnreadable, kNone, kOtherFile, kFound };
  // The checkpoint of this work file and output table; at kOtherFile
  // 'differs' says what is not the same.
  Found Read(CheckpointState& state, std::string& differs);
  // A new checkpoint at 'state', in place of any earlier one of the same
  // work file and table, committed on its own (auto-commit on before and after).
  bool Begin(const CheckpointState& state);
  // Rewrites the checkpoint in the connection's current transaction: it is
  // committed with the records, or with them rolled back. Prepared once.
  bool Write(const CheckpointState& state);
  // The load ended well (auto-commit); the prepared statement is released.
  bool MarkDone();
  // The diagnostics of the last failure.
  const DiagnosticSlots& diagnostics() const { return diagnostics_; }

 private:
  std::string Where() const;
  std::vector<std::string> Keys() const { return {workFile_.name, outTable_}; }
  bool Failed(const DiagnosticSlots& slots) {
    diagnostics_ = slots;
    return false;
  }

  DBConnection& target_;
  std::string table_;
  WorkFileIdentity workFile_;
  std::string outTable_;
  std::unique_ptr<DBStatement> update_;  // Write's statement, once prepared
  DiagnosticSlots diagnostics_;
};

}  // namespace qex
