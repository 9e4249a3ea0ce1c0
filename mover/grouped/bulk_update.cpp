#include "mover/grouped/bulk_update.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "mover/table/load_statements.h"

namespace qex {
namespace {

bool IsKeyName(const ColumnSet& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&name](const ColumnDescriptor& column) {
    return column.keyFlag == 1 && EqualsNoCase(column.columnName, name);
  });
}

bool WithinKeys(const ColumnSet& columns, const std::vector<std::string>& names) {
  return !names.empty() && std::all_of(names.begin(), names.end(), [&columns](const std::string& name) {
    return !name.empty() && IsKeyName(columns, name);
  });
}

}  // namespace

TableKeys KeysOf(DBConnection& connection, const DBStatement& named) {
  const TableName name = named.name();
  return ReadTableKeys(connection, name.NamedCatalog(), name.NamedSchema(), name.table);
}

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
  return JoinedUpdateText(qualifiedName, columns, values,
                          [](std::size_t i) { return "v.column" + std::to_string(i + 1); });
}

bool KeysIdentifyRows(const TableKeys& keys, const ColumnSet& columns) {
  // A primary key, never partial nor null, makes a row found by all key
  // columns the only one; a unique index might be partial.
  if (!keys.known || !WithinKeys(columns, keys.primaryKey)) return false;
  return std::all_of(keys.uniqueIndexes.begin(), keys.uniqueIndexes.end(),
                     [&columns](const std::vector<std::string>& index) { return WithinKeys(columns, index); });
}

bool MultiRowUpdatesAllowed(DBConnection& connection, const DBStatement& update) {
  const ColumnSet& columns = update.columns;
  const bool hasKey = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.keyFlag == 1; });
  const bool hasOther = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.keyFlag != 1; });
  return hasKey && hasOther && KeysIdentifyRows(KeysOf(connection, update), columns);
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
  if (!statements_.Set(pendingRows_, values)) return false;
  ++pendingRows_;
  return true;
}

bool BulkUpdate::Execute(std::size_t& /*inserted*/, std::size_t& updated) {
  const std::size_t rows = pendingRows_;
  pendingRows_ = 0;
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return false;
  const long long changed = ChangedRows(*statement, statement->ExecutePrepared());
  if (changed < 0) return false;
  updated += static_cast<std::size_t>(changed);
  return true;
}

}  // namespace qex
