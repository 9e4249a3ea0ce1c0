// The databases' dialects piece by piece: the words that pick them, the
// type names they map, the order of the key lines and which storage names
// reach the scripts. Their scripts run end to end in the dialect test.
#include <gtest/gtest.h>

#include <algorithm>

#include "ddlgen/ddl_dialect_of.h"
#include "ddlgen/ddl_scripts.h"
#include "ddlgen/storage_names.h"

namespace qex {
namespace {

DdlDialect Dialect(const char* word) {
  const std::optional<DdlDialect> dialect = DdlDialectOf(word, kFilegroupDialect);
  EXPECT_TRUE(dialect.has_value()) << word;
  return dialect.value_or(kFilegroupDialect);
}

DdlColumn Column(const std::string& name, int keyPosition) {
  DdlColumn column;
  column.column_name = name;
  column.view_column_name = name;
  column.data_type = "int";
  column.key_position = static_cast<std::int8_t>(keyPosition);
  column.nullable = "N";
  return column;
}

TEST(DatabaseDialect, NotSetIsTheProgramsOwnAndOnlyTheWordsPickADatabase) {
  for (const DdlDialect* own : {&kFilegroupDialect, &kTablespaceDialect}) {
    const std::optional<DdlDialect> dialect = DdlDialectOf("not set", *own);
    ASSERT_TRUE(dialect);
    EXPECT_EQ(dialect->tableScriptEnd, own->tableScriptEnd);
    EXPECT_EQ(dialect->tableStoragePrefix, own->tableStoragePrefix);
  }
  for (const char* word : {"PostgreSQL", "postgresql", "MARIADB", "MariaDB", "sqlite", "SQLite"}) {
    EXPECT_EQ(std::string(Dialect(word).dropTable), "drop table if exists ") << word;
  }
  for (const char* word : {"Postgres", "MySQL", "SQLSERVER2000", " SQLite", "Not Set "}) {
    EXPECT_FALSE(DdlDialectOf(word, kFilegroupDialect)) << word;
  }
  // Empty or blank, as a job template leaves it: the program's own.
  for (const char* word : {"", " "}) {
    ASSERT_TRUE(DdlDialectOf(word, kFilegroupDialect)) << word;
    EXPECT_EQ(std::string(DdlDialectOf(word, kFilegroupDialect)->dropTable), std::string(kFilegroupDialect.dropTable));
  }
}

// The mapping table of docs/qexu003-qexu004.md, entry by entry, and names left as given.
TEST(DatabaseDialect, TypeNamesAreMappedOnlyWhereTheTableSays) {
  struct Case {
    const char* metadata;
    const char* postgres;
    const char* mariadb;
  };
  const Case cases[] = {
      {"tinyint", "smallint", "tinyint"},
      {"datetime", "timestamp", "datetime"},
      {"smalldatetime", "timestamp", "datetime"},
      {"datetime2", "timestamp", "datetime(6)"},
      {"datetime2(3)", "timestamp", "datetime(6)"},
      {"nvarchar(50)", "varchar(50)", "nvarchar(50)"},
      {"NVarChar (50)", "varchar(50)", "NVarChar (50)"},
      {"varchar2(10)", "varchar(10)", "varchar(10)"},
      {"nvarchar2(10)", "varchar(10)", "varchar(10)"},
      {"ntext", "text", "longtext"},
      {"clob", "text", "longtext"},
      {"image", "bytea", "longblob"},
      {"varbinary(16)", "bytea", "varbinary(16)"},
      {"binary(16)", "bytea", "binary(16)"},
      {"blob", "bytea", "blob"},
      {"uniqueidentifier", "uuid", "char(36)"},
      {"money", "money", "decimal(19,4)"},
      {"smallmoney", "money", "decimal(10,4)"},
      // Names the databases know, and texts that are not one name with one list of arguments.
      {"int", "int", "int"},
      {"varchar(50)", "varchar(50)", "varchar(50)"},
      {"decimal(12,2)", "decimal(12,2)", "decimal(12,2)"},
      {"double precision", "double precision", "double precision"},
      {"nvarchar(50) collate x", "nvarchar(50) collate x", "nvarchar(50) collate x"},
      {"datetime with time zone", "datetime with time zone", "datetime with time zone"},
      {"tinyints", "tinyints", "tinyints"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabaseTypeName(c.metadata, Dialect("PostgreSQL")), c.postgres) << c.metadata;
    EXPECT_EQ(DatabaseTypeName(c.metadata, Dialect("MariaDB")), c.mariadb) << c.metadata;
    // SQLite takes any name; the programs' own dialects write what they are given.
    EXPECT_EQ(DatabaseTypeName(c.metadata, Dialect("SQLite")), c.metadata);
    EXPECT_EQ(DatabaseTypeName(c.metadata, kFilegroupDialect), c.metadata);
    EXPECT_EQ(DatabaseTypeName(c.metadata, kTablespaceDialect), c.metadata);
  }
}

// Key lines by key position, whatever the column order, the first opening
// the list; the programs' own dialects keep column order.
TEST(DatabaseDialect, KeyLinesFollowTheKeyPositions) {
  DdlTable table;
  table.table_name = "t";
  table.view_name = "v";
  const DdlColumnList columns = {Column("c", 3), Column("a", 1), Column("x", 0), Column("b", 2)};
  for (const char* word : {"PostgreSQL", "MariaDB", "SQLite"}) {
    const std::vector<std::string> lines = TableScriptLines("s", table, columns, Dialect(word));
    const auto key = std::find(lines.begin(), lines.end(), "    ,  constraint          pk_t      primary key\n");
    ASSERT_NE(key, lines.end()) << word;
    EXPECT_EQ(std::vector<std::string>(key + 1, key + 5),
              (std::vector<std::string>{"       ( a \n", "       , b \n", "       , c \n", "       )   \n"}))
        << word;
  }
  const std::vector<std::string> own = TableScriptLines("s", table, columns, kFilegroupDialect);
  EXPECT_EQ(own[7], "       , c \n");
  EXPECT_EQ(own[8], "       ( a \n");
}

// A storage name reaches a PostgreSQL script only as a plain name the
// database has, as it folds it; MariaDB and SQLite scripts have none.
TEST(DatabaseDialect, OnlyStorageTheDatabaseHasIsNamed) {
  const StorageNames names = {"pg_default", "data01", "Mixed", "with space"};
  struct Case {
    const char* storage;
    bool kept;
  };
  const Case cases[] = {{"pg_default", true}, {"PG_DEFAULT", true}, {"DATA01", true},  {"data01", true},
                        {"Mixed", false},     {"mixed", false},     {"with space", false}, {"INDEX01", false},
                        {"1data", false},     {"", false},          {"data01;", false},  {"\"data01\"", false}};
  for (const Case& c : cases) {
    DdlTable table;
    table.table_storage = c.storage;
    table.index_storage = c.storage;
    const DdlTable known = WithKnownStorage(table, names);
    EXPECT_EQ(known.table_storage, c.kept ? c.storage : "") << c.storage;
    EXPECT_EQ(known.index_storage, c.kept ? c.storage : "") << c.storage;
  }
  DdlTable table;
  table.table_name = "t";
  table.table_storage = "DATA01";
  table.index_storage = "DATA01";
  const DdlColumnList columns = {Column("a", 1)};
  for (const char* word : {"MariaDB", "SQLite"}) {
    std::string script;
    for (const std::string& line : TableScriptLines("s", table, columns, Dialect(word))) script += line;
    EXPECT_EQ(script.find("DATA01"), std::string::npos) << word << "\n" << script;
  }
}

}  // namespace
}  // namespace qex
