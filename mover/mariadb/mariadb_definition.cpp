// The output table's definition on MariaDB (and MySQL), from
// information_schema. What makes a group's result differ there from one
// statement per commit:
//  - an engine without transactions (MyISAM, Aria, MEMORY ...) keeps the
//    rows of a group that is rolled back, and a multi-row insert into it
//    adjusts a bad value of a later row where that row's own insert is
//    refused: only InnoDB tables are grouped;
//  - a session that is not strict stores a value cut or adjusted where the
//    single-row insert of NULL into a NOT NULL column is refused (and the
//    load's own values must never be cut): the session must be strict, with
//    its unique checks on;
//  - an AUTO_INCREMENT column draws numbers that a rollback does not give
//    back, so a replayed group's rows would get other numbers;
//  - triggers, partitions and system versioning (one history row per
//    transaction, not per record).
// Triggers are shown only to a user with the TRIGGER privilege: without it
// (held for all, the database or the table) nothing is proven. InnoDB checks
// every foreign key row by row, even within one statement, and never at the
// commit: nothing is deferrable there.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/odbc/catalog_query.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/quoted_name.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/whole_number.h"
#include "mover/mariadb/mariadb_catalog.h"
#include "mover/table/table_definition.h"

namespace qex {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Count(DBConnection& connection, const std::string& text, const std::vector<std::string>& parameters,
           long long& count) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection, text, parameters, rows) || rows.size() != 1 || rows[0].size() != 1) return false;
  count = LeadingNumber(rows[0][0]);
  return true;
}

// The current user as information_schema's GRANTEE spells it: 'user'@'host'.
const char* const kGrantee =
    "CONCAT('''', LEFT(CURRENT_USER(), CHAR_LENGTH(CURRENT_USER()) - CHAR_LENGTH(SUBSTRING_INDEX(CURRENT_USER(), '@', "
    "-1)) - 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')";

bool SeesTriggers(DBConnection& connection, const MariaDbTable& table, bool& sees) {
  const std::string grantee = kGrantee;
  long long grants = 0;
  if (!Count(connection,
             "SELECT count(*) FROM (SELECT 1 AS g FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = " + grantee +
                 " AND PRIVILEGE_TYPE = 'TRIGGER' UNION ALL SELECT 1 FROM information_schema.SCHEMA_PRIVILEGES WHERE "
                 "GRANTEE = " +
                 grantee +
                 " AND PRIVILEGE_TYPE = 'TRIGGER' AND TABLE_SCHEMA = ? UNION ALL SELECT 1 FROM "
                 "information_schema.TABLE_PRIVILEGES WHERE GRANTEE = " +
                 grantee + " AND PRIVILEGE_TYPE = 'TRIGGER' AND TABLE_SCHEMA = ? AND TABLE_NAME = ?) AS p",
             {table.schema, table.schema, table.name}, grants)) {
    return false;
  }
  sees = grants > 0;
  return true;
}

// A CHECK whose text names a key column (as `name`, a backtick in it
// doubled), or no column at all.
bool ChecksKeys(const std::vector<TextRow>& clauses, const DBStatement& named) {
  for (const TextRow& row : clauses) {
    const std::string clause = Lower(row[0]);
    if (!Contains(clause, "`")) return true;
    for (const ColumnDescriptor& column : named.columns) {
      if (column.keyFlag == 1 && Contains(clause, QuotedName(Lower(column.columnName), "`"))) return true;
    }
  }
  return false;
}

bool Read(DBConnection& connection, const DBStatement& named, TableDefinition& definition) {
  const MariaDbTable table = FindMariaDbTable(connection, named);
  if (!table.found) return false;
  const std::vector<std::string> names = {table.schema, table.name};
  std::vector<TextRow> rows;
  if (!QueryTexts(connection,
                  "SELECT TABLE_TYPE, ENGINE, CREATE_OPTIONS FROM information_schema.TABLES "
                  "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                  names, rows) ||
      rows.size() != 1) {
    return false;
  }
  definition.ordinaryTable = rows[0][0] == "BASE TABLE" && !Contains(Lower(rows[0][2]), "partitioned");
  definition.journalled = EqualsNoCase(rows[0][1], "InnoDB");
  definition.conflictClauses = false;
  definition.deferrable = false;

  // The session as the load set it: strict, unique checks on.
  if (!QueryTexts(connection, "SELECT @@SESSION.sql_mode, @@SESSION.unique_checks", {}, rows) || rows.size() != 1) {
    return false;
  }
  const std::string mode = rows[0][0];
  if ((!Contains(mode, "STRICT_TRANS_TABLES") && !Contains(mode, "STRICT_ALL_TABLES")) || rows[0][1] != "1") {
    return false;
  }

  bool seesTriggers = false;
  long long triggers = 0;
  if (!SeesTriggers(connection, table, seesTriggers) || !seesTriggers ||
      !Count(
          connection,
          "SELECT count(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = ? AND EVENT_OBJECT_TABLE = ?",
          names, triggers)) {
    return false;
  }
  definition.triggers = triggers > 0;

  long long toItself = 0;
  if (!Count(connection,
             "SELECT count(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = ? AND "
             "TABLE_NAME = ? AND UNIQUE_CONSTRAINT_SCHEMA = ? AND REFERENCED_TABLE_NAME = ?",
             {table.schema, table.name, table.schema, table.name}, toItself)) {
    return false;
  }
  definition.selfReference = toItself > 0;

  if (!QueryTexts(connection,
                  "SELECT CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = ? AND "
                  "TABLE_NAME = ?",
                  names, rows)) {
    return false;
  }
  definition.keyChecks = ChecksKeys(rows, named);

  if (!QueryTexts(
          connection,
          "SELECT IS_GENERATED, EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?", names,
          rows) ||
      rows.empty()) {
    return false;
  }
  for (const TextRow& row : rows) {
    const std::string extra = Lower(row[1]);
    if (row[0] != "NEVER" || Contains(extra, "generated") || Contains(extra, "virtual") ||
        Contains(extra, "persistent") || Contains(extra, "stored")) {
      definition.generatedColumns = true;
    }
    if (Contains(extra, "auto_increment")) definition.counterColumns = true;
  }

  // Unique indexes over whole columns, B-trees: a key compares as its
  // columns compare (MariaDB's indexes take their columns' collations).
  if (!QueryTexts(
          connection,
          "SELECT COALESCE(SUB_PART, ''), INDEX_TYPE, COALESCE(COLUMN_NAME, '') FROM information_schema.STATISTICS "
          "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND NON_UNIQUE = 0",
          names, rows)) {
    return false;
  }
  definition.plainUniqueness = std::all_of(rows.begin(), rows.end(), [](const TextRow& row) {
    return row[0].empty() && row[1] == "BTREE" && !row[2].empty();
  });
  return true;
}

}  // namespace

MariaDbTable FindMariaDbTable(DBConnection& connection, const DBStatement& named) {
  MariaDbTable table;
  std::vector<TextRow> rows;
  const std::string select = "SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE ";
  bool read = false;
  if (named.databaseKind == TableNaming::kTableAlone) {
    read = QueryTexts(connection, select + "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?", {named.tableName}, rows);
  } else if (named.databaseKind == TableNaming::kSchemaTable) {
    read = QueryTexts(connection, select + "TABLE_SCHEMA = ? AND TABLE_NAME = ?", {named.schemaName, named.tableName},
                      rows);
  }
  if (!read || rows.size() != 1) return table;
  table.found = true;
  table.schema = rows[0][0];
  table.name = rows[0][1];
  return table;
}

TableKeys MariaDbTableKeys(DBConnection& connection, const MariaDbTable& table) {
  TableKeys keys;
  std::vector<TextRow> rows;
  if (!table.found ||
      !QueryTexts(connection,
                  "SELECT INDEX_NAME, COALESCE(COLUMN_NAME, ''), COALESCE(SUB_PART, ''), INDEX_TYPE FROM "
                  "information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND NON_UNIQUE = 0 "
                  "ORDER BY INDEX_NAME, SEQ_IN_INDEX",
                  {table.schema, table.name}, rows)) {
    return keys;
  }
  std::string index;
  for (const TextRow& row : rows) {
    if (row[1].empty() || !row[2].empty() || row[3] != "BTREE") return TableKeys();
    if (row[0] == "PRIMARY") {
      keys.primaryKey.push_back(row[1]);
      continue;
    }
    if (keys.uniqueIndexes.empty() || row[0] != index) keys.uniqueIndexes.emplace_back();
    index = row[0];
    keys.uniqueIndexes.back().push_back(row[1]);
  }
  keys.known = true;
  return keys;
}

std::vector<MariaDbColumn> MariaDbColumns(DBConnection& connection, const MariaDbTable& table) {
  std::vector<MariaDbColumn> columns;
  std::vector<TextRow> rows;
  if (!table.found || !QueryTexts(connection,
                                  "SELECT COLUMN_NAME, DATA_TYPE, COALESCE(COLLATION_NAME, ''), "
                                  "COALESCE(CHARACTER_MAXIMUM_LENGTH, -1) FROM "
                                  "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
                                  "ORDER BY ORDINAL_POSITION",
                                  {table.schema, table.name}, rows)) {
    return columns;
  }
  for (const TextRow& row : rows) columns.push_back({row[0], Lower(row[1]), Lower(row[2]), LeadingNumber(row[3])});
  return columns;
}

std::size_t MariaDbStatementValueBytes(DBConnection& connection) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection, "SELECT @@max_allowed_packet", {}, rows) || rows.size() != 1) {
    ClearDiagnostics(connection.diagnostics);
    return 0;
  }
  const unsigned long long packet = std::strtoull(rows[0][0].c_str(), nullptr, 10);
  constexpr unsigned long long kStatementRoom = 64 * 1024;
  if (packet / 2 <= kStatementRoom) return 0;
  return static_cast<std::size_t>(packet / 2 - kStatementRoom);
}

TableDefinition ReadMariaDbDefinition(DBConnection& connection, const DBStatement& named) {
  TableDefinition definition;
  definition.known = Read(connection, named, definition);
  return definition;
}

}  // namespace qex
