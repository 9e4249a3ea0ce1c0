/*
 * Updates many records with one joined UPDATE over a VALUES list. Create builds the writer and has
 * the full-size statement made ready; Add then fills one row of bound values after another, and
 * Execute runs the statement for exactly the rows filled. pendingRows_ is both the next row to
 * fill and the row count to send.
 */
#include "mover/grouped/bulk_update.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "mover/table/load_statements.h"

namespace qex {
// With two columns, two records and no casts, the source becomes "FROM (VALUES ( ? , ? ) , ( ? , ?
// )) AS v". A non-empty castTypes is indexed by column, so it needs an entry for each.
std::string MultiRowUpdateText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows,
                               const std::vector<std::string>& castTypes) {
  std::string row = "( ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    row += i > 0 ? " , " : "";
    row += castTypes.empty() ? "?" : "CAST(? AS " + castTypes[i] + ")";
  }
  row += " )";
  std::string values = "FROM (VALUES ";
  for (std::size_t r = 0; r < rows; ++r) values += (r > 0 ? " , " : "") + row;
  values += ") AS v";
  // The columns of v are numbered from 1, the loop's from 0, hence i + 1.
  return JoinedUpdateText(qualifiedName, columns, values,
                          [](std::size_t i) { return "v.column" + std::to_string(i + 1); });
}

std::unique_ptr<BulkUpdate> BulkUpdate::Create(DBConnection& connection, const DBStatement& update,
                                               std::vector<std::string> castTypes) {
  auto bulk = std::make_unique<BulkUpdate>(connection, update, std::move(castTypes));
  // A statement the data source refuses keeps the record-by-record path.
  if (bulk->statements_.Filled(bulk->statements_.rowsPerStatement()) == nullptr) return nullptr;
  return bulk;
}

BulkUpdate::BulkUpdate(DBConnection& connection, const DBStatement& update, std::vector<std::string> castTypes)
    : statements_(connection, update.qualifiedName, update.columns,
                  [castTypes = std::move(castTypes)](const std::string& name, const ColumnSet& shape, std::size_t rows) {
                    return MultiRowUpdateText(name, shape, rows, castTypes);
                  }) {}

bool BulkUpdate::Add(const ColumnSet& values) {
  // The row is counted only once it is set, so a refused record leaves its slot to the next one.
  if (!statements_.Set(pendingRows_, values)) return false;
  ++pendingRows_;
  return true;
}

bool BulkUpdate::Execute(std::size_t& /*inserted*/, std::size_t& updated) {
  const std::size_t rows = pendingRows_;
  // Reset before anything can fail: a failed execution leaves no rows pending.
  pendingRows_ = 0;
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return false;
  const long long changed = ChangedRows(*statement, statement->ExecutePrepared());
  if (changed < 0) return false;
  updated += static_cast<std::size_t>(changed);
  return true;
}

}  // namespace qex
