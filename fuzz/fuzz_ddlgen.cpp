// The DDL script layout over any metadata values: NUL bytes split the input
// into the schema, the five table values, then five values per column
// (column name, view column name, data type, key position, nullable); a key
// position is its first character less '0', cut to 8 bits as the reader does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ddlgen/ddl_dialect.h"
#include "ddlgen/ddl_dialect_of.h"
#include "ddlgen/ddl_metadata.h"
#include "ddlgen/ddl_scripts.h"

namespace {

std::vector<std::string> SplitAtNul(const std::string& input) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\0', start);
    fields.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

bool EndsWithLineFeed(const std::string& line) { return !line.empty() && line.back() == '\n'; }

// The detail filter of a view ends with a blank after its line feeds.
const std::string kDetailFilter = "    where level_col = 'detail' \n \n ";

// Every line but the last ends in a line feed; the last is the fixed end.
void CheckShape(const std::vector<std::string>& lines, std::size_t expectedCount, const std::string& end) {
  if (lines.size() != expectedCount || lines.back() != end) __builtin_trap();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!EndsWithLineFeed(lines[i]) && lines[i] != kDetailFilter) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = SplitAtNul(std::string(reinterpret_cast<const char*>(data), size));
  auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
  const std::string schema = field(0);
  qex::DdlTable table;
  table.table_name = field(1);
  table.view_name = field(2);
  table.view_level = field(3);
  table.table_storage = field(4);
  table.index_storage = field(5);
  qex::DdlColumnList columns;
  std::size_t keys = 0;
  for (std::size_t i = 6; i < fields.size() && columns.size() < qex::kMaxDdlColumns; i += 5) {
    qex::DdlColumn column;
    column.column_name = field(i);
    column.view_column_name = field(i + 1);
    column.data_type = field(i + 2);
    const std::string key = field(i + 3);
    const int keyValue = key.empty() ? 0 : static_cast<unsigned char>(key[0]) - '0';
    column.key_position = static_cast<std::int8_t>(keyValue);
    column.nullable = field(i + 4);
    keys += column.key_position > 0 ? 1 : 0;
    columns.push_back(column);
  }
  if (columns.empty()) return 0;  // a table without columns never reaches the writer

  const std::size_t n = columns.size();
  std::vector<qex::DdlDialect> dialects = {qex::kFilegroupDialect, qex::kTablespaceDialect};
  for (const char* word : {"PostgreSQL", "MariaDB", "SQLite"}) dialects.push_back(*qex::DdlDialectOf(word, dialects[0]));
  const auto storageLines = [](const char* prefix, const std::string& storage) {
    return prefix != nullptr && !storage.empty() ? std::size_t{1} : std::size_t{0};
  };
  for (const qex::DdlDialect& dialect : dialects) {
    const std::vector<std::string> lines = qex::TableScriptLines(schema, table, columns, dialect);
    // The key constraint (its line, the key lines, the closing line and the
    // index storage) only with a key column; storage lines only for a name.
    const std::size_t constraint =
        keys == 0 ? 0 : 1 + keys + 1 + storageLines(dialect.indexStoragePrefix, table.index_storage);
    const std::size_t viewDrop = dialect.dropsViewFirst && !table.view_name.empty() ? 1 : 0;
    CheckShape(lines, viewDrop + 2 + n + constraint + 1 + storageLines(dialect.tableStoragePrefix, table.table_storage) + 1,
               dialect.tableScriptEnd);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& line = lines[viewDrop + 2 + i];
      const std::string& name = columns[i].column_name;
      if (line.compare(7, name.size(), name) != 0) __builtin_trap();
      // Names shorter than 31 characters are filled so that the type starts at a fixed column.
      const std::size_t typeAt = 7 + (name.size() < 31 ? 31 : name.size()) + 10;
      const std::string type = qex::DatabaseTypeName(columns[i].data_type, dialect);
      if (line.compare(typeAt, type.size(), type) != 0) __builtin_trap();
    }
    const bool detail = !table.view_level.empty() && table.view_level[0] == 'd';
    const std::vector<std::string> view = qex::ViewScriptLines(schema, table, columns, dialect);
    CheckShape(view, 2 + n + 2 + n + 1 + (detail ? 1 : 0) + 1, dialect.viewScriptEnd);
  }
  return 0;
}
