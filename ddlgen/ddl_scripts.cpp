#include "ddlgen/ddl_scripts.h"

namespace qex {
namespace {

// Column names up to 30 characters are filled to 31 so that the types line up.
constexpr std::size_t kColumnNameField = 31;

bool DeclaredNotNull(const DdlColumn& column) {
  return !column.nullable.empty() && (column.nullable[0] == 'N' || column.nullable[0] == 'n');
}

}  // namespace

std::vector<std::string> TableScriptLines(const std::string& schema, const DdlTable& table,
                                          const DdlColumnList& columns, const DdlDialect& dialect) {
  const std::string tableName = schema + "." + table.table_name;
  std::vector<std::string> lines;
  lines.push_back("drop table " + tableName + " ; \n\n");
  lines.push_back("create table " + tableName + " \n");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DdlColumn& column = columns[i];
    const std::size_t fill =
        column.column_name.size() < kColumnNameField ? kColumnNameField - column.column_name.size() : 0;
    lines.push_back(std::string("    ") + (i == 0 ? "(" : ",") + "  " + column.column_name + std::string(fill, ' ') +
                    "          " + column.data_type + "    " + (DeclaredNotNull(column) ? "not null" : " ") + " \n");
  }
  lines.push_back("    ,  constraint          pk_" + table.table_name + "      primary key\n");
  for (const DdlColumn& column : columns) {
    if (column.key_position <= 0) continue;
    lines.push_back(std::string("       ") + (column.key_position == 1 ? "(" : ",") + " " + column.column_name + " \n");
  }
  lines.push_back("       )   \n");
  lines.push_back(dialect.indexStoragePrefix + table.index_storage + " \n");
  lines.push_back("    ) \n");
  lines.push_back(dialect.tableStoragePrefix + table.table_storage + "  \n");
  lines.push_back(dialect.tableScriptEnd);
  return lines;
}

std::vector<std::string> ViewScriptLines(const std::string& schema, const DdlTable& table,
                                         const DdlColumnList& columns) {
  const std::string viewName = schema + "." + table.view_name;
  std::vector<std::string> lines;
  lines.push_back("drop view " + viewName + ";  \n \n");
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
  lines.push_back(" ;");
  return lines;
}

}  // namespace qex
