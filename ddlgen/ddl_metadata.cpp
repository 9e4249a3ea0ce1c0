/*
 * Turns fetched rows of the two metadata tables into DdlTable and DdlColumn values, and builds the
 * query that selects one table's columns. Both readers check the row's column count first, then
 * copy the text values through a list that pairs a position, name and width with a target member.
 * They stop at the first value that is too long. A returned message is a refusal and std::nullopt
 * is success; a refused row can leave its target partly filled, so the target counts only after
 * success.
 */
#include "ddlgen/ddl_metadata.h"

#include <climits>

#include "framework/text/whole_number.h"

namespace qex {
namespace {

// One text value to copy: its zero-based position in the row, the name a refusal quotes, and the
// greatest length accepted.
struct TextField {
  std::size_t position;
  const char* name;
  std::size_t width;
};

std::optional<MessageLine> TooFewColumns(const char* metadataTable, std::size_t needed, std::size_t found) {
  return Message(msg::QEXS0244, std::string("Table: ") + metadataTable + ", columns needed: " +
                                    std::to_string(needed) + ", columns found: " + std::to_string(found) + "***");
}

// The refusal of a value longer than its field; 'owner' names the row.
std::optional<MessageLine> CheckWidth(const std::string& value, const TextField& field, const std::string& owner) {
  // A value of exactly the field's width passes: a name of 255 characters is taken, one of 256 is
  // refused.
  if (value.size() <= field.width) return std::nullopt;
  return Message(msg::QEXS0242, owner + ", field: " + field.name + ", " + std::to_string(value.size()) +
                                    " characters, at most " + std::to_string(field.width) + "***");
}

}  // namespace

std::optional<MessageLine> ReadDdlTable(const ColumnSet& row, DdlTable& table) {
  // This must come before any indexing, since the owner text and the loop read positions 1 to 7.
  // Columns beyond the eighth are ignored.
  if (row.size() < kDdlTableColumnsRead) return TooFewColumns("dw_ddl_gen_table", kDdlTableColumnsRead, row.size());
  const std::pair<TextField, std::string DdlTable::*> fields[] = {
      {{1, "table_name", kDdlNameWidth}, &DdlTable::table_name},
      {{2, "view_name", kDdlNameWidth}, &DdlTable::view_name},
      {{3, "view_level", kDdlNameWidth}, &DdlTable::view_level},
      {{4, "table_storage", kDdlNameWidth}, &DdlTable::table_storage},
      {{5, "index_storage", kDdlNameWidth}, &DdlTable::index_storage},
      {{6, "table_ddl_file", kDdlPathWidth}, &DdlTable::table_ddl_file},
      {{7, "view_ddl_file", kDdlPathWidth}, &DdlTable::view_ddl_file},
  };
  const std::string owner = "Table: " + row[1].value + " in dw_ddl_gen_table";
  for (const auto& [field, member] : fields) {
    const std::string& value = row[field.position].value;
    if (auto refusal = CheckWidth(value, field, owner)) return refusal;
    table.*member = value;
  }
  return std::nullopt;
}

std::optional<MessageLine> ReadDdlColumn(const ColumnSet& row, const std::string& tableName, DdlColumn& column) {
  if (row.size() < kDdlColumnsColumnsRead) {
    return TooFewColumns("dw_ddl_gen_columns", kDdlColumnsColumnsRead, row.size());
  }
  // Positions 4 and 5 are missing here because they hold numbers, which are converted after the
  // loop.
  const std::pair<TextField, std::string DdlColumn::*> fields[] = {
      {{0, "table_name", kDdlNameWidth}, &DdlColumn::tableName},
      {{1, "column_name", kDdlNameWidth}, &DdlColumn::column_name},
      {{2, "view_column_name", kDdlNameWidth}, &DdlColumn::view_column_name},
      {{3, "data_type", kDdlDataTypeWidth}, &DdlColumn::data_type},
      {{6, "nullable", kDdlNullableWidth}, &DdlColumn::nullable},
  };
  const std::string owner = "Table: " + tableName + ", column: " + row[1].value + " in dw_ddl_gen_columns";
  for (const auto& [field, member] : fields) {
    const std::string& value = row[field.position].value;
    if (auto refusal = CheckWidth(value, field, owner)) return refusal;
    column.*member = value;
  }
  column.columnNumber = LeadingInteger(row[4].value);
  // A key position that does not fit would silently change the key.
  const int keyPosition = LeadingInteger(row[5].value);
  // The test is made on the int, before the cast: 127 fits, but 128 would become -128, and the
  // script writer takes only positions above 0 as key columns.
  if (keyPosition < INT8_MIN || keyPosition > INT8_MAX) {
    return Message(msg::QEXS0243, owner + ", key_position: " + row[5].value + "***");
  }
  column.key_position = static_cast<std::int8_t>(keyPosition);
  return std::nullopt;
}

std::string ColumnsQuery(const std::string& qualifiedColumnsTable) {
  // The order matters: the script writers list columns in the order of their list, so rows kept as
  // fetched come out by column number.
  return "select * from " + qualifiedColumnsTable + " where table_name = ? order by col_number_in_table ";
}

// For message text only: with the name appended, the result is no longer a statement that can run.
std::string QuotedColumnsQuery(const std::string& query, const std::string& tableName) {
  return query + "(table_name: " + tableName + ")";
}

}  // namespace qex
