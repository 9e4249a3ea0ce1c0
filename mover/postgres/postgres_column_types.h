// What PostgreSQL's multi-row statements and COPY need to know of the output
// table: the type of each column, and which values' texts its input
// functions read as the record's own statement would have them read.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"

namespace qex {

// The kinds of PostgreSQL column the multi-row statements or COPY carry.
// The arrays carry the first five; COPY carries them all.
enum class ValueKind { kInteger, kDecimal, kNumeric, kText, kDate, kTimestamp, kTime, kBoolean, kBinary };

struct PostgresColumnType {
  std::string castName;  // the type without length or precision: a cast to it changes no value
  ValueKind kind;
};

// The type of every column of the table that 'named' names, in its column
// order; empty when any column has a type outside the few whose values a
// cast to the bare type keeps exactly (integers, numeric, floating point,
// character types, date, timestamp with and without time zone, time,
// boolean, bytea): a length or precision of a column applies when the value
// is assigned to it, as it does to a marker's value.
std::vector<PostgresColumnType> PostgresColumnTypes(DBConnection& connection, const DBStatement& named);

// Whether every column is of a kind the arrays of the multi-row statements
// carry (array_insert.h): the others reach the server through the driver's
// own reading of the marker's text, which the arrays would skip.
bool ArraysCarry(const std::vector<PostgresColumnType>& types);

// The bare type names, for the casts.
std::vector<std::string> CastNames(const std::vector<PostgresColumnType>& types);

// Whether a value's text has the one form its kind is always read alike
// in ("-12", "-12.50", "2001-02-03"), whoever reads it; false for the kinds
// the arrays do not carry.
bool InPlainForm(const std::string& value, ValueKind kind);

// Whether every value of a set shaped like the table's columns that is not
// NULL is in the plain form of its column's kind.
bool AllInPlainForm(const ColumnSet& values, const std::vector<PostgresColumnType>& types);

// Whether COPY hands the value's text to its column's input function as
// the text the driver makes of a marker's value: psqlODBC passes numeric
// and boolean texts on as they are (but for a boolean's "-1"), sends bytes,
// and reads dates, times and timestamps itself and writes them anew, which
// keeps only "2001-02-03", "04:05:06" with up to six digits of a second,
// and the two joined by a blank, with " BC" after a timestamp, as they were.
bool CopyReadsAlike(const std::string& value, ValueKind kind);

// Whether every value of such a set that is not NULL is one COPY reads alike.
bool AllCopyReadAlike(const ColumnSet& values, const std::vector<PostgresColumnType>& types);

}  // namespace qex
