// A warehouse with the DDL metadata tables, in schema dw: on PostgreSQL
// named catalog.dw.table, on SQLite and MariaDB bare (TargetDatabase=
// MSACCESS: the connection's database, where a MariaDB schema dw would be
// a database shared by every test) with dw still written into the scripts.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {

struct ColumnRow {
  std::string column_name;
  std::string view_column_name;
  std::string data_type;
  int key_position;
  std::string nullable;  // "NULL" for a null value
};

class DdlWarehouse {
 public:
  explicit DdlWarehouse(TestDatabase::Kind kind) : db(kind) {
    if (kind == TestDatabase::kPostgres) db.Execute({"CREATE SCHEMA dw"});
    db.Execute({"CREATE TABLE " + Prefix() +
                    "dw_ddl_gen_table (process_row varchar(1), table_name varchar(300), view_name varchar(300), "
                    "view_level varchar(300), table_storage varchar(300), index_storage varchar(300), "
                    "table_ddl_file varchar(1200), view_ddl_file varchar(1200), remark varchar(20))",
                "CREATE TABLE " + Prefix() +
                    "dw_ddl_gen_columns (table_name varchar(300), column_name varchar(300), "
                    "view_column_name varchar(300), data_type varchar(40), col_number_in_table integer, "
                    "key_position varchar(20), nullable varchar(5))"});
    backslashEscapes_ = kind == TestDatabase::kMariaDb &&
                        db.Scalar("SELECT @@sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'") == Value("0");
  }

  std::string Prefix() const { return db.kind() == TestDatabase::kPostgres ? "dw." : ""; }

  // A table row; its scripts go to <dir>/<table>.sql and <dir>/<view>.sql
  // unless paths are given.
  void AddTable(const std::string& processRow, const std::string& table, const std::string& view,
                const std::string& viewLevel = "detail", std::string tableFile = "", std::string viewFile = "") {
    if (tableFile.empty()) tableFile = TableFile(table);
    if (viewFile.empty()) viewFile = ViewFile(view);
    db.Execute({"INSERT INTO " + Prefix() + "dw_ddl_gen_table VALUES (" + Literal(processRow) + ", " +
                Literal(table) + ", " + Literal(view) + ", " + Literal(viewLevel) + ", 'DATA01', 'INDEX01', " +
                Literal(tableFile) + ", " + Literal(viewFile) + ", 'ignored')"});
  }

  // A selected table row with the storage names given ("NULL" for a null
  // value), its scripts in the usual files.
  void AddStoredTable(const std::string& table, const std::string& view, const std::string& viewLevel,
                      const std::string& tableStorage, const std::string& indexStorage) {
    AddTable("y", table, view, viewLevel);
    db.Execute({"UPDATE " + Prefix() + "dw_ddl_gen_table SET table_storage = " + Literal(tableStorage) +
                ", index_storage = " + Literal(indexStorage) + " WHERE table_name = " + Literal(table)});
  }

  void AddColumns(const std::string& table, const std::vector<ColumnRow>& rows) {
    std::string values;
    int number = 0;
    for (const ColumnRow& row : rows) {
      values += std::string(values.empty() ? "" : ", ") + "(" + Literal(table) + ", " + Literal(row.column_name) +
                ", " + Literal(row.view_column_name) + ", " + Literal(row.data_type) + ", " +
                std::to_string(++number) + ", " + Literal(std::to_string(row.key_position)) + ", " +
                Literal(row.nullable) + ")";
    }
    db.Execute({"INSERT INTO " + Prefix() + "dw_ddl_gen_columns VALUES " + values});
  }

  // The worked example: customer with three columns, two of them keys.
  void AddCustomer(const std::string& table = "customer", const std::string& view = "v_customer") {
    AddTable("y", table, view);
    AddColumns(table, {{"customer_id", "customer_id", "int", 1, "N"},
                       {"customer_name", "name", "varchar(50)", 0, "Y"},
                       {"region_code", "region", "char(2)", 2, "n"}});
  }

  std::string TableFile(const std::string& table) const { return db.dir().File(table + ".sql"); }
  std::string ViewFile(const std::string& view) const { return db.dir().File(view + ".sql"); }

  // Arguments that name the warehouse and schema dw for QEXU003.
  std::vector<std::string> Arguments() const {
    if (db.kind() == TestDatabase::kPostgres) {
      return {"DBConnectionOutParameter=" + db.connectionString(), "OutCatalogName=" + db.catalog(),
              "OutSchemaName=dw"};
    }
    return {"DBConnectionOutParameter=" + db.connectionString(), "TargetDatabase=MSACCESS", "OutSchemaName=dw"};
  }

  // A QEXU004 profile file for the warehouse; returns its environment entry.
  std::string WriteProfile(const std::string& extraConnectionAttributes = "", const std::string& schema = "dw") const {
    const std::string path = db.dir().File("qexu004.profile");
    WriteFile(path, "# warehouse of the test\nConnectionString=" + db.connectionString() +
                        extraConnectionAttributes + "\nCatalogName=" + db.catalog() + "\n  schemaname = " + schema +
                        " \n");
    return "QEXU004_PROFILE=" + path;
  }

  // A string literal for the fixture's own statements; a MariaDB session
  // without NO_BACKSLASH_ESCAPES also reads a backslash as an escape.
  std::string Literal(const std::string& text) const {
    if (text == "NULL") return text;
    std::string literal = "'";
    for (char c : text) {
      literal.push_back(c);
      if (c == '\'' || (c == '\\' && backslashEscapes_)) literal.push_back(c);
    }
    return literal + "'";
  }

  TestDatabase db;

 private:
  bool backslashEscapes_ = false;
};

inline bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

}  // namespace qex::test
