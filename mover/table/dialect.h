// What the load's multi-row statements need to know of the data source: its
// dialect, and the type name of each column of the output table.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/target/target_database.h"

namespace qex {

// The statement forms of the connection's product (see TargetDatabase).
inline Dialect DialectOf(const DBConnection& connection) { return TargetDatabaseOf(connection).dialect(); }

// The kinds of PostgreSQL column the multi-row statements carry.
enum class ValueKind { kInteger, kDecimal, kText, kDate };

struct PostgresColumnType {
  std::string castName;  // the type without length or precision: a cast to it changes no value
  ValueKind kind;
};

// The type of every column of the table that 'named' names, in its column
// order; empty when any column has a type outside the few whose values a
// cast to the bare type keeps exactly (integers, numeric, floating point,
// character types, date): a length or precision of a column applies when
// the value is assigned to it, as it does to a marker's value.
std::vector<PostgresColumnType> PostgresColumnTypes(DBConnection& connection, const DBStatement& named);

// Whether a value's text has the one form its kind is always read alike
// in ("-12", "-12.50", "2001-02-03"), whoever reads it.
bool InPlainForm(const std::string& value, ValueKind kind);

}  // namespace qex
