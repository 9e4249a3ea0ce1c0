/*
 * Turns the KeyColumns text into a checked list of column names, then sets the key flags of a
 * statement's columns from it. Names come from the comma-separated text or from the declared
 * primary key, and both kinds pass the same check against the table's columns. Marking does
 * nothing for a choice that was not given, so the flags already there stay.
 */
#include "mover/table/key_columns.h"

#include <algorithm>

#include "framework/text/blanks.h"
#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

// The table's spelling of a column name given in any letter case; empty
// when the table has no such column.
std::string TableSpelling(const ColumnSet& columns, const std::string& name) {
  const auto found = std::find_if(columns.begin(), columns.end(),
                                  [&name](const ColumnDescriptor& column) { return EqualsNoCase(column.columnName, name); });
  return found == columns.end() ? std::string() : found->columnName;
}

}  // namespace

KeyColumnsRefusal ChooseKeyColumns(const ColumnSet& columns, const std::string& text,
                                   const std::function<TableKeys()>& declaredKeys, KeyColumnChoice& choice,
                                   std::string& refused) {
  // Reset first, so names from an earlier call cannot linger; 'given' stays true even when the
  // choice is refused.
  choice = KeyColumnChoice{};
  choice.given = true;
  std::vector<std::string> names;
  if (EqualsNoCase(std::string(Trimmed(text)), kPrimaryKeyWord)) {
    const TableKeys keys = declaredKeys();
    // An unread catalog is refused just like a table without a primary key.
    if (!keys.known || keys.primaryKey.empty()) return KeyColumnsRefusal::kNoPrimaryKey;
    names = keys.primaryKey;
  } else {
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = text.find(',', from);
      // "A, b" yields "A" and "b". "A," yields "A" and an empty name, and an empty text yields one
      // empty name; the loop below refuses empty names.
      names.emplace_back(Trimmed(std::string_view(text).substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  for (const std::string& name : names) {
    const std::string spelling = name.empty() ? std::string() : TableSpelling(columns, name);
    if (spelling.empty()) {
      refused = name;
      return KeyColumnsRefusal::kNotAColumn;
    }
    // Both sides already have the table's spelling, so an exact comparison is enough: "a,A" gives
    // one key column.
    const bool twice = std::any_of(choice.names.begin(), choice.names.end(),
                                   [&spelling](const std::string& chosen) { return chosen == spelling; });
    if (!twice) choice.names.push_back(spelling);
  }
  return KeyColumnsRefusal::kNone;
}

void MarkKeyColumns(ColumnSet& columns, const KeyColumnChoice& choice) {
  if (!choice.given) return;
  for (ColumnDescriptor& column : columns) {
    const bool chosen = std::any_of(choice.names.begin(), choice.names.end(),
                                    [&column](const std::string& name) { return EqualsNoCase(name, column.columnName); });
    // Unchosen columns are set to 0, which also removes a mark the PK_ rule had made.
    column.keyFlag = chosen ? 1 : 0;
  }
}

}  // namespace qex
