/*
 * Gathers records into one multi-row INSERT, sent when the group is full or Flush is called. The
 * pending count starts again from zero whether or not the statement succeeds, and clashed_ tells
 * if a key clash made it fail.
 */
#include "bulk_insert.h"

#include "key_clash.h"
#include "load_statements.h"

namespace qex {
std::string MultiRowInsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows) {
  std::string text = InsertText(qualifiedName, columns);
  // For two columns and three rows, ", ( ? , ? ) " is appended twice to the single-row text.
  std::string row = ", ( ";
  for (std::size_t i = 0; i < columns.size(); ++i) row += i > 0 ? " , ?" : "?";
  row += " ) ";
  for (std::size_t r = 1; r < rows; ++r) text += row;
  return text;
}

BulkInsert::BulkInsert(DBConnection& connection, const DBStatement& insert)
    : statements_(connection, insert.qualifiedName, insert.columns, MultiRowInsertText) {}

bool BulkInsert::Add(const ColumnSet& values) {
  if (!statements_.Set(pendingRows_, values)) return false;
  ++pendingRows_;
  return pendingRows_ < statements_.rowsPerStatement() || Flush();
}

bool BulkInsert::Flush() {
  clashed_ = false;
  if (pendingRows_ == 0) return true;
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return false;
  const bool sent = statement->ExecutePrepared();
  // Decided before the diagnostics are cleared; a failure that names an oversized column is not
  // counted as a clash.
  clashed_ = !sent && statement->oversizedColumn.empty() && FailedOnKeyClash(*statement);
  statement->ClearDiagnostics();
  statement->oversizedColumn.clear();
  return sent;
}

}  // namespace qex
