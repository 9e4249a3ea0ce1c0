#include "mover/grouped/bulk_insert.h"

#include <utility>

#include "mover/table/load_statements.h"

namespace qex {
std::string MultiRowInsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows) {
  std::string text = InsertText(qualifiedName, columns);
  std::string row = ", ( ";
  for (std::size_t i = 0; i < columns.size(); ++i) row += i > 0 ? " , ?" : "?";
  row += " ) ";
  for (std::size_t r = 1; r < rows; ++r) text += row;
  return text;
}

BulkInsert::BulkInsert(DBConnection& connection, const DBStatement& insert, MultiRowStatements::TextFor textFor,
                       std::size_t valueBytes, std::unique_ptr<GroupedWriter> faster)
    : statements_(connection, insert.qualifiedName, insert.columns, std::move(textFor)),
      valueBytes_(valueBytes),
      faster_(std::move(faster)) {}

bool BulkInsert::Add(const ColumnSet& values) {
  if (faster_ && !faster_->Carries(values)) {
    // Values in another form than the faster writer's go as multi-row
    // values, from here to the end of the load.
    if (!Send()) return false;
    faster_.reset();
  }
  if (faster_) return faster_->Add(values);
  if (valueBytes_ > 0) {
    std::size_t bytes = 0;
    for (const ColumnDescriptor& value : values) bytes += value.value.size();
    if (bytes > valueBytes_ || (pendingBytes_ + bytes > valueBytes_ && !Send())) return false;
    pendingBytes_ += bytes;
  }
  if (!statements_.Set(pendingRows_, values)) return false;
  ++pendingRows_;
  return true;
}

bool BulkInsert::Full() const {
  return faster_ ? faster_->Full() : pendingRows_ >= statements_.rowsPerStatement();
}

bool BulkInsert::Execute(std::size_t& inserted, std::size_t& /*updated*/) {
  const bool sent = Send();
  if (sent) inserted += sentRows_;
  sentRows_ = 0;
  return sent;
}

void BulkInsert::Discard() {
  pendingRows_ = 0;
  pendingBytes_ = 0;
  sentRows_ = 0;
  if (faster_) faster_->Discard();
}

bool BulkInsert::Send() {
  clashed_ = false;
  if (faster_) {
    std::size_t updated = 0;
    const bool sent = faster_->Execute(sentRows_, updated);
    clashed_ = !sent && faster_->clashed();
    // A faster form refused for any other reason than a clash (which the
    // records one by one then show) is not tried again: multi-row values serve.
    if (!sent && !clashed_) faster_.reset();
    return sent;
  }
  if (pendingRows_ == 0) return true;
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  pendingBytes_ = 0;
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return false;
  const bool sent = statement->ExecutePrepared();
  clashed_ = FailedOnClash(*statement, sent);
  if (sent) sentRows_ += rows;
  return sent;
}

}  // namespace qex
