// The mover on MariaDB (and MySQL) through MariaDB Connector/ODBC.
//  - Grouped loads: multi-row INSERT and INSERT ... ON DUPLICATE KEY UPDATE,
//    where the mover's reader of information_schema proves them exact (an
//    InnoDB table, a strict session: mover/mariadb/mariadb_definition.cpp). The
//    server optimises a prepared statement anew at every execution: no
//    execution's outcome depends on the ones before it.
//  - Sizes: the driver describes each column by its own limit, declared
//    (varchar(n), char(n), binary(n)) or its type's (TINYTEXT 255, TEXT
//    65,535, MEDIUMTEXT 16,777,215, LONGTEXT and JSON 4G, and the BLOB
//    types alike). A long type's limit is in bytes of the column's
//    character set, which the driver states as characters: the toolkit
//    cannot judge it, so the long types take values of any length (the
//    default) and the server refuses one that does not fit (strict mode).
//  - Unloads: the driver stores a result whole on the client; the rows come
//    one by one through libmariadb instead (mover/mariadb/streamed_unload.h).
//  - A lost connection may come as HY000 with the client's error 2006
//    (server gone away), 2013 (lost during the query) or 2055, or as the
//    server's 1053 (shutdown in progress) or 1927 (connection killed).
//  - A trigger of the table that refuses a row signals it: SQLSTATE 45000
//    (or the state it names) with the server's error 1644, the record's own
//    fault, as a constraint's.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/odbc/catalog_query.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/quoted_name.h"
#include "mover/mariadb/mariadb_catalog.h"
#include "mover/table/table_definition.h"
#include "mover/target/target_database.h"
#include "mover/mariadb/mariadb_grouped_writers.h"
#include "mover/mariadb/streamed_unload.h"

namespace qex {
namespace {

class MariaDb final : public TargetDatabase {
 public:
  GroupedWriters GroupedWritersFor(const WriterRequest& request) const override { return MariaDbGroupedWriters(request); }
  bool PlanStatementsAlike(DBConnection&) const override { return true; }
  std::unique_ptr<BulkUnload> BulkUnloadPath(Streaming) const override { return std::make_unique<StreamedUnload>(); }

  // Outside strict mode the server cuts a value too long for its column and
  // the driver answers plain success: the load's session is made strict,
  // whatever else its sql_mode says. A server that refuses the setting
  // leaves the session as it was.
  void RefuseValuesThatDoNotFit(DBConnection& connection) const override {
    if (!connection.ExecuteDirect("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'STRICT_ALL_TABLES')")) {
      ClearDiagnostics(connection.diagnostics);
    }
  }

  TableDefinition ReadDefinition(DBConnection& connection, const DBStatement& named) const override {
    return ReadMariaDbDefinition(connection, named);
  }

  // A MariaDB database is the ODBC catalog: the driver finds no table by a
  // schema name, which the load's naming may give it.
  TableKeys DeclaredKeys(DBConnection& connection, const DBStatement& named) const override {
    const MariaDbTable table = FindMariaDbTable(connection, named);
    if (!table.found) return TableKeys();
    return ReadTableKeys(connection, table.schema, "", table.name);
  }

  // The server's 1265 (SQLSTATE 01000, "Data truncated for column") refuses
  // a value that its column's type cannot take, as 22007 or 22003 do.
  bool RefusedValues(const DiagnosticRecord& first) const override {
    return first.nativeError == 1265 || first.nativeError == 1644 || first.sqlState == "45000" ||
           TargetDatabase::RefusedValues(first);
  }

  // The server folds the letters of every alphabet in a column name, the
  // match only ASCII ones: a name beyond ASCII that meets no column is
  // tried on the server against each such column, as a derived table's.
  // Names cannot be bound as parameters: they go into the text quoted.
  std::vector<std::string> ResolvedColumnNames(DBConnection& connection, const ColumnSet& names,
                                               const ColumnSet& table) const override {
    std::vector<std::string> resolved = TargetDatabase::ResolvedColumnNames(connection, names, table);
    const auto beyondAscii = [](const std::string& name) {
      return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    const auto met = [&table](const std::string& name) {
      return std::any_of(table.begin(), table.end(),
                         [&name](const ColumnDescriptor& column) { return EqualsNoCase(column.columnName, name); });
    };
    for (std::string& name : resolved) {
      if (!beyondAscii(name) || met(name)) continue;
      for (const ColumnDescriptor& column : table) {
        std::vector<TextRow> rows;
        if (beyondAscii(column.columnName) &&
            QueryTexts(connection,
                       "SELECT " + QuotedName(name, "`") + " FROM (SELECT 1 AS " + QuotedName(column.columnName, "`") +
                           ") AS q",
                       {}, rows)) {
          name = column.columnName;
          break;
        }
      }
    }
    return resolved;
  }

  bool LostConnection(const DiagnosticRecord& first) const override {
    switch (first.nativeError) {
      case 1053:
      case 1927:
      case 2006:
      case 2013:
      case 2055:
        return true;
      default:
        return TargetDatabase::LostConnection(first);
    }
  }
};

}  // namespace

// For the picker, TargetDatabaseOf (mover/target/target_database_of.cpp).
const TargetDatabase& MariaDbTarget() {
  static const MariaDb mariaDb;
  return mariaDb;
}

}  // namespace qex
