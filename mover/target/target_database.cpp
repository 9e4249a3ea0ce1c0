// The plain ODBC default: what the mover does on a product it does not know,
// and what the products' own implementations keep of it.
#include "mover/target/target_database.h"

#include <sql.h>
#include <sqlext.h>

#include "framework/odbc/db_statement.h"
#include "framework/odbc/diagnostic_slots.h"
#include "mover/table/key_rules.h"
#include "mover/table/table_definition.h"

namespace qex {

GroupedWriters TargetDatabase::GroupedWritersFor(const WriterRequest&) const { return GroupedWriters(); }

// Nothing is sent to the session, so false is the answer that claims nothing.
bool TargetDatabase::PlanStatementsAlike(DBConnection&) const { return false; }

void TargetDatabase::RefuseValuesThatDoNotFit(DBConnection&) const {}

bool TargetDatabase::savepointPerStatement() const { return false; }

bool TargetDatabase::groupsLoads() const { return true; }

// A catalog the program cannot read: nothing proven.
TableDefinition TargetDatabase::ReadDefinition(DBConnection&, const DBStatement&) const { return TableDefinition(); }

TableKeys TargetDatabase::DeclaredKeys(DBConnection& connection, const DBStatement& named) const {
  return KeysOf(connection, named);
}

// Null makes f1000_unload_table go straight to its ODBC select.
std::unique_ptr<BulkUnload> TargetDatabase::BulkUnloadPath(Streaming) const { return nullptr; }

// One flag per entry of named.columns, in its order, from the described type alone; the connection
// is not asked. A VARCHAR followed by a LONGVARCHAR gives {false, true}.
std::vector<bool> TargetDatabase::NominalSizes(DBConnection&, const DBStatement& named) const {
  std::vector<bool> nominal;
  for (const ColumnDescriptor& column : named.columns) {
    nominal.push_back(column.sqlType == SQL_LONGVARCHAR || column.sqlType == SQL_LONGVARBINARY ||
                      column.sqlType == SQL_WLONGVARCHAR);
  }
  return nominal;
}

// The result keeps the count and order of 'names'; the table's columns are not consulted, so a
// name that none of them bears comes back too.
std::vector<std::string> TargetDatabase::ResolvedColumnNames(DBConnection&, const ColumnSet& names,
                                                             const ColumnSet&) const {
  std::vector<std::string> resolved;
  for (const ColumnDescriptor& column : names) resolved.push_back(column.columnName);
  return resolved;
}

// The first two characters of the state decide: 23000 and 22001 count as refused values, 42S02
// does not.
bool TargetDatabase::RefusedValues(const DiagnosticRecord& first) const {
  const std::string& state = first.sqlState;
  // A state that is not five characters long, an empty one included, proves no refusal.
  if (state.size() != 5) return false;
  const std::string type = state.substr(0, 2);
  return type == "21" || type == "22" || type == "23" || type == "27" || type == "44";
}

bool TargetDatabase::LostConnection(const DiagnosticRecord& first) const {
  const std::string& state = first.sqlState;
  // Class 08 is matched by its prefix, so 08S01 and 08003 both count. The time-outs are compared
  // whole, because class HY also holds errors such as HY000 that tell nothing of a lost
  // connection.
  return state.rfind("08", 0) == 0 || state == "HYT00" || state == "HYT01";
}

}  // namespace qex
