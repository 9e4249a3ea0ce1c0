// SQLite through the SQLite3 ODBC driver: it does not claim to read data
// from a block (SQL_GD_BLOCK), so its blocks are one row.
#include "framework/dbms/dbms.h"

#include <iterator>

#include "framework/text/quoted_name.h"

namespace qex {
namespace {

// SQLite's keywords (sqlite3_keyword_name of SQLite 3.40), in small letters.
// SQLite reads many of them as names where its grammar allows, but says a
// keyword used as a name is to be quoted: all of them are.
constexpr const char* kKeywords[] = {
    "abort", "action", "add", "after", "all", "alter", "always", "analyze", "and", "as", "asc", "attach",
    "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast", "check", "collate", "column",
    "commit", "conflict", "constraint", "create", "cross", "current", "current_date", "current_time",
    "current_timestamp", "database", "default", "deferrable", "deferred", "delete", "desc", "detach", "distinct",
    "do", "drop", "each", "else", "end", "escape", "except", "exclude", "exclusive", "exists", "explain", "fail",
    "filter", "first", "following", "for", "foreign", "from", "full", "generated", "glob", "group", "groups",
    "having", "if", "ignore", "immediate", "in", "index", "indexed", "initially", "inner", "insert", "instead",
    "intersect", "into", "is", "isnull", "join", "key", "last", "left", "like", "limit", "match", "materialized",
    "natural", "no", "not", "nothing", "notnull", "null", "nulls", "of", "offset", "on", "or", "order", "others",
    "outer", "over", "partition", "plan", "pragma", "preceding", "primary", "query", "raise", "range", "recursive",
    "references", "regexp", "reindex", "release", "rename", "replace", "restrict", "returning", "right", "rollback",
    "row", "rows", "savepoint", "select", "set", "table", "temp", "temporary", "then", "ties", "to", "transaction",
    "trigger", "unbounded", "union", "unique", "update", "using", "vacuum", "values", "view", "virtual", "when",
    "where", "window", "with", "without"
};

class Sqlite final : public Dbms {
 public:
  const char* name() const override { return "SQLite"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
  bool NeedsQuotes(std::string_view name) const override {
    return !IsRegularIdentifier(name) || IsListedWord(name, kKeywords, std::size(kKeywords));
  }
};

}  // namespace

const Dbms& SqliteDbms() {
  static const Sqlite sqlite;
  return sqlite;
}

}  // namespace qex
