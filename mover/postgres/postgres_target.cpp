// The mover on PostgreSQL through psqlODBC. A server that shuts down ends
// its sessions with 57P01 to 57P03 (the answer to a statement that may have
// been committed is lost with them). The driver describes a type without a
// length by a default that looks like a declared one (8190 for text, 255
// for varchar, a long type for a varchar(300)): the catalog tells them
// apart. An unload may read its table through COPY (copy_unload.h). A
// trigger of the table that refuses a row raises an exception, P0001 unless
// it names another state: the record's own fault, as a constraint's.
#include "framework/odbc/catalog_query.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/odbc/diagnostic_slots.h"
#include "mover/table/table_definition.h"
#include "mover/target/target_catalog.h"
#include "mover/target/target_database.h"
#include "mover/postgres/copy_unload.h"
#include "mover/postgres/postgres_grouped_writers.h"

namespace qex {
namespace {

class Postgres final : public TargetDatabase {
 public:
  GroupedWriters GroupedWritersFor(const WriterRequest& request) const override { return PostgresGroupedWriters(request); }
  // psqlODBC sets and releases a savepoint around each statement of a transaction.
  bool savepointPerStatement() const override { return true; }

  // PostgreSQL plans the first executions of a prepared statement with their
  // values, and there a value too long for its column fails an update that
  // changes no row, later ones without them.
  bool PlanStatementsAlike(DBConnection& connection) const override {
    // The generic plan, from the first execution on (PostgreSQL 12 and later).
    if (connection.ExecuteDirect("SET plan_cache_mode = force_generic_plan")) return true;
    ClearDiagnostics(connection.diagnostics);
    return false;
  }

  TableDefinition ReadDefinition(DBConnection& connection, const DBStatement& named) const override {
    return ReadPostgresDefinition(connection, named);
  }

  std::unique_ptr<BulkUnload> BulkUnloadPath(Streaming) const override { return std::make_unique<CopyUnload>(); }

  std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) const override {
    // The name is resolved as the statements resolve it (search path,
    // letter case), by the server itself; -1 is "no length declared".
    const std::vector<std::string> declared =
        CatalogColumnTexts(connection,
                           "SELECT CASE WHEN a.atttypmod < 0 THEN 'nominal' ELSE 'declared' END "
                           "FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(? AS regclass) "
                           "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                           {named.qualifiedName}, named.columns.size());
    return FromCatalog(declared, TargetDatabase::NominalSizes(connection, named));
  }

  // The server cuts a longer name to NAMEDATALEN - 1 bytes of its own
  // encoding, on a character's boundary: it is asked to, as its cast to
  // name cuts an identifier.
  std::vector<std::string> ResolvedColumnNames(DBConnection& connection, const ColumnSet& names,
                                               const ColumnSet& table) const override {
    constexpr std::size_t kLongestName = 63;
    std::vector<std::string> resolved = TargetDatabase::ResolvedColumnNames(connection, names, table);
    for (std::string& name : resolved) {
      std::vector<TextRow> rows;
      if (name.size() > kLongestName &&
          QueryTexts(connection, "SELECT CAST(CAST(? AS pg_catalog.name) AS text)", {name}, rows) && rows.size() == 1 &&
          rows[0].size() == 1) {
        name = rows[0][0];
      }
    }
    return resolved;
  }

  bool RefusedValues(const DiagnosticRecord& first) const override {
    return first.sqlState == "P0001" || TargetDatabase::RefusedValues(first);
  }

  bool LostConnection(const DiagnosticRecord& first) const override {
    return first.sqlState == "57P01" || first.sqlState == "57P02" || first.sqlState == "57P03" ||
           TargetDatabase::LostConnection(first);
  }
};

}  // namespace

// For the picker, TargetDatabaseOf (mover/target/target_database_of.cpp).
const TargetDatabase& PostgresTarget() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
