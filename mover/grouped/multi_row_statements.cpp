/*
 * Keeps one prepared statement for each row count and reads what an execution of one did. Set
 * writes records into the full-size statement, and Filled hands out that statement or a smaller
 * one holding the same leading values. Both get their statements from StatementFor, so records 0
 * to rows - 1 must be set before Filled(rows) is called.
 */
#include "mover/grouped/multi_row_statements.h"

#include <utility>

#include "mover/table/key_clash.h"

namespace qex {

namespace {

constexpr short kNoData = 100;

}  // namespace

long long ChangedRows(DBStatement& statement, bool executed) {
  long long changed = -1;
  if (executed) {
    changed = statement.RowCount();
  } else if (statement.lastReturnCode() == kNoData && statement.oversizedColumn.empty()) {
    changed = 0;
  }
  statement.ClearDiagnostics();
  statement.oversizedColumn.clear();
  return changed;
}

bool FailedOnClash(DBStatement& statement, bool executed) {
  // An oversized value is a failure of its own, not a clash. The test comes before the clearing,
  // which would wipe what it reads.
  const bool clashed = !executed && statement.oversizedColumn.empty() && FailedOnKeyClash(statement);
  statement.ClearDiagnostics();
  statement.oversizedColumn.clear();
  return clashed;
}

// With 4 columns a statement holds 999 / 4 = 249 records. No columns, which would divide by zero,
// or more than 999, which would give 0, mean one record.
MultiRowStatements::MultiRowStatements(DBConnection& connection, const std::string& qualifiedName,
                                       const ColumnSet& columns, TextFor textFor)
    : connection_(connection),
      qualifiedName_(qualifiedName),
      rowsPerStatement_(columns.empty() || columns.size() > kMultiRowMarkerBudget ? 1
                                                                                   : kMultiRowMarkerBudget / columns.size()),
      textFor_(std::move(textFor)) {
  for (const ColumnDescriptor& column : columns) {
    ColumnDescriptor entry = column;
    entry.value.clear();
    entry.parameterBuffer.clear();
    shape_.push_back(std::move(entry));
  }
}

bool MultiRowStatements::Set(std::size_t row, const ColumnSet& values) {
  DBStatement* full = StatementFor(rowsPerStatement_);
  if (full == nullptr) return false;
  // Columns lie record after record: with 4 columns, record 2 starts at index 8.
  const std::size_t at = row * shape_.size();
  for (std::size_t c = 0; c < shape_.size(); ++c) {
    full->columns[at + c].value.assign(values[c].value);
    full->columns[at + c].nullFlag = values[c].nullFlag;
  }
  return true;
}

DBStatement* MultiRowStatements::Filled(std::size_t rows) {
  DBStatement* full = StatementFor(rowsPerStatement_);
  DBStatement* statement = StatementFor(rows);
  if (full == nullptr || statement == nullptr) return nullptr;
  // For a full run both pointers are the same statement, and nothing needs copying.
  if (statement != full) {
    for (std::size_t i = 0; i < rows * shape_.size(); ++i) {
      statement->columns[i].value.assign(full->columns[i].value);
      statement->columns[i].nullFlag = full->columns[i].nullFlag;
    }
  }
  return statement;
}

DBStatement* MultiRowStatements::StatementFor(std::size_t rows) {
  const auto found = statements_.find(rows);
  if (found != statements_.end()) return found->second.get();
  auto statement = std::make_unique<DBStatement>(connection_);
  statement->qualifiedName = qualifiedName_;
  statement->statementText = textFor_(qualifiedName_, shape_, rows);
  statement->columns.reserve(rows * shape_.size());
  for (std::size_t r = 0; r < rows; ++r) statement->columns.insert(statement->columns.end(), shape_.begin(), shape_.end());
  if (!statement->Prepare()) return nullptr;
  for (std::size_t i = 0; i < statement->columns.size(); ++i) {
    // Parameters are numbered from 1, columns from 0.
    if (!statement->BindParameter(static_cast<int>(i + 1), i)) return nullptr;
  }
  // Only a statement that was prepared and fully bound is kept; after a failure the next call
  // tries again.
  return (statements_[rows] = std::move(statement)).get();
}

}  // namespace qex
