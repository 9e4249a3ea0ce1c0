// What the load's multi-row statements need to know of the data source: its
// dialect, and the type name of each column of the output table.
#pragma once

#include <string>
#include <vector>

#include "db_connection.h"
#include "db_statement.h"

namespace qex {

enum class Dialect { kOther, kSqlite, kPostgres };

Dialect DialectOf(const DBConnection& connection);

// Plans every execution of a prepared statement alike, so that its outcome
// does not depend on how often it ran before: PostgreSQL plans the first
// executions with their values (and there a value too long for its column
// fails an update that changes no row) and later ones without them. True
// where the statements now keep no such history.
bool PlanStatementsAlike(DBConnection& connection, Dialect dialect);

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

// For each column of the table that 'named' names, in its column order
// (that of named.columns), whether its described size is only the driver's
// default for a type declared without a length, which the column does not
// enforce: on PostgreSQL a column whose type carries
// no length or precision (text, varchar, bytea, numeric...); on SQLite a
// column declared without "(n)" or without a type. Where the catalog does
// not answer (another data source), the long types.
std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named);

// Whether a value's text has the one form its kind is always read alike
// in ("-12", "-12.50", "2001-02-03"), whoever reads it.
bool InPlainForm(const std::string& value, ValueKind kind);

}  // namespace qex
