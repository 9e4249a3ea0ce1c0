/*
 * Sorts the columns of an output table into a few kinds and tests whether a value's text suits its
 * kind. PostgresColumnTypes answers for the whole table or with nothing, and the other functions
 * work on its list. There are two tests: InPlainForm for the arrays, and CopyReadsAlike, which
 * decides some kinds itself and passes the rest to InPlainForm. Values and types are paired by
 * position. The date and time checks look at the shape alone, so "2001-99-99" passes.
 */
#include "mover/postgres/postgres_column_types.h"

#include "framework/text/whole_number.h"

namespace qex {
namespace {

constexpr int kSqlChar = 1;  // SQL_CHAR

// The kinds the driver's names of types stand for, beside character(n).
struct NamedKind {
  // Matched exactly, letter case included, and used unchanged as the type name of the cast.
  const char* name;
  ValueKind kind;
};
// One column whose type is missing here makes PostgresColumnTypes return nothing for the table.
constexpr NamedKind kNamedKinds[] = {
    {"int2", ValueKind::kInteger},        {"int4", ValueKind::kInteger},   {"int8", ValueKind::kInteger},
    {"numeric", ValueKind::kNumeric},     {"float4", ValueKind::kDecimal}, {"float8", ValueKind::kDecimal},
    {"varchar", ValueKind::kText},        {"text", ValueKind::kText},      {"date", ValueKind::kDate},
    // psqlODBC's name of timestamp, which is also SQL's.
    {"timestamp without time zone", ValueKind::kTimestamp}, {"timestamptz", ValueKind::kTimestamp},
    {"time", ValueKind::kTime},           {"bool", ValueKind::kBoolean},   {"bytea", ValueKind::kBinary},
};

// "2001-02-03" from 'from' on.
bool PlainDate(const std::string& value, std::size_t from) {
  // The size is tested first, so the indexes are valid. Text after the ten characters is ignored,
  // and callers check it.
  return value.size() >= from + 10 && value[from + 4] == '-' && value[from + 7] == '-' &&
         AllDigits(value, from, from + 4) && AllDigits(value, from + 5, from + 7) &&
         AllDigits(value, from + 8, from + 10);
}

// "04:05:06", with a point and one to six digits after it or not, from
// 'from' on: where it ends, or 0 where it is not there.
std::size_t PlainTimeEnd(const std::string& value, std::size_t from) {
  if (value.size() < from + 8 || value[from + 2] != ':' || value[from + 5] != ':' || !AllDigits(value, from, from + 2) ||
      !AllDigits(value, from + 3, from + 5) || !AllDigits(value, from + 6, from + 8)) {
    // 0 cannot be a real end, since a time ends at 8 or later.
    return 0;
  }
  std::size_t end = from + 8;
  // "04:05:06+01" gives 8 here: the caller decides what may follow.
  if (end == value.size() || value[end] != '.') return end;
  std::size_t digits = 0;
  // Counts as far as a seventh digit, to notice too many: "04:05:06.123456" ends at 15, while
  // seven digits, or a bare point, give 0.
  while (end + 1 + digits < value.size() && digits <= 6 && AllDigits(value, end + 1 + digits, end + 2 + digits)) {
    ++digits;
  }
  return digits >= 1 && digits <= 6 ? end + 1 + digits : 0;
}

bool PlainTimestamp(const std::string& value) {
  // 19 is the date, a blank and the shortest time, which makes value[10] valid.
  if (!PlainDate(value, 0) || value.size() < 19 || value[10] != ' ') return false;
  // In "2001-02-03 04:05:06.5 BC" the time runs from 11 to 21 and " BC" remains. A zone such as
  // "+01" is turned down.
  const std::size_t end = PlainTimeEnd(value, 11);
  return end != 0 && (end == value.size() || value.compare(end, std::string::npos, " BC") == 0);
}

}  // namespace

// Looks the table up again through a statement of its own, as 'named' is const. An empty list
// stands for a failed lookup as well as for an unsupported type.
std::vector<PostgresColumnType> PostgresColumnTypes(DBConnection& connection, const DBStatement& named) {
  DBStatement probe(connection);
  probe.NameTable(named.catalogName, named.schemaName, named.tableName, named.databaseKind);
  // The counts must agree, because entry i is later used for column i of 'named'.
  if (!probe.ValidateTable() || probe.columns.size() != named.columns.size()) return {};
  std::vector<PostgresColumnType> types;
  for (std::size_t i = 0; i < probe.columns.size(); ++i) {
    const std::string name = probe.ColumnTypeName(static_cast<int>(i));
    const ColumnDescriptor& column = probe.columns[i];
    // Must come before the table search, which has no "char": a size of 1 falls through and ends
    // in the empty list.
    if (name == "char" && column.sqlType == kSqlChar && column.columnSize > 1) {
      // The driver names character(n) "char", which in a cast would mean
      // character(1); the one-byte internal type is "char" too, hence the size.
      types.push_back({"bpchar", ValueKind::kText});
      continue;
    }
    const NamedKind* found = nullptr;
    for (const NamedKind& candidate : kNamedKinds) {
      if (name == candidate.name) found = &candidate;
    }
    if (found == nullptr) return {};
    types.push_back({name, found->kind});
  }
  return types;
}

bool ArraysCarry(const std::vector<PostgresColumnType>& types) {
  for (const PostgresColumnType& type : types) {
    // Relies on the order of ValueKind: the kinds up to kDate are the ones carried, so a new
    // kind's place in the enum decides its answer here.
    if (type.kind > ValueKind::kDate) return false;
  }
  // An empty list means that the types are unknown, not that there is nothing to object to.
  return !types.empty();
}

std::vector<std::string> CastNames(const std::vector<PostgresColumnType>& types) {
  std::vector<std::string> names;
  for (const PostgresColumnType& type : types) names.push_back(type.castName);
  return names;
}

bool InPlainForm(const std::string& value, ValueKind kind) {
  // Only a minus is skipped; in "+5" the plus fails the digit test.
  const std::size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
  switch (kind) {
    case ValueKind::kText:
      return true;
    case ValueKind::kInteger:
      return IsPlainInteger(value);
    case ValueKind::kDecimal:
    case ValueKind::kNumeric: {
      // "-12.50" has its point at 3, so 1 to 3 and 4 to 6 must be digits. "1e5" and "NaN" fail.
      const std::size_t point = value.find('.');
      if (point == std::string::npos) return AllDigits(value, sign, value.size());
      return AllDigits(value, sign, point) && AllDigits(value, point + 1, value.size());
    }
    case ValueKind::kDate:
      // The size check turns down text after the date, which PlainDate does not look at.
      return value.size() == 10 && PlainDate(value, 0);
    default:
      return false;
  }
}

bool AllInPlainForm(const ColumnSet& values, const std::vector<PostgresColumnType>& types) {
  for (std::size_t c = 0; c < types.size() && c < values.size(); ++c) {
    // The text of a NULL is not looked at; one other value out of form turns down the whole set.
    if (values[c].nullFlag != 1 && !InPlainForm(values[c].value, types[c].kind)) return false;
  }
  return true;
}

bool CopyReadsAlike(const std::string& value, ValueKind kind) {
  switch (kind) {
    case ValueKind::kNumeric:
    case ValueKind::kBinary:  // the work file's hex, checked as the record's own statement checks it
      return true;
    // Any leading minus is turned down, not only "-1".
    case ValueKind::kBoolean:
      // psqlODBC makes any text that begins "-1" of a SQL_BIT column "1".
      return value.empty() || value[0] != '-';
    case ValueKind::kTimestamp:
      return PlainTimestamp(value);
    case ValueKind::kTime: {
      const std::size_t end = PlainTimeEnd(value, 0);
      // The time must fill the whole text: "04:05:06+01" ends at 8 of 11 and fails.
      return end != 0 && end == value.size();
    }
    default:
      // Integers, floating point, text and dates follow the arrays' rule.
      return InPlainForm(value, kind);
  }
}

// Pairs and skips as AllInPlainForm does, but numeric texts such as "1e5" pass here.
bool AllCopyReadAlike(const ColumnSet& values, const std::vector<PostgresColumnType>& types) {
  for (std::size_t c = 0; c < types.size() && c < values.size(); ++c) {
    if (values[c].nullFlag != 1 && !CopyReadsAlike(values[c].value, types[c].kind)) return false;
  }
  return true;
}

}  // namespace qex
