// The rows of dw_ddl_gen_table and dw_ddl_gen_columns as the generator reads
// them: by position, every value as text. A row whose values the scripts
// cannot carry whole is refused with the message that says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/run/message_record.h"

namespace qex {

// Widths of the metadata fields, in characters.
inline constexpr std::size_t kDdlNameWidth = 255;      // names, view level, storage
inline constexpr std::size_t kDdlPathWidth = 999;      // script paths
inline constexpr std::size_t kDdlDataTypeWidth = 31;
inline constexpr std::size_t kDdlNullableWidth = 2;
inline constexpr std::size_t kMaxDdlColumns = 1000;    // column rows of one table
inline constexpr std::size_t kDdlTableColumnsRead = 8;  // positions 0-7 of dw_ddl_gen_table
inline constexpr std::size_t kDdlColumnsColumnsRead = 7;  // positions 0-6 of dw_ddl_gen_columns

// The current row of the table selection.
struct DdlTable {
  std::string table_name;
  std::string view_name;
  std::string view_level;
  std::string table_storage;
  std::string index_storage;
  std::string table_ddl_file;
  std::string view_ddl_file;
};

// One row of the columns query.
struct DdlColumn {
  std::string tableName;
  std::string column_name;
  std::string view_column_name;
  std::string data_type;
  std::int32_t columnNumber = 0;
  std::int8_t key_position = 0;
  std::string nullable;
};

using DdlColumnList = std::vector<DdlColumn>;

// Fills 'table' from the selection's current row, or returns the refusal.
std::optional<MessageLine> ReadDdlTable(const ColumnSet& row, DdlTable& table);
// Fills 'column' from a row of the columns query of table 'tableName'.
std::optional<MessageLine> ReadDdlColumn(const ColumnSet& row, const std::string& tableName, DdlColumn& column);

// The columns query of one table, its name bound to the marker: a literal
// would change with the server's escaping rules (a backslash escapes under
// PostgreSQL's standard_conforming_strings=off and MariaDB's default).
std::string ColumnsQuery(const std::string& qualifiedColumnsTable);
// The query as the messages quote it, with the name it was run for.
std::string QuotedColumnsQuery(const std::string& query, const std::string& tableName);

}  // namespace qex
