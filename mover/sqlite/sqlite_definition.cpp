// The output table's definition on SQLite, from sqlite_master (the text of
// its CREATE TABLE and its triggers) and the catalog pragmas.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/odbc/catalog_query.h"
#include "framework/text/compare_no_case.h"
#include "mover/sqlite/create_table_text.h"
#include "mover/table/table_definition.h"

namespace qex {
namespace {

// A schema name goes into the statement's text: only a plain one is taken.
bool PlainName(const std::string& name) {
  // The name is later set between double quotes in a statement's text, where a quote inside it
  // would end the identifier. A schema such as my-db is therefore refused, and the whole
  // definition stays unknown.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The result tells only whether the count could be read; the answer is in 'zero', which a failure
// leaves as it was.
bool CountIsZero(DBConnection& connection, const std::string& text, const std::vector<std::string>& parameters,
                 bool& zero) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection, text, parameters, rows) || rows.size() != 1) return false;
  zero = rows[0][0] == "0";
  return true;
}

// The schemas an unqualified name is looked up in, in SQLite's order:
// temp, main, then the attached databases.
bool SearchOrder(DBConnection& connection, std::vector<std::string>& schemas) {
  std::vector<TextRow> rows;
  // The comparison name = 'temp' yields 1 or 0, so descending order puts temp first, and seq then
  // keeps main ahead of the attached databases.
  if (!QueryTexts(connection, "SELECT name FROM pragma_database_list ORDER BY name = 'temp' DESC, seq", {}, rows)) {
    return false;
  }
  for (const TextRow& row : rows) schemas.push_back(row[0]);
  return true;
}

bool IsKey(const DBStatement& named, const std::string& name) {
  return std::any_of(named.columns.begin(), named.columns.end(), [&name](const ColumnDescriptor& column) {
    return column.keyFlag == 1 && EqualsNoCase(column.columnName, name);
  });
}

// The pointer leads into text.columns, so it holds only while 'text' lives unchanged.
const CreateTableText::Column* ColumnNamed(const CreateTableText& text, const std::string& name) {
  for (const CreateTableText::Column& column : text.columns) {
    if (EqualsNoCase(column.name, name)) return &column;
  }
  return nullptr;
}

// A CHECK reads a key column, or no column at all (SQLite checks those
// only on the changes of the columns they read).
bool ChecksKeys(const CreateTableText& text, const DBStatement& named) {
  // The names include syntax words and functions, which count only where they match a column. With
  // key id and column code, CHECK (length(code) > 0) gives length and code: a column but no key,
  // so false. CHECK (1 = 1) gives no names at all, so true.
  return std::any_of(text.checks.begin(), text.checks.end(), [&](const std::vector<std::string>& names) {
    const bool readsKey =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return IsKey(named, n); });
    const bool readsColumn =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return ColumnNamed(text, n) != nullptr; });
    return readsKey || !readsColumn;
  });
}

// Every unique index whole, over columns, in the collation of each column.
bool PlainUniqueness(DBConnection& connection, const std::string& schema, const std::string& table,
                     const CreateTableText& text, bool& plain) {
  std::vector<TextRow> indexes;
  if (!QueryTexts(connection, "SELECT name, \"unique\", partial FROM pragma_index_list(?, ?)", {table, schema},
                  indexes)) {
    return false;
  }
  // Starts true and is only ever lowered, so a table without unique indexes counts as plain. A
  // return of false means a failed query, not an index that is not plain.
  plain = true;
  for (const TextRow& index : indexes) {
    if (index[1] != "1") continue;
    if (index[2] != "0") plain = false;
    std::vector<TextRow> keys;
    if (!QueryTexts(connection, "SELECT cid, name, coll FROM pragma_index_xinfo(?, ?) WHERE key = 1",
                    {index[0], schema}, keys)) {
      return false;
    }
    for (const TextRow& key : keys) {
      const CreateTableText::Column* column = ColumnNamed(text, key[1]);
      // A negative cid marks the rowid or an expression instead of a column. The collations must
      // agree too: a BINARY index over a column declared COLLATE NOCASE tells apart values that
      // the column's own comparison holds equal.
      if (key[0].empty() || key[0][0] == '-' || column == nullptr || !EqualsNoCase(column->collation, key[2])) {
        plain = false;
      }
    }
  }
  return true;
}

// Returns false as soon as something cannot be read, with the fields set so far left in
// 'definition'.
bool Read(DBConnection& connection, const DBStatement& named, TableDefinition& definition) {
  const std::string& table = named.tableName;
  std::vector<std::string> schemas;
  if (named.databaseKind == TableNaming::kTableAlone) {
    if (!SearchOrder(connection, schemas)) return false;
  } else if (named.databaseKind == TableNaming::kSchemaTable) {
    schemas.push_back(named.schemaName);
  } else {
    return false;  // SQLite has no catalog.schema.table
  }
  std::string schema;
  std::vector<TextRow> found;
  for (const std::string& candidate : schemas) {
    if (!PlainName(candidate)) return false;
    if (!QueryTexts(connection,
                    "SELECT type, sql FROM \"" + candidate + "\".sqlite_master WHERE name = ? COLLATE NOCASE", {table},
                    found)) {
      return false;
    }
    // The first schema holding the name hides the later ones, as in SQLite's own lookup: with t in
    // both temp and main, temp's is described.
    if (!found.empty()) {
      schema = candidate;
      break;
    }
  }
  // No row means that no searched schema has the name; two can come from a trigger named like its
  // table.
  if (found.size() != 1) return false;
  const CreateTableText text = ReadCreateTableText(found[0][1]);
  // The text of a view or a virtual table does not begin as a plain CREATE TABLE, so either ends
  // here as unknown.
  if (!text.read) return false;
  const std::string master = "\"" + schema + "\".sqlite_master";
  definition.ordinaryTable = found[0][0] == "table";
  definition.conflictClauses = text.conflictClauses;
  definition.deferrable = text.deferrable;
  definition.keyChecks = ChecksKeys(text, named);

  std::vector<TextRow> rows;
  if (!QueryTexts(connection, "PRAGMA \"" + schema + "\".journal_mode", {}, rows) || rows.size() != 1) return false;
  definition.journalled = !EqualsNoCase(rows[0][0], "off");
  // Triggers of its own schema, and temporary ones, which may be on any table.
  bool none = false, noTemporary = false;
  // The temporary triggers are matched by table name alone, so one on a table of the same name in
  // another schema counts too.
  if (!CountIsZero(connection,
                   "SELECT count(*) FROM " + master + " WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE",
                   {table}, none) ||
      !CountIsZero(connection,
                   "SELECT count(*) FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE",
                   {table}, noTemporary)) {
    return false;
  }
  definition.triggers = !none || !noTemporary;
  // Its foreign keys, and the tables whose foreign keys name it.
  if (!QueryTexts(connection, "SELECT \"table\" FROM pragma_foreign_key_list(?, ?)", {table, schema}, rows))
    return false;
  definition.selfReference =
      std::any_of(rows.begin(), rows.end(), [&table](const TextRow& row) { return EqualsNoCase(row[0], table); });
  if (!QueryTexts(connection,
                  "SELECT m.sql FROM " + master +
                      " AS m, pragma_foreign_key_list(m.name, ?) AS f "
                      "WHERE m.type = 'table' AND f.\"table\" = ? COLLATE NOCASE",
                  {schema, table}, rows)) {
    return false;
  }
  for (const TextRow& row : rows) {
    const CreateTableText child = ReadCreateTableText(row[0]);
    // A referring table whose text cannot be read is taken as deferrable, the cautious answer.
    if (!child.read || child.deferrable) definition.deferrable = true;
  }
  // Deferred for the whole connection.
  if (!QueryTexts(connection, "PRAGMA defer_foreign_keys", {}, rows) || rows.size() != 1) return false;
  // Only ever raises the flag, so what the table texts showed is kept.
  if (rows[0][0] != "0") definition.deferrable = true;
  bool noGenerated = false;
  if (!CountIsZero(connection, "SELECT count(*) FROM pragma_table_xinfo(?, ?) WHERE hidden <> 0", {table, schema},
                   noGenerated)) {
    return false;
  }
  definition.generatedColumns = !noGenerated;
  return PlainUniqueness(connection, schema, table, text, definition.plainUniqueness);
}

}  // namespace

// The other fields count only when 'known' is true: a failure at the journal mode, for example,
// leaves ordinaryTable set but triggers never looked up.
TableDefinition ReadSqliteDefinition(DBConnection& connection, const DBStatement& named) {
  TableDefinition definition;
  definition.known = Read(connection, named, definition);
  return definition;
}

}  // namespace qex
