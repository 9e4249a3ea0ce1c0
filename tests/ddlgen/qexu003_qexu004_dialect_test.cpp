// DDLDialect: scripts written for one database run there as they are, on a
// first deployment and on every one after it; any other word is refused.
// Without it the programs' own scripts, with the two faults that could not
// run mended: no key constraint without a key column, no storage clause
// without a storage name.
#include <gtest/gtest.h>

#include "tests/ddlgen/ddl_warehouse.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

// The database's word, each in a letter case of its own.
std::string DialectWord(TestDatabase::Kind kind) {
  switch (kind) {
    case TestDatabase::kSqlite:
      return "sqlite";
    case TestDatabase::kPostgres:
      return "POSTGRESQL";
    default:
      return "MariaDb";
  }
}

// The schema the scripts name: SQLite's own database is main; a MariaDB
// schema is a database, the test's own; on PostgreSQL the fixture's dw.
std::string ScriptSchema(const DdlWarehouse& warehouse) {
  switch (warehouse.db.kind()) {
    case TestDatabase::kSqlite:
      return "main";
    case TestDatabase::kPostgres:
      return "dw";
    default:
      return warehouse.db.catalog();
  }
}

struct TypedColumn {
  const char* type;
  const char* literal;
};

// Every type name docs/qexu003-qexu004.md maps, with a value each database takes for it.
const TypedColumn kMappedTypes[] = {
    {"tinyint", "'7'"},
    {"datetime", "'2024-01-02 03:04:05'"},
    {"smalldatetime", "'2024-01-02 03:04:00'"},
    {"datetime2(3)", "'2024-01-02 03:04:05.123'"},
    {"NVARCHAR(20)", "'n'"},
    {"varchar2(20)", "'v'"},
    {"nvarchar2(20)", "'w'"},
    {"ntext", "'t'"},
    {"clob", "'c'"},
    {"image", "'ab'"},
    {"varbinary(8)", "'ab'"},
    {"binary(2)", "'ab'"},
    {"blob", "'ab'"},
    {"uniqueidentifier", "'123e4567-e89b-12d3-a456-426614174000'"},
    {"money", "'12.50'"},
    {"smallmoney", "'1.25'"},
};

struct DeployedTable {
  std::string table;
  std::string view;
  std::string insertColumns;
  std::string insertValues;
};

// Tables of the kinds that broke the scripts: key positions out of column
// order with storage names no database has, a table without key columns
// and with empty storage names, and one column of every mapped type with
// storage in PostgreSQL's default tablespace, named in two letter cases.
std::vector<DeployedTable> AddDeployedTables(DdlWarehouse& warehouse) {
  warehouse.AddStoredTable("orders", "v_orders", "detail", "DATA01", "INDEX01");
  warehouse.AddColumns("orders", {{"order_line", "line", "int", 2, "N"},
                                  {"order_id", "id", "int", 1, "N"},
                                  {"level_col", "level_col", "varchar(10)", 0, "Y"},
                                  {"amount", "amount", "decimal(12,2)", 0, "Y"}});
  warehouse.AddStoredTable("no_key", "v_no_key", "summary", "", "NULL");
  warehouse.AddColumns("no_key", {{"note", "note", "varchar(50)", 0, "Y"}, {"day", "day", "date", -1, "N"}});
  warehouse.AddStoredTable("typed", "v_typed", "", "pg_default", "PG_DEFAULT");
  std::vector<ColumnRow> typed = {{"id", "id", "int", 1, "N"}};
  std::string columns = "id", values = "1";
  for (std::size_t i = 0; i < std::size(kMappedTypes); ++i) {
    const std::string name = "c" + std::to_string(i);
    typed.push_back({name, name, kMappedTypes[i].type, 0, "Y"});
    columns += ", " + name;
    values += std::string(", ") + kMappedTypes[i].literal;
  }
  warehouse.AddColumns("typed", typed);
  return {{"orders", "v_orders", "order_line, order_id, level_col, amount", "2, 1, 'detail', 12.5"},
          {"no_key", "v_no_key", "note, day", "'first', '2024-01-02'"},
          {"typed", "v_typed", columns, values}};
}

ProgramResult RunScript(const DdlWarehouse& warehouse, const std::string& file) {
  return RunProgram("QEXU002", {"SQLFileName=" + file, "DBConnectionOutParameter=" + warehouse.db.connectionString(),
                                "TargetDatabase=MSACCESS"});
}

// Only information: no statement of the script failed.
void ExpectRan(const ProgramResult& result, const std::string& file) {
  EXPECT_EQ(result.exitStatus, 0) << file << "\n" << ReadFile(file) << "\n" << result.err;
  for (const std::string& number : MessageNumbers(result.err)) {
    EXPECT_EQ(number.substr(0, 4), "QEXI") << file << "\n" << result.err;
  }
}

class DialectDeployment : public ::testing::TestWithParam<TestDatabase::Kind> {};

TEST_P(DialectDeployment, ScriptsRunOnAFirstDeploymentAndAgainAndTakeARow) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  const std::vector<DeployedTable> tables = AddDeployedTables(warehouse);
  const std::string schema = ScriptSchema(warehouse);
  const std::string dialect = "DDLDialect=" + DialectWord(GetParam());
  // QEXU004 deploys over QEXU003's tables: the same scripts, so its first
  // deployment is QEXU003's.
  std::vector<std::string> firstScripts;

  for (const char* program : {"QEXU003", "QEXU004"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> arguments = warehouse.Arguments();
    arguments.back() = "OutSchemaName=" + schema;
    arguments.push_back(dialect);
    std::vector<std::string> environment;
    if (std::string(program) == "QEXU004") {
      arguments = {dialect};
      if (GetParam() != TestDatabase::kPostgres) arguments.push_back("TargetDatabase=MSACCESS");
      environment.push_back(warehouse.WriteProfile("", schema));
    }
    const ProgramResult generated = RunProgram(program, arguments, "", environment);
    ASSERT_EQ(generated.exitStatus, 0) << generated.err;
    ASSERT_EQ(MessageNumbers(generated.err), (Numbers{"QEXI0001", "QEXI0002", "QEXI0003"}));

    std::vector<std::string> scripts;
    for (const DeployedTable& t : tables) {
      scripts.push_back(ReadFile(warehouse.TableFile(t.table)));
      scripts.push_back(ReadFile(warehouse.ViewFile(t.view)));
    }
    if (firstScripts.empty()) firstScripts = scripts;
    EXPECT_EQ(scripts, firstScripts);
    const std::string typedScript = ReadFile(warehouse.TableFile("typed"));
    EXPECT_EQ(typedScript.find(GetParam() == TestDatabase::kPostgres ? "drop view if exists dw.v_typed ; \n"
                                                                     : "drop table if exists "),
              0u)
        << typedScript;
    const bool tablespaces = GetParam() == TestDatabase::kPostgres;
    EXPECT_EQ(typedScript.find("       using index tablespace PG_DEFAULT \n") != std::string::npos, tablespaces);
    EXPECT_EQ(typedScript.find("  tablespace pg_default  \n") != std::string::npos, tablespaces);
    for (const char* unknown : {"DATA01", "INDEX01"}) {
      EXPECT_EQ(ReadFile(warehouse.TableFile("orders")).find(unknown), std::string::npos);
    }
    EXPECT_EQ(ReadFile(warehouse.TableFile("no_key")).find("constraint"), std::string::npos);

    for (int deployment = 1; deployment <= 2; ++deployment) {
      SCOPED_TRACE("deployment " + std::to_string(deployment));
      for (const DeployedTable& t : tables) {
        ExpectRan(RunScript(warehouse, warehouse.TableFile(t.table)), warehouse.TableFile(t.table));
        ExpectRan(RunScript(warehouse, warehouse.ViewFile(t.view)), warehouse.ViewFile(t.view));
        const std::string insert = warehouse.db.dir().File("insert_" + t.table + ".sql");
        WriteFile(insert, "insert into " + schema + "." + t.table + " (" + t.insertColumns + ") values (" +
                              t.insertValues + ");\n");
        ExpectRan(RunScript(warehouse, insert), insert);
        // The table was made anew: it holds the one row, which its view shows.
        EXPECT_EQ(warehouse.db.Query("SELECT COUNT(*) FROM " + schema + "." + t.table), (Rows{{"1"}})) << t.table;
        EXPECT_EQ(warehouse.db.Query("SELECT COUNT(*) FROM " + schema + "." + t.view), (Rows{{"1"}})) << t.view;
      }
    }
    // The key the key lines give is there.
    const std::string duplicate = warehouse.db.dir().File("duplicate.sql");
    WriteFile(duplicate, "insert into " + schema + ".orders (order_line, order_id) values (2, 1);\n");
    EXPECT_EQ(RunScript(warehouse, duplicate).exitStatus, 1);
  }
}

QEX_ON_EVERY_DATABASE(DialectDeployment);

TEST(DialectWord, AnyOtherValueIsRefusedBeforeAnyConnection) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddCustomer();
  for (const std::string& word : {std::string("Oracle"), std::string("SQLSERVER2000"),
                                  std::string("PostgreSQL "), std::string("SQL ite")}) {
    for (const char* program : {"QEXU003", "QEXU004"}) {
      SCOPED_TRACE(std::string(program) + " DDLDialect=" + word);
      std::vector<std::string> arguments = warehouse.Arguments();
      if (std::string(program) == "QEXU004") arguments = {"TargetDatabase=MSACCESS"};
      arguments.push_back("DDLDialect=" + word);
      // A connection string that cannot connect: the refusal comes first.
      if (std::string(program) == "QEXU003") arguments[0] = "DBConnectionOutParameter=Driver=No Such Driver;";
      const ProgramResult result = RunProgram(program, arguments, "", {warehouse.WriteProfile()});
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0251", "QEXS0001"})) << result.err;
      EXPECT_NE(result.err.find("The DDLDialect parameter must be PostgreSQL, MariaDB or SQLite (any letter case). "
                                "Value of DDLDialect is as follows:" +
                                word + "***"),
                std::string::npos)
          << result.err;
      EXPECT_FALSE(FileExists(warehouse.TableFile("customer")));
    }
  }
}

// An empty value, as a job template leaves it, is no value: the program's
// own dialect, byte for byte.
TEST(DialectWord, AnEmptyValueIsTheProgramsOwnDialect) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddCustomer();
  for (const char* program : {"QEXU003", "QEXU004"}) {
    std::vector<std::string> scripts;
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"DDLDialect="}, {"DDLDialect= "}}) {
      std::vector<std::string> arguments = warehouse.Arguments();
      if (std::string(program) == "QEXU004") arguments = {"TargetDatabase=MSACCESS"};
      arguments.insert(arguments.end(), extra.begin(), extra.end());
      const ProgramResult result = RunProgram(program, arguments, "", {warehouse.WriteProfile()});
      EXPECT_EQ(result.exitStatus, 0) << program << result.err;
      scripts.push_back(ReadFile(warehouse.TableFile("customer")));
    }
    EXPECT_EQ(scripts[1], scripts[0]) << program;
    EXPECT_EQ(scripts[2], scripts[0]) << program;
  }
}

// Metadata kept on another database than PostgreSQL: its tablespaces cannot
// be read, so no PostgreSQL script names one, and the run is as any other.
TEST(DialectStorage, WithoutTheDatabasesTablespacesNoClause) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddStoredTable("t", "v_t", "", "pg_default", "pg_default");
  warehouse.AddColumns("t", {{"k", "k", "int", 1, "N"}});
  std::vector<std::string> arguments = warehouse.Arguments();
  arguments.push_back("DDLDialect=PostgreSQL");
  const ProgramResult result = RunProgram("QEXU003", arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXI0003"})) << result.err;
  const std::string script = ReadFile(warehouse.TableFile("t"));
  EXPECT_EQ(script.find("pg_default"), std::string::npos) << script;
  EXPECT_EQ(script.substr(script.size() - 10), "    ) \n ;\n");
}

// The programs' own scripts of a table without key columns and of empty
// storage names: everything else byte for byte as ever.
TEST(OwnDialects, NoKeyConstraintWithoutKeysAndNoStorageClauseWithoutAName) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddStoredTable("no_key", "v_no_key", "", "DATA01", "INDEX01");
  warehouse.AddColumns("no_key", {{"a", "a", "int", 0, "N"}, {"b", "b", "int", -2, "Y"}});
  warehouse.AddStoredTable("no_storage", "v_no_storage", "", "NULL", "");
  warehouse.AddColumns("no_storage", {{"k", "k", "int", 1, "N"}});
  warehouse.AddStoredTable("index_storage_only", "v_index_storage_only", "", "", "INDEX01");
  warehouse.AddColumns("index_storage_only", {{"k", "k", "int", 1, "N"}});

  struct Expected {
    const char* program;
    const char* indexStorage;
    const char* tableStorage;
    const char* end;
  };
  const Expected programs[] = {{"QEXU003", "       on INDEX01 \n", "  on DATA01  \n", " ; "},
                               {"QEXU004", "       using index tablespace INDEX01 \n", "  tablespace DATA01  \n", " ;"}};
  const std::string column = "    (  k" + std::string(30 + 10, ' ') + "int    not null \n";
  const std::string key = "    ,  constraint          pk_";
  for (const Expected& e : programs) {
    SCOPED_TRACE(e.program);
    const ProgramResult result =
        std::string(e.program) == "QEXU003"
            ? RunProgram(e.program, warehouse.Arguments())
            : RunProgram(e.program, {"TargetDatabase=MSACCESS"}, "", {warehouse.WriteProfile()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(warehouse.TableFile("no_key")),
              "drop table dw.no_key ; \n\ncreate table dw.no_key \n    (  a" + std::string(30 + 10, ' ') +
                  "int    not null \n    ,  b" + std::string(30 + 10, ' ') + "int      \n    ) \n" + e.tableStorage +
                  e.end);
    EXPECT_EQ(ReadFile(warehouse.TableFile("no_storage")),
              "drop table dw.no_storage ; \n\ncreate table dw.no_storage \n" + column + key +
                  "no_storage      primary key\n       ( k \n       )   \n    ) \n" + e.end);
    EXPECT_EQ(ReadFile(warehouse.TableFile("index_storage_only")),
              "drop table dw.index_storage_only ; \n\ncreate table dw.index_storage_only \n" + column + key +
                  "index_storage_only      primary key\n       ( k \n       )   \n" + e.indexStorage + "    ) \n" +
                  e.end);
  }
}

}  // namespace
}  // namespace qex::test
