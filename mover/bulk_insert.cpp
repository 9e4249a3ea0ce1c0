#include "bulk_insert.h"

#include "key_clash.h"
#include "load_statements.h"

namespace qex {
namespace {

// Markers per statement: within what every supported data source accepts
// (SQLite's oldest limit is 999; psqlODBC loses the connection somewhere
// below 10 000). Larger statements were measured no faster on either.
constexpr std::size_t kMarkerBudget = 999;

}  // namespace

std::string MultiRowInsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows) {
  std::string text = InsertText(qualifiedName, columns);
  std::string row = ", ( ";
  for (std::size_t i = 0; i < columns.size(); ++i) row += i > 0 ? " , ?" : "?";
  row += " ) ";
  for (std::size_t r = 1; r < rows; ++r) text += row;
  return text;
}

BulkInsert::BulkInsert(DBConnection& connection, const DBStatement& insert)
    : connection_(connection), qualifiedName_(insert.qualifiedName) {
  for (const ColumnDescriptor& column : insert.columns) {
    ColumnDescriptor entry = column;
    entry.value.clear();
    entry.parameterBuffer.clear();
    shape_.push_back(std::move(entry));
  }
  const std::size_t width = shape_.empty() ? 1 : shape_.size();
  rowsPerStatement_ = kMarkerBudget / width > 0 ? kMarkerBudget / width : 1;
}

bool BulkInsert::Add(const ColumnSet& values) {
  // Rows gather in the full-size statement's own column set.
  DBStatement* full = StatementFor(rowsPerStatement_);
  if (full == nullptr) return false;
  const std::size_t at = pendingRows_ * shape_.size();
  for (std::size_t c = 0; c < shape_.size(); ++c) {
    full->columns[at + c].value.assign(values[c].value);
    full->columns[at + c].nullFlag = values[c].nullFlag;
  }
  ++pendingRows_;
  return pendingRows_ < rowsPerStatement_ || Flush();
}

bool BulkInsert::Flush() {
  clashed_ = false;
  if (pendingRows_ == 0) return true;
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  DBStatement* full = StatementFor(rowsPerStatement_);
  DBStatement* statement = StatementFor(rows);
  if (full == nullptr || statement == nullptr) return false;
  if (statement != full) {
    for (std::size_t i = 0; i < rows * shape_.size(); ++i) {
      statement->columns[i].value.assign(full->columns[i].value);
      statement->columns[i].nullFlag = full->columns[i].nullFlag;
    }
  }
  const bool sent = statement->ExecutePrepared();
  clashed_ = !sent && statement->oversizedColumn.empty() && FailedOnKeyClash(*statement);
  statement->ClearDiagnostics();
  statement->oversizedColumn.clear();
  return sent;
}

DBStatement* BulkInsert::StatementFor(std::size_t rows) {
  std::unique_ptr<DBStatement>& slot = statements_[rows];
  if (slot) return slot.get();
  auto statement = std::make_unique<DBStatement>(connection_);
  statement->qualifiedName = qualifiedName_;
  statement->statementText = MultiRowInsertText(qualifiedName_, shape_, rows);
  statement->columns.reserve(rows * shape_.size());
  for (std::size_t r = 0; r < rows; ++r) statement->columns.insert(statement->columns.end(), shape_.begin(), shape_.end());
  if (!statement->Prepare()) return nullptr;
  for (std::size_t i = 0; i < statement->columns.size(); ++i) {
    if (!statement->BindParameter(static_cast<int>(i + 1), i)) return nullptr;
  }
  slot = std::move(statement);
  return slot.get();
}

}  // namespace qex
