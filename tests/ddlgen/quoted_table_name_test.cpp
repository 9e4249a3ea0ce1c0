// A table name the metadata gives quoted, as a name with a blank or a quote
// in it must be: the key constraint's name is then the whole name quoted
// ("pk_my table"), which each database takes; pk_ before a quoted name
// would be two tokens. A plain name keeps its line as ever.
#include <gtest/gtest.h>

#include <algorithm>

#include "ddlgen/ddl_dialect_of.h"
#include "ddlgen/ddl_scripts.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

std::string ConstraintLine(const std::vector<std::string>& lines) {
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("constraint") != std::string::npos; });
  return line == lines.end() ? std::string() : *line;
}

DdlColumnList KeyAndValue() {
  DdlColumnList columns(2);
  columns[0].column_name = "id";
  columns[0].data_type = "int";
  columns[0].key_position = 1;
  columns[0].nullable = "N";
  columns[1].column_name = "note";
  columns[1].data_type = "varchar(10)";
  columns[1].nullable = "Y";
  return columns;
}

TEST(KeyConstraintName, TheWholeNameIsQuotedAsTheTableNameIs) {
  const struct {
    const char* table;
    const char* constraint;
  } cases[] = {
      {"orders", "pk_orders"},
      {"\"my table\"", "\"pk_my table\""},
      {"\"say \"\"hi\"\"\"", "\"pk_say \"\"hi\"\"\""},
      {"`my table`", "`pk_my table`"},
      {"`a``b`", "`pk_a``b`"},
      {"[my table]", "[pk_my table]"},
      {"\"", "pk_\""},  // no name between quotes: written as given
  };
  for (const auto& c : cases) {
    DdlTable table;
    table.table_name = c.table;
    EXPECT_EQ(ConstraintLine(TableScriptLines("s", table, KeyAndValue(), kFilegroupDialect)),
              std::string("    ,  constraint          ") + c.constraint + "      primary key\n")
        << c.table;
  }
}

class QuotedTableScript : public ::testing::TestWithParam<Kind> {};

// The script of a table named with a blank and a quote runs on the database
// and gives it its key under the whole name.
TEST_P(QuotedTableScript, RunsAndNamesTheKey) {
  QEX_REQUIRE_DATABASE(GetParam());
  TestDatabase db(GetParam());
  const bool maria = GetParam() == Kind::kMariaDb;
  const char* word = GetParam() == Kind::kSqlite ? "SQLite" : maria ? "MariaDB" : "PostgreSQL";
  const std::optional<DdlDialect> dialect = DdlDialectOf(word, kFilegroupDialect);
  ASSERT_TRUE(dialect);
  DdlTable table;
  table.table_name = maria ? "`my ``odd`` table`" : "\"my \"\"odd\"\" table\"";
  const std::string schema = GetParam() == Kind::kSqlite ? "main" : db.schema();
  std::string script;
  for (const std::string& line : TableScriptLines(schema, table, KeyAndValue(), *dialect)) script += line;
  // As an operator runs it: through QEXU002, on a first deployment and again.
  db.CreateLogTables();
  const std::string file = db.dir().File("table.sql");
  WriteFile(file, script);
  for (int deployment = 1; deployment <= 2; ++deployment) {
    const ProgramResult ran = RunProgram("QEXU002", {"SQLFileName=" + file, "DBConnectionOutParameter=" +
                                                     db.connectionString(), "TargetDatabase=MSACCESS"});
    ASSERT_EQ(ran.exitStatus, 0) << script << ran.err;
  }
  db.Execute({"INSERT INTO " + schema + "." + table.table_name + " VALUES (1, 'a')"});
  EXPECT_EQ(db.Query("SELECT id, note FROM " + schema + "." + table.table_name), (Rows{{"1", "a"}}));
  const std::string keyName =
      GetParam() == Kind::kSqlite
          ? "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%constraint          \"pk_my \"\"odd\"\" table\"%'"
      : maria ? "SELECT count(*) FROM information_schema.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = DATABASE() AND "
                "TABLE_NAME = 'my `odd` table' AND CONSTRAINT_TYPE = 'PRIMARY KEY'"
              : "SELECT count(*) FROM pg_catalog.pg_constraint WHERE conname = 'pk_my \"odd\" table'";
  EXPECT_EQ(db.Scalar(keyName), Value("1")) << script;
}

QEX_ON_EVERY_DATABASE(QuotedTableScript);

}  // namespace
}  // namespace qex::test
