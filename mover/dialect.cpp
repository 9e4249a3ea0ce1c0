#include "dialect.h"

#include <algorithm>

#include "compare_no_case.h"
#include "diagnostic_slots.h"

namespace qex {
namespace {

constexpr int kSqlChar = 1;  // SQL_CHAR

// An empty range is false, so a lone "-" or a missing fraction is no number.
bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Dialect DialectOf(const DBConnection& connection) {
  const std::string name = connection.DbmsName();
  if (EqualsNoCase(name, "SQLite")) return Dialect::kSqlite;
  if (EqualsNoCase(name, "PostgreSQL")) return Dialect::kPostgres;
  return Dialect::kOther;
}

bool PlanStatementsAlike(DBConnection& connection, Dialect dialect) {
  switch (dialect) {
    case Dialect::kSqlite:
      return true;  // the driver prepares every statement anew at each execution
    case Dialect::kPostgres:
      // The generic plan, from the first execution on (PostgreSQL 12 and later).
      if (connection.ExecuteDirect("SET plan_cache_mode = force_generic_plan")) return true;
      ClearDiagnostics(connection.diagnostics);
      return false;
    default:
      return false;
  }
}

std::vector<PostgresColumnType> PostgresColumnTypes(DBConnection& connection, const DBStatement& named) {
  DBStatement probe(connection);
  probe.NameTable(named.catalogName, named.schemaName, named.tableName, named.databaseKind);
  // The counts must agree, since the types returned are matched to the caller's columns by
  // position.
  if (!probe.ValidateTable() || probe.columns.size() != named.columns.size()) return {};
  std::vector<PostgresColumnType> types;
  for (std::size_t i = 0; i < probe.columns.size(); ++i) {
    const std::string name = probe.ColumnTypeName(static_cast<int>(i));
    const ColumnDescriptor& column = probe.columns[i];
    if (name == "int2" || name == "int4" || name == "int8") {
      types.push_back({name, ValueKind::kInteger});
    } else if (name == "numeric" || name == "float4" || name == "float8") {
      types.push_back({name, ValueKind::kDecimal});
    } else if (name == "varchar" || name == "text") {
      types.push_back({name, ValueKind::kText});
    } else if (name == "char" && column.sqlType == kSqlChar && column.columnSize > 1) {
      // The driver names character(n) "char", which in a cast would mean
      // character(1); the one-byte internal type is "char" too, hence the size.
      types.push_back({"bpchar", ValueKind::kText});
    } else if (name == "date") {
      types.push_back({name, ValueKind::kDate});
    } else {
      // One unlisted type discards the types already gathered.
      return {};
    }
  }
  return types;
}

namespace {

// The long types' sizes are the largest any value may have, never a declared length.
bool IsLongType(int sqlType) {
  constexpr int kLongVarchar = -1, kLongVarbinary = -4, kWideLongVarchar = -10;
  return sqlType == kLongVarchar || sqlType == kLongVarbinary || sqlType == kWideLongVarchar;
}

// One text per column of the table, from a catalog query with bound names;
// empty when the query fails or answers for another number of columns.
std::vector<std::string> CatalogColumnTexts(DBConnection& connection, const std::string& query,
                                            const std::vector<std::string>& names, std::size_t columns) {
  DBStatement catalog(connection);
  catalog.blockFetch = false;
  std::vector<std::string> texts;
  if (!catalog.OpenQuery(query, names)) return texts;
  while (!catalog.columns.empty()) {
    texts.push_back(catalog.columns[0].nullFlag == 1 ? std::string() : catalog.columns[0].value);
    if (!catalog.FetchNext()) break;
  }
  if (!catalog.endOfData || texts.size() != columns) texts.clear();
  return texts;
}

}  // namespace

std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) {
  const ColumnSet& columns = named.columns;
  std::vector<bool> nominal(columns.size(), false);
  for (std::size_t i = 0; i < columns.size(); ++i) nominal[i] = IsLongType(columns[i].sqlType);
  std::vector<std::string> declared;
  switch (DialectOf(connection)) {
    case Dialect::kPostgres:
      // The name is resolved as the statements resolve it (search path,
      // letter case), by the server itself; -1 is "no length declared".
      declared = CatalogColumnTexts(connection,
                                    "SELECT CASE WHEN a.atttypmod < 0 THEN 'nominal' ELSE 'declared' END "
                                    "FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(? AS regclass) "
                                    "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                                    {named.qualifiedName}, columns.size());
      break;
    case Dialect::kSqlite: {
      // SQLite enforces no length: a declared "(n)" is the only limit there is.
      const bool schema = (named.databaseKind == 3 || named.databaseKind == 4) && !named.schemaName.empty();
      declared = CatalogColumnTexts(connection,
                                    schema ? "SELECT CASE WHEN instr(type, '(') = 0 THEN 'nominal' ELSE 'declared' "
                                             "END FROM pragma_table_info(?, ?) ORDER BY cid"
                                           : "SELECT CASE WHEN instr(type, '(') = 0 THEN 'nominal' ELSE 'declared' "
                                             "END FROM pragma_table_info(?) ORDER BY cid",
                                    schema ? std::vector<std::string>{named.tableName, named.schemaName}
                                           : std::vector<std::string>{named.tableName},
                                    columns.size());
      break;
    }
    case Dialect::kOther:
      break;
  }
  // Where the catalog answers, its declaration decides (psqlODBC describes
  // a varchar(300) as a long type).
  for (std::size_t i = 0; i < declared.size(); ++i) nominal[i] = declared[i] == "nominal";
  return nominal;
}

bool InPlainForm(const std::string& value, ValueKind kind) {
  const std::size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
  switch (kind) {
    case ValueKind::kText:
      return true;
    case ValueKind::kInteger:
      return AllDigits(value, sign, value.size());
    case ValueKind::kDecimal: {
      // "-12.50" has its sign at 0 and its point at 3: digits are required in 1 to 3 and 4 to 6,
      // ends excluded. So ".5", "5.", "1e5" and "NaN" are refused.
      const std::size_t point = value.find('.');
      if (point == std::string::npos) return AllDigits(value, sign, value.size());
      return AllDigits(value, sign, point) && AllDigits(value, point + 1, value.size());
    }
    case ValueKind::kDate:
      return value.size() == 10 && value[4] == '-' && value[7] == '-' && AllDigits(value, 0, 4) &&
             AllDigits(value, 5, 7) && AllDigits(value, 8, 10);
  }
  return false;
}

}  // namespace qex
