// PostgreSQL through psqlODBC: its SQL_GD_BLOCK claim holds (a value of any
// row of a block is read whole after SQLSetPos).
// A server that shuts down ends its sessions with 57P01 to 57P03 (the
// answer to a statement that may have been committed is lost with them).
// The driver describes a type without a length by a default that looks like
// a declared one (8190 for text, 255 for varchar, a long type for a
// varchar(300)): the catalog tells them apart.
#include <sql.h>
#include <sqlext.h>

#include "framework/odbc/db_statement.h"
#include "framework/dbms/dbms.h"
#include "framework/dbms/dbms_catalog.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {
namespace {

class Postgres final : public Dbms {
 public:
  const char* name() const override { return "PostgreSQL"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
  Dialect dialect() const override { return Dialect::kPostgres; }
  // psqlODBC sets and releases a savepoint around each statement of a transaction.
  bool savepointPerStatement() const override { return true; }

  // psqlODBC's own connection attribute: the rows of each FETCH of a
  // cursor, read when a query is executed (UseDeclareFetch).
  static constexpr SQLINTEGER kFetchRows = 65541;

  long LimitFetchBlock(void* connectionHandle, long rows) const override {
    SQLINTEGER block = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(connectionHandle, kFetchRows, &block, sizeof block, nullptr)) ||
        block <= rows) {
      return -1;
    }
    RestoreFetchBlock(connectionHandle, rows);
    return block;
  }
  void RestoreFetchBlock(void* connectionHandle, long rows) const override {
    SQLSetConnectAttr(connectionHandle, kFetchRows, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(rows)), 0);
  }

  bool PlanStatementsAlike(DBConnection& connection) const override {
    // The generic plan, from the first execution on (PostgreSQL 12 and later).
    if (connection.ExecuteDirect("SET plan_cache_mode = force_generic_plan")) return true;
    ClearDiagnostics(connection.diagnostics);
    return false;
  }

  std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) const override {
    // The name is resolved as the statements resolve it (search path,
    // letter case), by the server itself; -1 is "no length declared".
    const std::vector<std::string> declared =
        CatalogColumnTexts(connection,
                           "SELECT CASE WHEN a.atttypmod < 0 THEN 'nominal' ELSE 'declared' END "
                           "FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(? AS regclass) "
                           "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                           {named.qualifiedName}, named.columns.size());
    return FromCatalog(declared, Dbms::NominalSizes(connection, named));
  }

  bool LostConnection(const DiagnosticRecord& first) const override {
    return first.sqlState == "57P01" || first.sqlState == "57P02" || first.sqlState == "57P03" ||
           Dbms::LostConnection(first);
  }
};

}  // namespace

const Dbms& PostgresDbms() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
