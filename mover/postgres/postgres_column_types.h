// What PostgreSQL's multi-row statements and COPY need to know of the output
// table: the type of each column, and which values' texts its input
// functions read as the record's own statement would have them read.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"

namespace qex {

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

// The bare type names, for the casts.
std::vector<std::string> CastNames(const std::vector<PostgresColumnType>& types);

// Whether a value's text has the one form its kind is always read alike
// in ("-12", "-12.50", "2001-02-03"), whoever reads it.
bool InPlainForm(const std::string& value, ValueKind kind);

// Whether every value of a set shaped like the table's columns that is not
// NULL is in the plain form of its column's kind.
bool AllInPlainForm(const ColumnSet& values, const std::vector<PostgresColumnType>& types);

}  // namespace qex
