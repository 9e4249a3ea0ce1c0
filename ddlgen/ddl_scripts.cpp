#include "ddlgen/ddl_scripts.h"

#include <algorithm>

#include "framework/text/compare_no_case.h"
#include "framework/text/quoted_name.h"

namespace qex {
namespace {

// Column names up to 30 characters are filled to 31 so that the types line up.
constexpr std::size_t kColumnNameField = 31;

// The first letter alone decides: "N", "NO" and "no" give not null, while "Y" or an empty text
// leaves the clause blank.
bool DeclaredNotNull(const DdlColumn& column) {
  return !column.nullable.empty() && (column.nullable[0] == 'N' || column.nullable[0] == 'n');
}

// The key columns in the order their lines are written.
std::vector<const DdlColumn*> KeyColumns(const DdlColumnList& columns, const DdlDialect& dialect) {
  std::vector<const DdlColumn*> keys;
  for (const DdlColumn& column : columns) {
    if (column.key_position > 0) keys.push_back(&column);
  }
  if (dialect.keysInKeyOrder) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const DdlColumn* a, const DdlColumn* b) { return a->key_position < b->key_position; });
  }
  return keys;
}

// A storage line, or none where the dialect has no such clause or the
// table names no storage: a prefix with nothing after it cannot run.
void AddStorageLine(std::vector<std::string>& lines, const char* prefix, const std::string& storage,
                    const char* end) {
  if (prefix != nullptr && !storage.empty()) lines.push_back(prefix + storage + end);
}

// The key constraint's name: "pk_" and the table's name. A table name the
// metadata gives quoted ("my table", `my table`, [my table]) makes the
// whole name quoted alike, "pk_my table": a quoted part after pk_ would
// not be one name.
std::string KeyConstraintName(const std::string& tableName) {
  const struct {
    char open, close;
  } quotes[] = {{'"', '"'}, {'`', '`'}, {'[', ']'}};
  for (const auto& quote : quotes) {
    if (tableName.size() < 2 || tableName.front() != quote.open || tableName.back() != quote.close) continue;
    const std::string close(1, quote.close);
    std::string inner;
    for (std::size_t at = 1; at + 1 < tableName.size(); ++at) {
      inner += tableName[at];
      if (tableName[at] == quote.close && tableName[at + 1] == quote.close) ++at;  // a doubled quote is one
    }
    return quote.open + QuotedName("pk_" + inner, close).substr(1);
  }
  return "pk_" + tableName;
}

}  // namespace

std::string DatabaseTypeName(const std::string& dataType, const DdlDialect& dialect) {
  const std::size_t open = dataType.find('(');
  std::string name = dataType.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Only a name alone or followed by one list of arguments is a type name
  // the table can map.
  if (open != std::string::npos && dataType.back() != ')') return dataType;
  for (std::size_t i = 0; i < dialect.typeNameCount; ++i) {
    const DdlTypeName& mapped = dialect.typeNames[i];
    if (!EqualsNoCase(name, mapped.metadataName)) continue;
    std::string databaseName = mapped.databaseName;
    if (mapped.keepsArguments && open != std::string::npos) databaseName += dataType.substr(open);
    return databaseName;
  }
  return dataType;
}

std::vector<std::string> TableScriptLines(const std::string& schema, const DdlTable& table,
                                          const DdlColumnList& columns, const DdlDialect& dialect) {
  const std::string tableName = schema + "." + table.table_name;
  std::vector<std::string> lines;
  if (dialect.dropsViewFirst && !table.view_name.empty()) {
    lines.push_back(dialect.dropView + schema + "." + table.view_name + " ; \n");
  }
  lines.push_back(dialect.dropTable + tableName + " ; \n\n");
  lines.push_back("create table " + tableName + " \n");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DdlColumn& column = columns[i];
    const std::size_t fill =
        column.column_name.size() < kColumnNameField ? kColumnNameField - column.column_name.size() : 0;
    lines.push_back(std::string("    ") + (i == 0 ? "(" : ",") + "  " + column.column_name + std::string(fill, ' ') +
                    "          " + DatabaseTypeName(column.data_type, dialect) + "    " +
                    (DeclaredNotNull(column) ? "not null" : " ") + " \n");
  }
  // A table without key columns gets no key constraint: one without a
  // column list cannot run.
  const std::vector<const DdlColumn*> keys = KeyColumns(columns, dialect);
  if (!keys.empty()) {
    lines.push_back("    ,  constraint          " + KeyConstraintName(table.table_name) + "      primary key\n");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const bool opens = dialect.keysInKeyOrder ? i == 0 : keys[i]->key_position == 1;
      lines.push_back(std::string("       ") + (opens ? "(" : ",") + " " + keys[i]->column_name + " \n");
    }
    lines.push_back("       )   \n");
    AddStorageLine(lines, dialect.indexStoragePrefix, table.index_storage, " \n");
  }
  lines.push_back("    ) \n");
  AddStorageLine(lines, dialect.tableStoragePrefix, table.table_storage, "  \n");
  lines.push_back(dialect.tableScriptEnd);
  return lines;
}

std::vector<std::string> ViewScriptLines(const std::string& schema, const DdlTable& table,
                                         const DdlColumnList& columns, const DdlDialect& dialect) {
  const std::string viewName = schema + "." + table.view_name;
  std::vector<std::string> lines;
  lines.push_back(dialect.dropView + viewName + ";  \n \n");
  lines.push_back("create view " + viewName + " \n");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    lines.push_back(std::string("    ") + (i == 0 ? "(" : ",") + "  " + columns[i].view_column_name + " \n");
  }
  lines.push_back("    ) \n");
  lines.push_back("    as select\n");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    lines.push_back(std::string("    ") + (i == 0 ? " " : ",") + "  " + columns[i].column_name + " \n");
  }
  lines.push_back("    from " + schema + "." + table.table_name + " \n");
  if (!table.view_level.empty() && table.view_level[0] == 'd') {
    lines.push_back("    where level_col = 'detail' \n \n ");
  }
  lines.push_back(dialect.viewScriptEnd);
  return lines;
}

}  // namespace qex
