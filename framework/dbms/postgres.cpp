// PostgreSQL through psqlODBC: its SQL_GD_BLOCK claim holds (a value of any
// row of a block is read whole after SQLSetPos). Transient conflicts: a
// serialization failure (40001), a deadlock (40P01), a lock time-out (55P03).
#include <sql.h>
#include <sqlext.h>

#include "framework/dbms/dbms.h"
#include "framework/odbc/diagnostic_slots.h"

#include <iterator>

#include "framework/text/quoted_name.h"

namespace qex {
namespace {

// The keywords PostgreSQL 15 does not take as a bare column name everywhere:
// pg_get_keywords() of every category but "U" (unreserved), in small letters.
constexpr const char* kNotUnreserved[] = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization", "between",
    "bigint", "binary", "bit", "boolean", "both", "case", "cast", "char", "character", "check", "coalesce",
    "collate", "collation", "column", "concurrently", "constraint", "create", "cross", "current_catalog",
    "current_date", "current_role", "current_schema", "current_time", "current_timestamp", "current_user", "dec",
    "decimal", "default", "deferrable", "desc", "distinct", "do", "else", "end", "except", "exists", "extract",
    "false", "fetch", "float", "for", "foreign", "freeze", "from", "full", "grant", "greatest", "group", "grouping",
    "having", "ilike", "in", "initially", "inner", "inout", "int", "integer", "intersect", "interval", "into", "is",
    "isnull", "join", "lateral", "leading", "least", "left", "like", "limit", "localtime", "localtimestamp",
    "national", "natural", "nchar", "none", "normalize", "not", "notnull", "null", "nullif", "numeric", "offset",
    "on", "only", "or", "order", "out", "outer", "overlaps", "overlay", "placing", "position", "precision",
    "primary", "real", "references", "returning", "right", "row", "select", "session_user", "setof", "similar",
    "smallint", "some", "substring", "symmetric", "table", "tablesample", "then", "time", "timestamp", "to",
    "trailing", "treat", "trim", "true", "union", "unique", "user", "using", "values", "varchar", "variadic",
    "verbose", "when", "where", "window", "with", "xmlattributes", "xmlconcat", "xmlelement", "xmlexists",
    "xmlforest", "xmlnamespaces", "xmlparse", "xmlpi", "xmlroot", "xmlserialize", "xmltable"
};

class Postgres final : public Dbms {
 public:
  const char* name() const override { return "PostgreSQL"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }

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

  bool TransientConflict(const DiagnosticRecord& first) const override {
    return first.sqlState == "40P01" || first.sqlState == "55P03" || Dbms::TransientConflict(first);
  }

  // An unquoted name is folded to small letters: one with a capital is
  // kept as it is only when quoted.
  bool NeedsQuotes(std::string_view name) const override {
    return !IsRegularIdentifier(name) || HasCapital(name) ||
           IsListedWord(name, kNotUnreserved, std::size(kNotUnreserved));
  }

 private:
  static bool HasCapital(std::string_view name) {
    for (const char c : name) {
      if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
  }
};

}  // namespace

const Dbms& PostgresDbms() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
