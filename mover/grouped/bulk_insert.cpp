#include "mover/grouped/bulk_insert.h"

#include "mover/table/dialect.h"
#include "mover/table/key_clash.h"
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

BulkInsert::BulkInsert(DBConnection& connection, const DBStatement& insert,
                       const std::vector<PostgresColumnType>& types)
    : statements_(connection, insert.qualifiedName, insert.columns,
                  DialectOf(connection) == Dialect::kSqlite
                      ? MultiRowStatements::TextFor([](const std::string& name, const ColumnSet& columns,
                                                       std::size_t rows) {
                          return CompiledOnceOnSqlite(MultiRowInsertText(name, columns, rows));
                        })
                      : MultiRowStatements::TextFor(MultiRowInsertText)),
      arrays_(ArrayInsert::Create(connection, insert, types)) {}

bool BulkInsert::Add(const ColumnSet& values) {
  if (arrays_ && !arrays_->Carries(values)) {
    // Values in another form than the plain one go as multi-row values,
    // from here to the end of the load.
    if (!Flush()) return false;
    arrays_.reset();
  }
  if (arrays_) {
    arrays_->Add(values);
    return !arrays_->Full() || Flush();
  }
  if (valueBytes_ > 0) {
    std::size_t bytes = 0;
    for (const ColumnDescriptor& value : values) bytes += value.value.size();
    if (bytes > valueBytes_ || (pendingBytes_ + bytes > valueBytes_ && !Flush())) return false;
    pendingBytes_ += bytes;
  }
  if (!statements_.Set(pendingRows_, values)) return false;
  ++pendingRows_;
  return pendingRows_ < statements_.rowsPerStatement() || Flush();
}

void BulkInsert::Discard() {
  pendingRows_ = 0;
  pendingBytes_ = 0;
  if (arrays_) arrays_->Discard();
}

bool BulkInsert::Flush() {
  clashed_ = false;
  if (arrays_) {
    if (arrays_->pendingRows() == 0) return true;
    const bool sent = Sent(arrays_->Execute(), arrays_->statement());
    // Arrays refused for any other reason than a clash (which the records
    // one by one then show) are not tried again: multi-row values serve.
    if (!sent && !clashed_) arrays_.reset();
    return sent;
  }
  if (pendingRows_ == 0) return true;
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  pendingBytes_ = 0;
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return false;
  return Sent(statement->ExecutePrepared(), *statement);
}

bool BulkInsert::Sent(bool sent, DBStatement& statement) {
  clashed_ = !sent && statement.oversizedColumn.empty() && FailedOnKeyClash(statement);
  statement.ClearDiagnostics();
  statement.oversizedColumn.clear();
  return sent;
}

}  // namespace qex
