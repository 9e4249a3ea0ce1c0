/*
 * Reads a table's primary key and unique indexes through the ODBC catalog functions SQLPrimaryKeys
 * and SQLStatistics. All rows of both results must describe one and the same table; a row of
 * another table, or a failed call, ends the reading early. 'known' is set only at the very end, so
 * a caller must test it before using the lists, which may be partly filled.
 */
#include "mover/table/table_keys.h"

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <map>

#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/odbc_handle.h"
#include "framework/text/whole_number.h"

namespace qex {
namespace {

// One catalog text column of the current row; NULL reads as empty.
bool ReadText(void* statement, SQLUSMALLINT column, std::string& text) {
  text.clear();
  std::array<char, 512> buffer{};
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), buffer.size(), &indicator);
    // Nothing is left after the pieces already read, so the text is complete.
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return false;
    if (indicator == SQL_NULL_DATA) return true;
    // Success with info means the buffer was too small and more follows. A text of 1000
    // single-byte characters arrives as 511 and then 489, since each piece ends in a zero byte.
    const bool whole = rc == SQL_SUCCESS;
    text += buffer.data();
    if (whole) return true;
  }
}

SQLCHAR* NameOrNull(std::string& name) {
  // A null pointer leaves the name out of the search, whereas an empty string would ask for tables
  // that have no catalog or schema.
  return name.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(name.data());
}

// The table a catalog row describes, to tell rows of other tables apart.
bool ReadOwner(void* statement, std::string& owner) {
  std::string catalog, schema, table;
  if (!ReadText(statement, 1, catalog) || !ReadText(statement, 2, schema) || !ReadText(statement, 3, table)) {
    return false;
  }
  // The separator keeps "a" + "bc" apart from "ab" + "c", and makes the owner non-empty even when
  // all three names are.
  owner = catalog + '\x1f' + schema + '\x1f' + table;
  return true;
}

}  // namespace

TableKeys ReadTableKeys(DBConnection& connection, const std::string& catalog, const std::string& schema,
                        const std::string& table) {
  TableKeys keys;
  std::string catalogName = catalog, schemaName = schema, tableName = table;
  std::string owner;
  const auto sameTable = [&owner](void* statement) {
    std::string rowOwner;
    if (!ReadOwner(statement, rowOwner)) return false;
    // The first row fixes the owner for both queries. If the name matches tables in two schemas,
    // the second one's row ends the reading with the keys unknown.
    if (owner.empty()) owner = rowOwner;
    return rowOwner == owner;
  };

  {
    OdbcHandle primary;
    if (!SQL_SUCCEEDED(connection.AllocateStatement(primary))) return keys;
    // A catalog call and its fetches may wait on the server.
    WatchedCall calls(connection.watchdog(), primary.get());
    if (!SQL_SUCCEEDED(SQLPrimaryKeys(primary.get(), NameOrNull(catalogName), SQL_NTS, NameOrNull(schemaName),
                                      SQL_NTS, NameOrNull(tableName), SQL_NTS))) {
      return keys;
    }
    std::map<long long, std::string> byPosition;  // KEY_SEQ gives the column order
    // The loop ends normally only at SQL_NO_DATA; a fetch error enters the body and returns there.
    for (SQLRETURN rc = SQLFetch(primary.get()); rc != SQL_NO_DATA; rc = SQLFetch(primary.get())) {
      std::string column, sequence;
      if (!SQL_SUCCEEDED(rc) || !sameTable(primary.get()) || !ReadText(primary.get(), 4, column) ||
          !ReadText(primary.get(), 5, sequence)) {
        return keys;
      }
      byPosition[LeadingNumber(sequence)] = column;
    }
    for (const auto& entry : byPosition) keys.primaryKey.push_back(entry.second);
  }

  OdbcHandle statistics;
  if (!SQL_SUCCEEDED(connection.AllocateStatement(statistics))) return keys;
  WatchedCall calls(connection.watchdog(), statistics.get());
  if (!SQL_SUCCEEDED(SQLStatistics(statistics.get(), NameOrNull(catalogName), SQL_NTS, NameOrNull(schemaName),
                                   SQL_NTS, NameOrNull(tableName), SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK))) {
    return keys;
  }
  std::map<std::string, std::vector<std::string>> indexes;
  for (SQLRETURN rc = SQLFetch(statistics.get()); rc != SQL_NO_DATA; rc = SQLFetch(statistics.get())) {
    // Columns in ascending order: some drivers read them no other way.
    std::string nonUnique, indexName, type, column;
    if (!SQL_SUCCEEDED(rc) || !sameTable(statistics.get()) || !ReadText(statistics.get(), 4, nonUnique) ||
        !ReadText(statistics.get(), 6, indexName) || !ReadText(statistics.get(), 7, type) ||
        !ReadText(statistics.get(), 9, column)) {
      return keys;
    }
    // A statistics row describes the table itself and no index.
    if (LeadingNumber(type) == SQL_TABLE_STAT) continue;
    if (LeadingNumber(nonUnique) != 0) continue;
    // Rows are gathered by index name, so an index over two columns becomes one list of two. A
    // NULL column name stays in as an empty string, so the index is not mistaken for one over
    // fewer columns.
    indexes[indexName].push_back(column);
  }
  for (auto& entry : indexes) keys.uniqueIndexes.push_back(std::move(entry.second));
  keys.known = true;
  return keys;
}

}  // namespace qex
