// MariaDB (and MySQL) through MariaDB Connector/ODBC.
//  - Row counts: the server counts the rows an UPDATE changed, not those it
//    matched, so an update to the values a row already holds would look
//    like an update that found no row. The driver's option bit 2 ("found
//    rows", OPTION=2) makes it count matched rows: it is added to every
//    connection whose string (or data source) does not set it.
//  - Blocks: the driver claims SQL_GD_BLOCK, but SQLGetData after
//    SQLSetPos(n, SQL_POSITION) reads row 1 of the block: rows are fetched
//    in blocks only where no value can be longer than its buffer.
//  - Parameters: the driver parses a date or time text itself and refuses
//    values the server takes (a negative or long TIME, a zero date):
//    temporal values are bound as character data for the server to read.
//  - Statement time-out: the driver refuses SQL_ATTR_QUERY_TIMEOUT ("Option
//    value changed to default (no timeout)"), so a QueryTimeout becomes the
//    session's max_statement_time (MariaDB 10.1 and later), which also ends
//    a wait for a row lock (innodb_lock_wait_timeout, 50 s by default) or a
//    table lock within it. Not SET STATEMENT ... FOR: the driver takes such a
//    query for a SET and leaves its result unread.
//  - Failures answered as success: the driver answers every error of the
//    server whose SQLSTATE is of class 01 with SQL_SUCCESS_WITH_INFO (the
//    class of warnings), though the server refused the statement and
//    changed nothing: 1265 "Data truncated for column", which a strict
//    session makes an error (a text such as "0x10" for an integer column),
//    so reports a refused row as inserted. A diagnostic record of class 01
//    that carries a server error number is a failure; the driver's own
//    notes (01004, 01S02, ...) carry none.
//  - Transient conflicts: 1213 (a deadlock; on a Galera cluster also a
//    transaction that lost its certification, or that a replicated one
//    aborted) and 1205 (a lock wait time-out, SQLSTATE HY000).
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <iterator>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/compare_no_case.h"
#include "framework/odbc/column_set.h"
#include "framework/odbc/connection_attributes.h"
#include "framework/dbms/dbms.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/quoted_name.h"

namespace qex {
namespace {

constexpr unsigned long kFoundRows = 2;  // the driver's option bit "found rows"

unsigned long OptionBits(std::string_view value) {
  const std::string text(value);
  return std::strtoul(text.c_str(), nullptr, 10);
}

// The options a data source of odbc.ini sets, 0 when it sets none.
unsigned long DataSourceOptions(const std::string& dataSource) {
  for (const char* key : {"OPTIONS", "OPTION"}) {
    std::array<char, 64> value{};
    if (SQLGetPrivateProfileString(dataSource.c_str(), key, "", value.data(), static_cast<int>(value.size()),
                                   "odbc.ini") > 0 &&
        value[0] != '\0') {
      return OptionBits(value.data());
    }
  }
  return 0;
}

// The words MariaDB 10.11 refuses as bare column names (those of
// information_schema.KEYWORDS that a column of that name cannot be created,
// inserted, updated and found by unquoted), in small letters.
constexpr const char* kReserved[] = {
    "accessible", "add", "all", "alter", "analyze", "and", "as", "asc", "asensitive", "before", "between", "bigint",
    "binary", "blob", "both", "by", "call", "cascade", "case", "change", "char", "character", "check", "collate",
    "column", "condition", "constraint", "continue", "convert", "create", "cross", "current_date", "current_role",
    "current_time", "current_timestamp", "current_user", "cursor", "databases", "day_hour", "day_microsecond",
    "day_minute", "day_second", "dec", "decimal", "declare", "default", "delayed", "delete", "delete_domain_id",
    "desc", "describe", "deterministic", "distinct", "distinctrow", "div", "do_domain_ids", "double", "drop",
    "dual", "each", "else", "elseif", "enclosed", "escaped", "except", "exists", "exit", "explain", "false",
    "fetch", "float", "float4", "float8", "for", "force", "foreign", "from", "fulltext", "grant", "group", "having",
    "high_priority", "hour_microsecond", "hour_minute", "hour_second", "if", "ignore", "ignore_domain_ids", "in",
    "index", "infile", "inner", "inout", "insensitive", "insert", "int", "int1", "int2", "int3", "int4", "int8",
    "integer", "intersect", "interval", "into", "is", "iterate", "join", "key", "keys", "kill", "leading", "leave",
    "left", "like", "limit", "linear", "lines", "load", "localtime", "localtimestamp", "lock", "long", "longblob",
    "longtext", "loop", "low_priority", "master_demote_to_replica", "master_demote_to_slave",
    "master_ssl_verify_server_cert", "match", "maxvalue", "mediumblob", "mediumint", "mediumtext", "middleint",
    "minute_microsecond", "minute_second", "mod", "modifies", "natural", "no_write_to_binlog", "not", "null",
    "numeric", "offset", "on", "optimize", "optionally", "or", "order", "out", "outer", "outfile", "over",
    "page_checksum", "parse_vcol_expr", "partition", "portion", "precision", "primary", "procedure", "purge",
    "range", "read", "read_write", "reads", "real", "recursive", "ref_system_id", "references", "regexp", "release",
    "rename", "repeat", "replace", "require", "resignal", "restrict", "return", "returning", "revoke", "right",
    "rlike", "row_number", "rows", "schemas", "second_microsecond", "select", "sensitive", "separator", "set",
    "show", "signal", "smallint", "spatial", "specific", "sql", "sql_big_result", "sql_calc_found_rows",
    "sql_small_result", "sqlexception", "sqlstate", "sqlwarning", "ssl", "starting", "stats_auto_recalc",
    "stats_persistent", "stats_sample_pages", "straight_join", "table", "terminated", "then", "tinyblob", "tinyint",
    "tinytext", "to", "trailing", "trigger", "true", "undo", "union", "unique", "unlock", "unsigned", "update",
    "usage", "use", "using", "utc_date", "utc_time", "utc_timestamp", "values", "varbinary", "varchar",
    "varcharacter", "varying", "when", "where", "while", "with", "write", "xor", "year_month", "zerofill"
};

class MariaDb final : public Dbms {
 public:
  const char* name() const override { return "MariaDB"; }

  std::string ReconnectionString(const std::string& given) const override {
    const std::vector<ConnectionAttribute> attributes = ParseConnectionAttributes(given);
    // The last setting of a key is the one the driver keeps.
    const ConnectionAttribute* options = LastAttribute(attributes, {"OPTION", "OPTIONS"});
    const ConnectionAttribute* dsn = LastAttribute(attributes, {"DSN"});
    const std::string dataSource = dsn != nullptr ? dsn->value : std::string();
    if (options != nullptr) {
      const unsigned long bits = OptionBits(options->value);
      if ((bits & kFoundRows) != 0) return std::string();
      return given.substr(0, options->valueStart) + std::to_string(bits | kFoundRows) +
             given.substr(options->valueEnd);
    }
    // A setting in the connection string replaces the data source's own:
    // its other options are kept.
    const unsigned long bits = dataSource.empty() ? 0 : DataSourceOptions(dataSource);
    if ((bits & kFoundRows) != 0) return std::string();
    std::string text = given;
    if (!text.empty() && text.back() != ';') text.push_back(';');
    return text + "OPTION=" + std::to_string(bits | kFoundRows) + ";";
  }

  BlockReading blockReading() const override { return BlockReading::kWhereValuesFit; }

  int ParameterType(int sqlType) const override { return IsTemporalType(sqlType) ? SQL_VARCHAR : sqlType; }

  std::string SessionTimeLimit(int seconds) const override {
    return "SET SESSION max_statement_time = " + std::to_string(seconds);
  }

  bool NeedsQuotes(std::string_view name) const override {
    return !IsRegularIdentifier(name) || IsListedWord(name, kReserved, std::size(kReserved));
  }

  bool FailedWithInfo(short handleType, void* handle) const override {
    DiagnosticSlots slots;
    RecordDiagnostics(slots, handleType, handle);
    for (const DiagnosticRecord& record : slots.records) {
      if (record.nativeError != 0 && record.sqlState.rfind("01", 0) == 0) return true;
    }
    return false;
  }

  bool TransientConflict(const DiagnosticRecord& first) const override {
    return first.nativeError == 1213 || first.nativeError == 1205 || Dbms::TransientConflict(first);
  }
};

}  // namespace

const Dbms& MariaDbDbms() {
  static const MariaDb mariaDb;
  return mariaDb;
}

}  // namespace qex
