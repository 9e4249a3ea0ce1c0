#include "mover/grouped/upsert_parts.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "mover/grouped/bulk_update.h"
#include "mover/table/load_statements.h"

namespace qex {

bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns) {
  std::size_t keyColumns = 0;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) continue;
    ++keyColumns;
    const bool inKey = std::any_of(keys.primaryKey.begin(), keys.primaryKey.end(),
                                   [&column](const std::string& name) { return EqualsNoCase(name, column.columnName); });
    if (!inKey) return false;
  }
  return keys.known && keyColumns > 0 && keys.primaryKey.size() == keyColumns;
}

bool KeysAllowUpsert(DBConnection& connection, const DBStatement& insert) {
  const ColumnSet& columns = insert.columns;
  if (KeysOnly(columns)) return false;
  const TableKeys keys = KeysOf(connection, insert);
  return KeysAreThePrimaryKey(keys, columns) && KeysIdentifyRows(keys, columns);
}

std::string KeyList(const ColumnSet& columns) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag == 1) list += (list.empty() ? "" : " , ") + column.columnName;
  }
  return list;
}

std::string Assignments(const ColumnSet& columns, const std::string& from) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) list += (list.empty() ? "" : " , ") + column.columnName + " = " + from + column.columnName;
  }
  return list;
}

std::string InsertHead(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = InsertText(qualifiedName, columns);
  return text.erase(text.find(" VALUES ( "));
}

}  // namespace qex
