#include "ddlgen/ddl_dialect_of.h"

#include <iterator>

#include "framework/run/run_parameters.h"
#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

// The table of the type names mapped (docs/qexu003-qexu004.md); every other name is written
// as the metadata gives it.
constexpr DdlTypeName kPostgresTypes[] = {
    {"tinyint", "smallint", false},      {"datetime", "timestamp", false},   {"smalldatetime", "timestamp", false},
    {"datetime2", "timestamp", false},   {"nvarchar", "varchar", true},      {"varchar2", "varchar", true},
    {"nvarchar2", "varchar", true},      {"ntext", "text", false},           {"clob", "text", false},
    {"image", "bytea", false},           {"varbinary", "bytea", false},      {"binary", "bytea", false},
    {"blob", "bytea", false},            {"uniqueidentifier", "uuid", false}, {"smallmoney", "money", false},
};
constexpr DdlTypeName kMariaDbTypes[] = {
    {"smalldatetime", "datetime", false},   {"datetime2", "datetime(6)", false}, {"varchar2", "varchar", true},
    {"nvarchar2", "varchar", true},         {"ntext", "longtext", false},        {"clob", "longtext", false},
    {"image", "longblob", false},           {"uniqueidentifier", "char(36)", false},
    {"money", "decimal(19,4)", false},      {"smallmoney", "decimal(10,4)", false},
};

// Scripts that run on a first deployment and on every one after it, ended
// by a line feed so that scripts can be joined.
constexpr DdlDialect DatabaseDialect(const char* indexStorage, const char* tableStorage,
                                     const DdlTypeName* typeNames, std::size_t typeNameCount) {
  DdlDialect dialect{indexStorage, tableStorage, " ;\n"};
  dialect.viewScriptEnd = " ;\n";
  dialect.dropTable = "drop table if exists ";
  dialect.dropView = "drop view if exists ";
  dialect.keysInKeyOrder = true;
  dialect.typeNames = typeNames;
  dialect.typeNameCount = typeNameCount;
  return dialect;
}

// PostgreSQL: tablespace clauses only for a tablespace the database has; a
// table with a view over it cannot be dropped, so its own view goes first.
constexpr DdlDialect PostgresDialect() {
  DdlDialect dialect = DatabaseDialect("       using index tablespace ", "  tablespace ", kPostgresTypes,
                                       std::size(kPostgresTypes));
  dialect.dropsViewFirst = true;
  dialect.storageNamesQuery = "select spcname from pg_catalog.pg_tablespace";
  return dialect;
}

struct Word {
  const char* word;
  DdlDialect dialect;
};

// MariaDB and SQLite have no storage clause a filegroup or tablespace name
// could fill; SQLite takes any type name as written.
constexpr Word kWords[] = {
    {"PostgreSQL", PostgresDialect()},
    {"MariaDB", DatabaseDialect(nullptr, nullptr, kMariaDbTypes, std::size(kMariaDbTypes))},
    {"SQLite", DatabaseDialect(nullptr, nullptr, nullptr, 0)},
};

}  // namespace

std::optional<DdlDialect> DdlDialectOf(const std::string& word, const DdlDialect& programDialect) {
  if (NotGiven(word)) return programDialect;
  for (const Word& known : kWords) {
    if (EqualsNoCase(word, known.word)) return known.dialect;
  }
  return std::nullopt;
}

}  // namespace qex
