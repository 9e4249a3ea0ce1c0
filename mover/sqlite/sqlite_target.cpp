// The mover on SQLite through the SQLite3 ODBC driver: typeless columns
// hold values of any length whatever their declared size: SQLite enforces
// no length, and a declared "(n)" is the only limit there is. The driver
// gives every failure the state HY000 and SQLite's primary result code as
// the native error: 19 is a constraint, 20 a value of the wrong type for
// the column (an INTEGER PRIMARY KEY), 18 a value too big.
#include "framework/odbc/db_statement.h"
#include "framework/odbc/diagnostic_slots.h"
#include "mover/table/table_definition.h"
#include "mover/target/target_catalog.h"
#include "mover/target/target_database.h"
#include "mover/sqlite/sqlite_grouped_writers.h"
#include "mover/sqlite/sqlite_unload.h"

namespace qex {
namespace {

class Sqlite final : public TargetDatabase {
 public:
  GroupedWriters GroupedWritersFor(const WriterRequest& request) const override { return SqliteGroupedWriters(request); }
  // The table read through libsqlite3 itself, where proven alike. Its read
  // lock would hold off a message row written to the same file while the
  // rows come: not beside such writers.
  std::unique_ptr<BulkUnload> BulkUnloadPath(Streaming streaming) const override {
    if (streaming == Streaming::kBesideWriters) return nullptr;
    return std::make_unique<SqliteUnload>();
  }
  // The driver prepares every statement anew at each execution.
  bool PlanStatementsAlike(DBConnection&) const override { return true; }

  TableDefinition ReadDefinition(DBConnection& connection, const DBStatement& named) const override {
    return ReadSqliteDefinition(connection, named);
  }

  std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) const override {
    const bool schema = named.databaseKind == TableNaming::kSchemaTable && !named.schemaName.empty();
    const std::vector<std::string> declared = CatalogColumnTexts(
        connection,
        schema ? "SELECT CASE WHEN instr(type, '(') = 0 THEN 'nominal' ELSE 'declared' END "
                 "FROM pragma_table_info(?, ?) ORDER BY cid"
               : "SELECT CASE WHEN instr(type, '(') = 0 THEN 'nominal' ELSE 'declared' END "
                 "FROM pragma_table_info(?) ORDER BY cid",
        schema ? std::vector<std::string>{named.tableName, named.schemaName} : std::vector<std::string>{named.tableName},
        named.columns.size());
    return FromCatalog(declared, TargetDatabase::NominalSizes(connection, named));
  }

  bool RefusedValues(const DiagnosticRecord& first) const override {
    if (first.sqlState == "HY000") return first.nativeError == 18 || first.nativeError == 19 || first.nativeError == 20;
    return TargetDatabase::RefusedValues(first);
  }
};

}  // namespace

// For the picker, TargetDatabaseOf (mover/target/target_database_of.cpp).
const TargetDatabase& SqliteTarget() {
  static const Sqlite sqlite;
  return sqlite;
}

}  // namespace qex
