#include "mover/postgres/postgres_column_types.h"

#include "framework/text/whole_number.h"

namespace qex {
namespace {

constexpr int kSqlChar = 1;  // SQL_CHAR

}  // namespace

std::vector<PostgresColumnType> PostgresColumnTypes(DBConnection& connection, const DBStatement& named) {
  DBStatement probe(connection);
  probe.NameTable(named.catalogName, named.schemaName, named.tableName, named.databaseKind);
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
      return {};
    }
  }
  return types;
}

std::vector<std::string> CastNames(const std::vector<PostgresColumnType>& types) {
  std::vector<std::string> names;
  for (const PostgresColumnType& type : types) names.push_back(type.castName);
  return names;
}

bool InPlainForm(const std::string& value, ValueKind kind) {
  const std::size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
  switch (kind) {
    case ValueKind::kText:
      return true;
    case ValueKind::kInteger:
      return IsPlainInteger(value);
    case ValueKind::kDecimal: {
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

bool AllInPlainForm(const ColumnSet& values, const std::vector<PostgresColumnType>& types) {
  for (std::size_t c = 0; c < types.size() && c < values.size(); ++c) {
    if (values[c].nullFlag != 1 && !InPlainForm(values[c].value, types[c].kind)) return false;
  }
  return true;
}

}  // namespace qex
