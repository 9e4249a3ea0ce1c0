/*
 * Gathers a group of updates in the stage and applies them with one statement. Add stages records
 * until Full; Execute then flushes the stage, runs the update and empties the stage for the next
 * group, discarding it on failure.
 */
#include "mover/sqlite/sqlite_staged_update.h"

#include <utility>

#include "mover/grouped/execution_limits.h"
#include "mover/grouped/multi_row_statements.h"
#include "mover/sqlite/sqlite_upsert.h"

namespace qex {

std::unique_ptr<SqliteStagedUpdate> SqliteStagedUpdate::Create(DBConnection& connection, const DBStatement& update) {
  auto stage = SqliteStage::Create(connection, update.columns, "qex_update_stage");
  if (!stage) return nullptr;
  auto staged = std::make_unique<SqliteStagedUpdate>(std::move(stage), connection, update);
  // Prepared only once the stage exists, since its text names the stage's table.
  if (!staged->update_.Prepare()) return nullptr;
  return staged;
}

SqliteStagedUpdate::SqliteStagedUpdate(std::unique_ptr<SqliteStage> stage, DBConnection& connection,
                                       const DBStatement& update)
    : stage_(std::move(stage)), update_(connection) {
  update_.qualifiedName = update.qualifiedName;
  update_.statementText = SqliteStagedUpdateText(update.qualifiedName, update.columns, stage_->name());
}

bool SqliteStagedUpdate::Add(const ColumnSet& values) {
  if (pendingRows_++ == 0) stage_->Discard();
  return stage_->Add(values);
}

bool SqliteStagedUpdate::Full() const { return pendingRows_ >= kRowsPerExecution; }

bool SqliteStagedUpdate::Execute(std::size_t& /*inserted*/, std::size_t& updated) {
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  // pendingRows_ also counts a record whose Add failed: if the stage refused one of 500 before
  // counting it, 499 does not match 500 and the update is not run.
  if (!stage_->Flush() || stage_->rows() != rows) {
    stage_->Discard();
    return false;
  }
  const long long changed = ChangedRows(update_, update_.ExecutePrepared());
  if (changed < 0 || !stage_->Clear()) {
    stage_->Discard();
    return false;
  }
  updated += static_cast<std::size_t>(changed);
  return true;
}

void SqliteStagedUpdate::Discard() {
  pendingRows_ = 0;
  stage_->Discard();
}

}  // namespace qex
