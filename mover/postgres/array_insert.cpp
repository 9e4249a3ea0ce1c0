/*
 * Collects records column by column into PostgreSQL array literals and inserts them with one
 * execution of a prepared statement. Create yields a writer only where that statement can be
 * prepared; Add then extends each column's literal, and Execute closes the literals, sends them
 * and empties them for the next group. The literals and fill_ describe the same records, so they
 * grow and are reset together.
 */
#include "mover/postgres/array_insert.h"

#include <utility>

#include "mover/grouped/multi_row_statements.h"
#include "mover/table/load_statements.h"

namespace qex {
void AppendArrayElement(std::string& array, const std::string& value, bool isNull) {
  // A literal that holds just its opening brace has length 1, so the first element takes no comma:
  // 7 and then NULL give {"7",NULL.
  if (array.size() > 1) array += ',';
  if (isNull) {
    array += "NULL";
    return;
  }
  array += '"';
  for (const char c : value) {
    if (c == '"' || c == '\\') array += '\\';
    array += c;
  }
  array += '"';
}

std::string ArrayInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                            const std::vector<std::string>& typeNames) {
  std::string text = InsertText(qualifiedName, columns);
  // Cuts the marker list off the plain insert. Without this exact piece in InsertText's result,
  // find would give npos and erase would throw.
  text.erase(text.find(" VALUES ( "));
  text += " SELECT * FROM unnest(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text += i > 0 ? " , " : "";
    text += "CAST(? AS " + typeNames[i] + "[])";
  }
  text += ")";
  return text;
}

std::unique_ptr<ArrayInsert> ArrayInsert::Create(DBConnection& connection, const DBStatement& insert,
                                                 const std::vector<PostgresColumnType>& types) {
  if (!ArraysCarry(types) || types.size() != insert.columns.size()) return nullptr;
  auto arrays = std::make_unique<ArrayInsert>(connection, insert, types);
  // A statement the data source refuses keeps the multi-row values.
  if (!arrays->statement_.Prepare()) return nullptr;
  return arrays;
}

ArrayInsert::ArrayInsert(DBConnection& connection, const DBStatement& insert,
                         const std::vector<PostgresColumnType>& types)
    : statement_(connection), types_(types), arrays_(insert.columns.size(), "{") {
  statement_.qualifiedName = insert.qualifiedName;
  statement_.statementText = ArrayInsertText(insert.qualifiedName, insert.columns, CastNames(types_));
}

bool ArrayInsert::Add(const ColumnSet& values) {
  fill_.Count(values);
  for (std::size_t c = 0; c < arrays_.size(); ++c) {
    AppendArrayElement(arrays_[c], values[c].value, values[c].nullFlag == 1);
  }
  return true;
}

bool ArrayInsert::Execute(std::size_t& inserted, std::size_t& /*updated*/) {
  clashed_ = false;
  if (fill_.rows == 0) return true;
  // Taken before Discard clears fill_, as the count is still needed once the send has succeeded.
  const std::size_t rows = fill_.rows;
  for (std::string& array : arrays_) array += '}';
  const bool sent = statement_.ExecuteWithTexts(arrays_);
  Discard();
  clashed_ = FailedOnClash(statement_, sent);
  if (sent) inserted += rows;
  return sent;
}

void ArrayInsert::Discard() {
  for (std::string& array : arrays_) array.assign(1, '{');
  fill_.Clear();
}

}  // namespace qex
