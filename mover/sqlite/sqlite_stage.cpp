/*
 * Holds a group's records in a temporary table so that one statement can read them all. Add fills
 * a multi-row insert and sends it once full; Flush sends the remainder, so it must come before the
 * statement that reads the table. Clear empties the table at once, while Discard only sets dirty_
 * and leaves the delete to the next Add.
 */
#include "mover/sqlite/sqlite_stage.h"

#include "framework/odbc/diagnostic_slots.h"
#include "mover/sqlite/compiled_once.h"

namespace qex {
namespace {

// Two columns and two rows give "INSERT INTO temp.t (c0 , c1 ) VALUES ( ? , ? ) , ( ? , ? )",
// before CompiledOnceOnSqlite.
std::string StageInsertText(const std::string& name, const ColumnSet& columns, std::size_t rows) {
  std::string text = "INSERT INTO " + name + " (";
  std::string row = "( ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text += (i > 0 ? " , " : "") + SqliteStage::ColumnName(i);
    row += i > 0 ? " , ?" : "?";
  }
  row += " )";
  text += " ) VALUES ";
  for (std::size_t r = 0; r < rows; ++r) text += (r > 0 ? " , " : "") + row;
  return CompiledOnceOnSqlite(text);
}

}  // namespace

std::unique_ptr<SqliteStage> SqliteStage::Create(DBConnection& connection, const ColumnSet& shape,
                                                 const std::string& table) {
  if (shape.empty()) return nullptr;
  std::string columns;
  for (std::size_t i = 0; i < shape.size(); ++i) columns += (i > 0 ? " , " : "") + ColumnName(i);
  // The drop names temp, so a table of the same name in the main database stays.
  if (!connection.ExecuteDirect("DROP TABLE IF EXISTS temp." + table) ||
      !connection.ExecuteDirect("CREATE TEMPORARY TABLE " + table + " (" + columns + ")")) {
    ClearDiagnostics(connection.diagnostics);
    return nullptr;
  }
  auto stage = std::make_unique<SqliteStage>(connection, shape, table);
  const bool prepared = stage->clear_.Prepare() && stage->Clear() &&
                        stage->inserts_.Filled(stage->inserts_.rowsPerStatement()) != nullptr;
  if (!prepared) return nullptr;
  return stage;
}

// inserts_ is declared before name_ and so initialised first: it cannot take its table name from
// name_.
SqliteStage::SqliteStage(DBConnection& connection, const ColumnSet& shape, const std::string& table)
    : inserts_(connection, "temp." + table, shape, StageInsertText), clear_(connection), name_("temp." + table) {
  clear_.qualifiedName = name_;
  clear_.statementText = "DELETE FROM " + name_;
}

bool SqliteStage::Add(const ColumnSet& values) {
  if (dirty_ && !Clear()) return false;
  if (!inserts_.Set(pending_, values)) return false;
  ++pending_;
  ++rows_;
  return pending_ < inserts_.rowsPerStatement() || Flush();
}

bool SqliteStage::Flush() {
  if (pending_ == 0) return true;
  const std::size_t rows = pending_;
  // Reset before sending, so a failed insert is not sent again by the next Flush.
  pending_ = 0;
  return Sent(inserts_.Filled(rows));
}

bool SqliteStage::Sent(DBStatement* statement) {
  if (statement == nullptr) return false;
  return ChangedRows(*statement, statement->ExecutePrepared()) >= 0;
}

bool SqliteStage::Clear() {
  pending_ = rows_ = 0;
  // A failed delete leaves dirty_ set, and the next Add tries again before it takes a record.
  dirty_ = ChangedRows(clear_, clear_.ExecutePrepared()) < 0;
  return !dirty_;
}

void SqliteStage::Discard() {
  // A rollback takes back what the group staged; emptied all the same.
  if (rows_ > 0) dirty_ = true;
  pending_ = rows_ = 0;
}

}  // namespace qex
