// SQLite through the SQLite3 ODBC driver: it does not claim to read data
// from a block (SQL_GD_BLOCK), so its blocks are one row, and typeless
// columns hold values of any length whatever their declared size: SQLite
// enforces no length, and a declared "(n)" is the only limit there is. The
// driver gives every failure the state HY000 and SQLite's primary result
// code as the native error: 19 is a constraint, 20 a value of the wrong
// type for the column (an INTEGER PRIMARY KEY), 18 a value too big.
#include "framework/odbc/db_statement.h"
#include "framework/dbms/dbms.h"
#include "framework/dbms/dbms_catalog.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {
namespace {

class Sqlite final : public Dbms {
 public:
  const char* name() const override { return "SQLite"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
  Dialect dialect() const override { return Dialect::kSqlite; }
  // The driver prepares every statement anew at each execution.
  bool PlanStatementsAlike(DBConnection&) const override { return true; }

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
    return FromCatalog(declared, Dbms::NominalSizes(connection, named));
  }

  bool RefusedValues(const DiagnosticRecord& first) const override {
    if (first.sqlState == "HY000") return first.nativeError == 18 || first.nativeError == 19 || first.nativeError == 20;
    return Dbms::RefusedValues(first);
  }
};

}  // namespace

const Dbms& SqliteDbms() {
  static const Sqlite sqlite;
  return sqlite;
}

}  // namespace qex
