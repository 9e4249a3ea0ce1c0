/*
 * Compares the key flags on a statement's columns with the primary key and unique indexes from the
 * catalog, to decide whether multi-row updates or an upsert may be used. The tests on the columns
 * alone come before the catalog is asked, which spares that lookup when they already say no. Keys
 * that could not be read count as a no.
 */
#include "mover/table/key_rules.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

bool IsKeyName(const ColumnSet& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&name](const ColumnDescriptor& column) {
    return column.keyFlag == 1 && EqualsNoCase(column.columnName, name);
  });
}

bool WithinKeys(const ColumnSet& columns, const std::vector<std::string>& names) {
  // An empty list proves nothing and fails, and so does an empty name, which is how the catalog
  // reader passes on a NULL column name.
  return !names.empty() && std::all_of(names.begin(), names.end(), [&columns](const std::string& name) {
    return !name.empty() && IsKeyName(columns, name);
  });
}

}  // namespace

bool KeysOnly(const ColumnSet& columns) {
  // Without columns the loop below would find no objection and answer true.
  if (columns.empty()) return false;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) return false;
  }
  return true;
}

bool HasKeyColumn(const ColumnSet& columns) {
  return std::any_of(columns.begin(), columns.end(), [](const ColumnDescriptor& column) { return column.keyFlag == 1; });
}

TableKeys KeysOf(DBConnection& connection, const DBStatement& named) {
  const TableName name = named.name();
  return ReadTableKeys(connection, name.NamedCatalog(), name.NamedSchema(), name.table);
}

bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns) {
  std::size_t keyColumns = 0;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) continue;
    ++keyColumns;
    const bool inKey = std::any_of(keys.primaryKey.begin(), keys.primaryKey.end(),
                                   [&column](const std::string& name) { return EqualsNoCase(name, column.columnName); });
    if (!inKey) return false;
  }
  // Each key column is known to be in the primary key by now, so equal counts make the sets equal.
  // With primary key (A, B) and only A flagged, 2 against 1 fails.
  return keys.known && keyColumns > 0 && keys.primaryKey.size() == keyColumns;
}

bool KeysIdentifyRows(const TableKeys& keys, const ColumnSet& columns) {
  // A primary key, never partial nor null, makes a row found by all key
  // columns the only one; a unique index might be partial.
  if (!keys.known || !WithinKeys(columns, keys.primaryKey)) return false;
  // A table with no unique index passes. One on a non-key column X fails, since setting X for many
  // rows could clash in ways that depend on their order.
  return std::all_of(keys.uniqueIndexes.begin(), keys.uniqueIndexes.end(),
                     [&columns](const std::vector<std::string>& index) { return WithinKeys(columns, index); });
}

bool MultiRowUpdatesAllowed(DBConnection& connection, const DBStatement& update) {
  const ColumnSet& columns = update.columns;
  return HasKeyColumn(columns) && !KeysOnly(columns) && KeysIdentifyRows(KeysOf(connection, update), columns);
}

bool KeysAllowUpsert(DBConnection& connection, const DBStatement& insert) {
  const ColumnSet& columns = insert.columns;
  if (KeysOnly(columns)) return false;
  const TableKeys keys = KeysOf(connection, insert);
  return KeysAreThePrimaryKey(keys, columns) && KeysIdentifyRows(keys, columns);
}

}  // namespace qex
