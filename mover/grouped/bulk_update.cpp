#include "mover/grouped/bulk_update.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "mover/table/dialect.h"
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

std::unique_ptr<BulkUpdate> BulkUpdate::Create(DBConnection& connection, const DBStatement& update, Dialect dialect,
                                               const std::vector<PostgresColumnType>& types) {
  if (dialect == Dialect::kOther) return nullptr;
  const ColumnSet& columns = update.columns;
  const bool hasKey = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.keyFlag == 1; });
  const bool hasOther = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.keyFlag != 1; });
  if (!hasKey || !hasOther || !KeysIdentifyRows(KeysOf(connection, update), columns)) return nullptr;
  // SQLite gives a VALUES list no types, so its values meet the columns as
  // the markers of an update do; PostgreSQL would make them text, so each is
  // cast to its column's type (the type alone: lengths and precisions apply
  // on assignment, as for a marker).
  std::vector<std::string> castTypes;
  if (dialect == Dialect::kPostgres) {
    if (types.size() != columns.size()) return nullptr;
    for (const PostgresColumnType& type : types) castTypes.push_back(type.castName);
  }
  auto bulk = std::make_unique<BulkUpdate>(connection, update, std::move(castTypes));
  // A statement the data source refuses keeps the record-by-record path.
  if (bulk->statements_.Filled(bulk->rowsPerStatement()) == nullptr) return nullptr;
  // Where the stage cannot be had, the multi-row values serve.
  if (dialect == Dialect::kSqlite) bulk->UseStage(connection, update);
  return bulk;
}

BulkUpdate::BulkUpdate(DBConnection& connection, const DBStatement& update, std::vector<std::string> castTypes)
    : statements_(connection, update.qualifiedName, update.columns,
                  [castTypes = std::move(castTypes)](const std::string& name, const ColumnSet& shape, std::size_t rows) {
                    return MultiRowUpdateText(name, shape, rows, castTypes);
                  }) {}

bool BulkUpdate::UseStage(DBConnection& connection, const DBStatement& update) {
  auto stage = SqliteStage::Create(connection, update.columns, "qex_update_stage");
  if (!stage) return false;
  auto statement = std::make_unique<DBStatement>(connection);
  statement->qualifiedName = update.qualifiedName;
  statement->statementText = JoinedUpdateText(update.qualifiedName, update.columns, "FROM " + stage->name() + " AS s",
                                               [](std::size_t i) { return "s." + SqliteStage::ColumnName(i); });
  if (!statement->Prepare()) return false;
  stage_ = std::move(stage);
  stagedUpdate_ = std::move(statement);
  return true;
}

bool BulkUpdate::Set(std::size_t row, const ColumnSet& values) {
  if (stage_) {
    if (row == 0) stage_->Discard();
    return stage_->Add(values);
  }
  return statements_.Set(row, values);
}

long long BulkUpdate::Execute(std::size_t rows) {
  if (stage_) {
    if (!stage_->Flush() || stage_->rows() != rows) {
      stage_->Discard();
      return -1;
    }
    const long long changed = ChangedRows(*stagedUpdate_, stagedUpdate_->ExecutePrepared());
    if (changed < 0 || !stage_->Clear()) {
      stage_->Discard();
      return -1;
    }
    return changed;
  }
  DBStatement* statement = statements_.Filled(rows);
  if (statement == nullptr) return -1;
  return ChangedRows(*statement, statement->ExecutePrepared());
}

}  // namespace qex
