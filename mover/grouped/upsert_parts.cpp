/*
 * Builds SQL text from a column set, with keyFlag 1 sending a column to the key list and any other
 * value to the assignments.
 */
#include "mover/grouped/upsert_parts.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "mover/grouped/bulk_update.h"
#include "mover/table/load_statements.h"

namespace qex {

std::string KeyList(const ColumnSet& columns) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag == 1) list += (list.empty() ? "" : " , ") + StatementName(column);
  }
  return list;
}

std::string Assignments(const ColumnSet& columns, const std::string& from) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    const std::string& name = StatementName(column);
    // 'from' goes before the name unchanged, so it brings its own dot: "s." gives "X = s.X".
    if (column.keyFlag != 1) list += (list.empty() ? "" : " , ") + name + " = " + from + name;
  }
  return list;
}

std::string InsertHead(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = InsertText(qualifiedName, columns);
  // InsertText must produce this exact spacing, because erase throws when find returns npos.
  return text.erase(text.find(" VALUES ( "));
}

}  // namespace qex
