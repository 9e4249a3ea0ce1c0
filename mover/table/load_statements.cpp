/*
 * Builds the SQL texts of a load from a table's columns and prepares and binds the insert, update
 * and delete. Which columns go into SET, WHERE or the marker list follows from their key flags, so
 * these must be final before a text is built. Markers carry no names: the order in which columns
 * are bound has to match the order in which the text mentions them.
 */
#include "mover/table/load_statements.h"

#include <vector>

#include "mover/table/key_columns.h"
#include "mover/table/key_rules.h"

namespace qex {
namespace {

enum class Keys { kAll, kNonKeysThenKeys, kKeysOnly };

// The order in which the columns are bound to the "?" markers.
std::vector<std::size_t> MarkerOrder(const ColumnSet& columns, Keys keys) {
  // For columns PK_A, X, PK_B, Y the orders are 0 1 2 3 for kAll, 1 3 0 2 for kNonKeysThenKeys and
  // 0 2 for kKeysOnly. A change to a statement's text needs the same change here, or values reach
  // the wrong markers.
  std::vector<std::size_t> order;
  if (keys == Keys::kAll) {
    for (std::size_t i = 0; i < columns.size(); ++i) order.push_back(i);
    return order;
  }
  if (keys == Keys::kNonKeysThenKeys) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].keyFlag != 1) order.push_back(i);
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].keyFlag == 1) order.push_back(i);
  }
  return order;
}

// "A = ?  <joiner>B = ? " over the columns whose key flag is 'key'.
void AppendAssignments(std::string& text, const ColumnSet& columns, int key, const char* joiner) {
  bool first = true;
  for (const ColumnDescriptor& column : columns) {
    // Any flag other than 1 counts as a non-key, as in MarkerOrder.
    if ((column.keyFlag == 1 ? 1 : 0) != key) continue;
    if (!first) text += joiner;
    first = false;
    text += StatementName(column) + " = ? ";
  }
}

bool PrepareAndBind(DBStatement& statement, const KeyColumnChoice& keyColumns,
                    std::string (*buildText)(const std::string&, const ColumnSet&), Keys keys) {
  if (!statement.ValidateTable()) return false;
  // Marked before the text and the marker order are made, as both read the flags.
  MarkKeyColumns(statement.columns, keyColumns);
  statement.ReleaseHandle();
  // With keys only, SET would be empty. The lookup can take the update's place without another
  // binding order, because kNonKeysThenKeys then yields just the keys.
  statement.rowQuery = keys == Keys::kNonKeysThenKeys && KeysOnly(statement.columns);
  if (statement.rowQuery) buildText = KeyLookupText;
  statement.statementText = buildText(statement.qualifiedName, statement.columns);
  if (!statement.Prepare()) return false;
  int marker = 0;
  for (const std::size_t column : MarkerOrder(statement.columns, keys)) {
    // ODBC numbers markers from 1, hence the increment before use.
    if (!statement.BindParameter(++marker, column)) return false;
  }
  return true;
}

}  // namespace

std::string InsertText(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = "INSERT INTO " + qualifiedName + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += " , ";
    text += StatementName(columns[i]);
  }
  text += " ) VALUES ( ";
  for (std::size_t i = 0; i < columns.size(); ++i) text += i > 0 ? " , ?" : "?";
  text += " ) ";
  return text;
}

std::string UpdateText(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = "UPDATE " + qualifiedName + " SET ";
  AppendAssignments(text, columns, 0, " , ");
  text += " WHERE ";
  AppendAssignments(text, columns, 1, " AND ");
  return text;
}

std::string DeleteText(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = "DELETE FROM " + qualifiedName + " WHERE ";
  // With no key column the text ends at WHERE, which is a syntax error and not a delete of every
  // row.
  AppendAssignments(text, columns, 1, " AND ");
  return text;
}

std::string KeyLookupText(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = "SELECT 1 FROM " + qualifiedName + " WHERE ";
  AppendAssignments(text, columns, 1, " AND ");
  return text;
}

std::string JoinedUpdateText(const std::string& qualifiedName, const ColumnSet& columns, const std::string& from,
                             const std::function<std::string(std::size_t)>& valueOf) {
  std::string assignments;
  std::string condition;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].keyFlag == 1) {
      // The key is qualified with q, while the SET target below stays bare because SQLite and
      // PostgreSQL accept no table alias there. valueOf receives the index among all columns, not
      // among the keys: for PK_A, X, PK_B the second key asks for 2.
      condition += (condition.empty() ? "" : " AND ") + ("q." + StatementName(columns[i])) + " = " + valueOf(i);
    } else {
      assignments += (assignments.empty() ? "" : " , ") + StatementName(columns[i]) + " = " + valueOf(i);
    }
  }
  return "UPDATE " + qualifiedName + " AS q SET " + assignments + " " + from + " WHERE " + condition;
}

bool PrepareInsert(DBStatement& statement, const KeyColumnChoice& keyColumns) {
  return PrepareAndBind(statement, keyColumns, InsertText, Keys::kAll);
}
bool PrepareUpdate(DBStatement& statement, const KeyColumnChoice& keyColumns) {
  return PrepareAndBind(statement, keyColumns, UpdateText, Keys::kNonKeysThenKeys);
}
bool PrepareDelete(DBStatement& statement, const KeyColumnChoice& keyColumns) {
  return PrepareAndBind(statement, keyColumns, DeleteText, Keys::kKeysOnly);
}

}  // namespace qex
