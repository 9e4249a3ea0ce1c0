/*
 * Loads a group of records into a SQLite table with two statements over a temporary stage: an
 * update joined to the stage, then an insert of what the update did not find. Create makes the
 * stage and prepares both statements; the constructor alone leaves the stage null. Add then stages
 * and counts records until Execute runs the group, and the two change counts must add up to the
 * records added. Execute empties the stage and the count whatever the outcome, so each group
 * starts from nothing.
 */
#include "mover/sqlite/sqlite_upsert.h"

#include "mover/grouped/multi_row_statements.h"
#include "mover/grouped/upsert_parts.h"
#include "mover/table/key_rules.h"
#include "mover/table/load_statements.h"

namespace qex {
namespace {

constexpr const char* kStageTable = "qex_upsert_stage";

}  // namespace

std::string SqliteStagedUpdateText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage) {
  return JoinedUpdateText(qualifiedName, columns, "FROM " + stage + " AS s",
                          [](std::size_t i) { return "s." + SqliteStage::ColumnName(i); });
}

std::string SqliteStagedInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage) {
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) values += (i > 0 ? " , " : "") + SqliteStage::ColumnName(i);
  // "WHERE true" tells SQLite that ON starts the upsert, not a join's
  // condition; the stage's order is the records' own.
  return InsertHead(qualifiedName, columns) + " SELECT " + values + " FROM " + stage +
         " WHERE true ORDER BY rowid ON CONFLICT (" + KeyList(columns) + ") DO NOTHING";
}

std::unique_ptr<SqliteUpsert> SqliteUpsert::Create(DBConnection& connection, const DBStatement& insert) {
  if (!KeysAllowUpsert(connection, insert)) return nullptr;
  auto upsert = std::make_unique<SqliteUpsert>(connection, insert);
  // The stage comes before the two Prepare calls because both statement texts name its table.
  upsert->stage_ = SqliteStage::Create(connection, insert.columns, kStageTable);
  if (!upsert->stage_ || !upsert->insert_.Prepare() || !upsert->update_.Prepare()) return nullptr;
  return upsert;
}

SqliteUpsert::SqliteUpsert(DBConnection& connection, const DBStatement& insert)
    : update_(connection), insert_(connection) {
  const std::string& name = insert.qualifiedName;
  const std::string stage = std::string("temp.") + kStageTable;
  for (DBStatement* statement : {&update_, &insert_}) statement->qualifiedName = name;
  update_.statementText = SqliteStagedUpdateText(name, insert.columns, stage);
  insert_.statementText = SqliteStagedInsertText(name, insert.columns, stage);
}

bool SqliteUpsert::Add(const ColumnSet& values) {
  // Counted whether or not the stage then takes the record; Run compares this count with the
  // stage's rows.
  fill_.Count(values);
  return stage_->Add(values);
}

void SqliteUpsert::Discard() {
  stage_->Discard();
  fill_.Clear();
}

bool SqliteUpsert::Execute(std::size_t& inserted, std::size_t& updated) {
  // An empty group succeeds without running a statement and leaves both totals as they were.
  if (fill_.rows == 0) return true;
  const bool done = Run(inserted, updated);
  for (DBStatement* statement : {&update_, &insert_}) statement->ClearDiagnostics();
  Discard();
  return done;
}

bool SqliteUpsert::Run(std::size_t& inserted, std::size_t& updated) {
  const long long n = static_cast<long long>(fill_.rows);
  if (!stage_->Flush() || stage_->rows() != fill_.rows) return false;
  // The update must run first: after the insert it would also find the new rows and count them
  // twice.
  const long long found = ChangedRows(update_, update_.ExecutePrepared());
  if (found < 0 || found > n) return false;
  // Every record found a row of its own: none is left to insert.
  const long long fresh = found == n ? 0 : ChangedRows(insert_, insert_.ExecutePrepared());
  // With 5 records, 3 found and 2 inserted pass. Two records sharing a new key give 0 + 1, and
  // sharing an existing key 1 + 0, neither of which is 2. Rows may have changed by then, and Run
  // rolls nothing back.
  if (fresh < 0 || found + fresh != n) return false;  // two records share a key
  if (!stage_->Clear()) return false;
  // The caller's totals grow only after the last check, so a failed group adds nothing to them.
  inserted += static_cast<std::size_t>(fresh);
  updated += static_cast<std::size_t>(found);
  return true;
}

}  // namespace qex
