// Runs of QEXU003 over several tables: selection, tables that fail or are
// refused among good ones, and the failures that end a run at the start.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ddlgen/ddl_warehouse.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

// The parameter is the database kind, and the test bodies read it through GetParam(). They build
// their own DdlWarehouse from it after QEX_REQUIRE_DATABASE, so no metadata passes from one test
// to the next.
class GeneratorRun : public ::testing::TestWithParam<TestDatabase::Kind> {};

// Two good tables stand around one without column rows, so the scripts of "third" show that the
// run goes on after a failed table. The exit status is still 1, because one failed table is enough
// to fail the run.
TEST_P(GeneratorRun, OnlyRowsFlaggedYAreProcessedAndATableWithoutColumnsFails) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // The run below uses Audit=Yes and the last check reads dw_audit_table, so the log tables have
  // to exist first. They go into the same schema as the metadata: dw on PostgreSQL, none
  // elsewhere.
  warehouse.db.CreateLogTables(warehouse.Prefix().empty() ? "" : "dw");
  warehouse.AddCustomer("first", "v_first");
  // The upper-case flag shows that "Y" selects a row as "y" does. No AddColumns call follows, and
  // that is what makes this table fail with QEXS0139.
  warehouse.AddTable("Y", "no_columns", "v_no_columns");
  warehouse.AddCustomer("third", "v_third");
  for (const char* flag : {"n", "N", "NULL"}) {
    // Gives skipped_n, skipped_N and skipped_null; the flag "NULL" is written by Literal() as a
    // real null. For "N" the second character read is the string's terminating zero, so the test
    // of flag[1] stays within the array.
    const std::string table = std::string("skipped_") + (flag[0] == 'N' && flag[1] == 'U' ? "null" : flag);
    warehouse.AddTable(flag, table, "v_" + table);
    warehouse.AddColumns(table, {{"c", "c", "int", 0, "Y"}});
  }
  // An earlier script under the failing table's name: the check for "kept" below proves that the
  // table is refused before its script file is opened for writing, which would have emptied it.
  WriteFile(warehouse.TableFile("no_columns"), "kept");

  std::vector<std::string> arguments = warehouse.Arguments();
  arguments.push_back("Audit=Yes");
  const ProgramResult result = RunProgram("QEXU003", arguments);

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0139", "QEXS0001", "QEXI0003"}));
  // The query as the message quotes it: the table name stays a question mark because it is a bound
  // value, and the value follows in parentheses. Only PostgreSQL names the table with catalog and
  // schema.
  const std::string query = "select * from " + (GetParam() == TestDatabase::kPostgres
                                                     ? warehouse.db.catalog() + ".dw.dw_ddl_gen_columns"
                                                     : std::string("dw_ddl_gen_columns")) +
                            " where table_name = ? order by col_number_in_table (table_name: no_columns)***";
  EXPECT_NE(result.err.find("is as follows:" + query), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(warehouse.TableFile("no_columns")), "kept");
  EXPECT_FALSE(FileExists(warehouse.ViewFile("v_no_columns")));
  for (const char* table : {"first", "third"}) {
    EXPECT_NE(ReadFile(warehouse.TableFile(table)).find(std::string("create table dw.") + table), std::string::npos);
    EXPECT_NE(ReadFile(warehouse.ViewFile(std::string("v_") + table)).find("from dw."), std::string::npos);
  }
  for (const char* table : {"skipped_n", "skipped_N", "skipped_null"}) EXPECT_FALSE(FileExists(warehouse.TableFile(table)));
  // The count is of rows selected, not of tables written: first, no_columns and third make 3,
  // although no_columns failed. The three skipped rows are not in it.
  EXPECT_EQ(warehouse.db.Query("SELECT program_name, field_name, total_rows FROM " + warehouse.Prefix() + "dw_audit_table"),
            (Rows{{"QEXU003", "Num Records Read from dw ddl gen table:", "3"}}));
}

// Three tables fail at different points, opening the table script, opening the view script and
// writing, and each has its own message number. Customer is added last, so its script shows that
// none of the failures stopped the run.
TEST_P(GeneratorRun, UnwritableScriptPathsFailOnlyTheirTable) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // Nothing creates these directories, so opening a file below them fails with the system's "No
  // such file or directory", which the messages must pass on.
  const std::string missingDir = warehouse.db.dir().File("no/such/dir");
  const std::vector<ColumnRow> columns = {{"c", "c", "int", 1, "N"}};
  warehouse.AddTable("y", "bad_table_file", "v_bad_table_file", "", missingDir + "/t.sql");
  warehouse.AddColumns("bad_table_file", columns);
  warehouse.AddTable("y", "bad_view_file", "v_bad_view_file", "", "", missingDir + "/v.sql");
  warehouse.AddColumns("bad_view_file", columns);
  // /dev/full opens like any file and refuses the data only when it is written. The failure is
  // therefore QEXS0245 with the file's name and not QEXS0140, the number for a table script that
  // cannot be opened.
  warehouse.AddTable("y", "full_disk", "v_full_disk", "", "/dev/full");
  warehouse.AddColumns("full_disk", columns);
  warehouse.AddCustomer();
  // Earlier content for the script whose partner cannot be opened, once in each direction. It
  // survives only if neither file is emptied before both are known to open.
  WriteFile(warehouse.TableFile("bad_view_file"), "old script");
  WriteFile(warehouse.ViewFile("v_bad_table_file"), "old view");

  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0140", "QEXS0001", "QEXS0141",
                                                 "QEXS0001", "QEXS0245", "QEXS0001", "QEXI0003"}));
  EXPECT_NE(result.err.find("Value of Output File for Table DDL is as follows:" + missingDir + "/t.sql (No such file or directory)***"),
            std::string::npos);
  EXPECT_NE(result.err.find("Value of Output File for View DDL is as follows:" + missingDir + "/v.sql (No such file or directory)***"),
            std::string::npos);
  EXPECT_NE(result.err.find("File: /dev/full: "), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(warehouse.ViewFile("v_bad_table_file")), "old view");
  // The table whose view script cannot be opened keeps its earlier table script.
  EXPECT_EQ(ReadFile(warehouse.TableFile("bad_view_file")), "old script");
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")).substr(0, 25), "drop table dw.customer ; ");
}

// What the scripts cannot carry whole refuses the table, never cut.
TEST_P(GeneratorRun, TablesTheScriptsCannotCarryAreRefused) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // The detail is the end of the message text. Its closing *** matters: with it, "at most 31***"
  // cannot match a longer number that merely begins with 31.
  struct Case {
    const char* table;
    std::vector<ColumnRow> columns;
    const char* number;
    const char* detail;
  };
  // The first two cases are one character over their limits: 32 for a data_type of at most 31, and
  // "yes" for a nullable of at most 2. The key position 300 is refused under a number of its own,
  // QEXS0243.
  const Case cases[] = {
      {"long_type", {{"c", "c", "int", 1, "N"}, {"d", "d", std::string(32, 'x'), 0, "Y"}}, "QEXS0242",
       "Table: long_type, column: d in dw_ddl_gen_columns, field: data_type, 32 characters, at most 31***"},
      {"long_nullable", {{"c", "c", "int", 1, "yes"}}, "QEXS0242", "field: nullable, 3 characters, at most 2***"},
      {"wide_key", {{"c", "c", "int", 300, "N"}}, "QEXS0243", "column: c in dw_ddl_gen_columns, key_position: 300***"},
  };
  for (const Case& c : cases) {
    warehouse.AddTable("y", c.table, std::string("v_") + c.table);
    warehouse.AddColumns(c.table, c.columns);
  }
  std::vector<ColumnRow> many;
  // Makes c0 to c1000, which is 1001 rows and one more than a table may have. Only c0 is a key
  // column, so the row count is the one thing wrong with the table.
  for (int i = 0; i < 1001; ++i) many.push_back({"c" + std::to_string(i), "c", "int", i == 0 ? 1 : 0, "N"});
  warehouse.AddTable("y", "too_many", "v_too_many");
  warehouse.AddColumns("too_many", many);
  // Without its last row the list is c0 to c999, exactly the 1000 allowed. The same rows thus test
  // both sides of the limit.
  many.pop_back();
  warehouse.AddTable("y", "just_enough", "v_just_enough");
  warehouse.AddColumns("just_enough", many);
  // One character over the 255 allowed. With ".sql" added the file name would have 260 characters,
  // more than the usual Linux file systems take, so a missing file would prove nothing and the
  // refusal is checked by its message alone.
  warehouse.AddTable("y", std::string(256, 't'), "v_long_name");
  warehouse.AddColumns(std::string(256, 't'), {{"c", "c", "int", 1, "N"}});

  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());

  EXPECT_EQ(result.exitStatus, 1);
  // The pairs follow the order in which the tables were added: the three cases, too_many, then the
  // long name. The table just_enough lies between the last two and adds no message.
  EXPECT_EQ(MessageNumbers(result.err),
            (Numbers{"QEXI0001", "QEXI0002", "QEXS0242", "QEXS0001", "QEXS0242", "QEXS0001", "QEXS0243", "QEXS0001",
                     "QEXS0241", "QEXS0001", "QEXS0242", "QEXS0001", "QEXI0003"}));
  for (const Case& c : cases) {
    EXPECT_NE(result.err.find(c.detail), std::string::npos) << c.detail;
    EXPECT_FALSE(FileExists(warehouse.TableFile(c.table)));
    EXPECT_FALSE(FileExists(warehouse.ViewFile(std::string("v_") + c.table)));
  }
  EXPECT_NE(result.err.find("more than 1000 rows in the dw ddl gen columns table; no script of the table is "
                            "written. Table: too_many***"),
            std::string::npos);
  EXPECT_NE(result.err.find("field: table_name, 256 characters, at most 255***"), std::string::npos);
  EXPECT_FALSE(FileExists(warehouse.TableFile("too_many")));
  const std::string enough = ReadFile(warehouse.TableFile("just_enough"));
  // The last permitted column must be there, since a list cut short would also lack c1000. The
  // check after it makes sure that no rows of too_many came in.
  EXPECT_NE(enough.find("    ,  c999 "), std::string::npos);
  EXPECT_EQ(enough.find("c1000"), std::string::npos);
}

// Values come trimmed, nulls as empty texts, numbers by their leading digits;
// a quote in a table name selects that table's column rows.
TEST_P(GeneratorRun, ValuesAsTheDatabaseGivesThem) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  const std::string shared = warehouse.TableFile("shared");
  // The view level is given as "d", and the view script expected below carries it as level_col =
  // 'detail'.
  warehouse.AddTable("y", "o'brien", "v_obrien", "d");
  // Written directly because ColumnRow holds key_position as an int and so cannot express '1.5' or
  // a null. The blanks after varchar(50) and the null nullable are the other values under test.
  warehouse.db.Execute({"INSERT INTO " + warehouse.Prefix() + "dw_ddl_gen_columns VALUES "
                        "('o''brien', 'half_key', 'h', 'varchar(50)   ', 1, '1.5', NULL), "
                        "('o''brien', 'null_key', 'n', 'int', 2, NULL, 'no')"});
  warehouse.AddTable("y", "earlier", "v_earlier", "", shared);
  warehouse.AddColumns("earlier", {{"c", "c", "int", 1, "N"}});
  warehouse.AddTable("y", "later", "v_later", "", shared);
  warehouse.AddColumns("later", {{"c", "c", "int", 1, "N"}});

  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());

  // Two tables that share one table script are no error: the later one simply overwrites the file.
  // Only a table whose own two scripts name the same file is refused.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(warehouse.ViewFile("v_obrien")),
            "drop view dw.v_obrien;  \n \ncreate view dw.v_obrien \n    (  h \n    ,  n \n    ) \n    as select\n"
            "       half_key \n    ,  null_key \n    from dw.o'brien \n    where level_col = 'detail' \n \n  ;");
  const std::vector<std::string> lines = SplitLines(ReadFile(warehouse.TableFile("o'brien")));
  // An assertion that ends the test here, because the lines below are read by index and a shorter
  // script would be read past its end.
  ASSERT_GE(lines.size(), 9u);
  // The name fills 31 places, here 8 letters and 23 blanks, and 10 more blanks follow. The 6
  // blanks after the type belong to the script; the 3 stored with the value would make 9 if it
  // were not trimmed. A null nullable gives no "not null", while 'no' in the next line does.
  EXPECT_EQ(lines[3], "    (  half_key" + std::string(23 + 10, ' ') + "varchar(50)      ");
  EXPECT_EQ(lines[4], "    ,  null_key" + std::string(23 + 10, ' ') + "int    not null ");
  EXPECT_EQ(lines[6], "       ( half_key ");
  // The key position '1.5' counts as 1 and makes half_key a key column. The null position of
  // null_key counts as no key, so the list closes right after one name.
  EXPECT_EQ(lines[7], "       )   ");
  // The later row's script replaced the first one's in the shared file.
  EXPECT_EQ(ReadFile(shared).substr(0, 23), "drop table dw.later ; \n");
}

// A table's name reaches the columns query as a bound value: quotes and
// backslashes select that table's rows whatever the server's escaping
// rules, by both generators: on PostgreSQL with standard_conforming_strings
// on and off (off: a backslash escapes a quote inside a literal), on MariaDB
// with and without NO_BACKSLASH_ESCAPES in the session's sql_mode.
TEST_P(GeneratorRun, QuotesAndBackslashesInATableNameSelectItsOwnColumns) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // As C++ literals these stand for it\'s, o'brien, back\\slash and \' or 1=1 --. The last shows
  // why binding matters: with its quote doubled inside a literal, a server that reads \' as an
  // escaped quote would end the literal at the second quote and then select the rows of every
  // table.
  const std::vector<std::string> names = {"it\\'s", "o'brien", "back\\\\slash", "\\' or 1=1 --"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index goes into the column name, so col_2 in a script tells that the rows of names[2]
    // were read. The view names are plain, which keeps the quotes and backslashes to the table
    // names.
    warehouse.AddTable("y", names[i], "v_" + std::to_string(i));
    warehouse.AddColumns(names[i], {{"col_" + std::to_string(i), "c", "int", 1, "N"}});
  }
  struct Setting {
    std::string databaseDefault;  // a statement that sets it for the database
    std::string connection;       // or attributes that set it for the session
  };
  // The first round runs with the server's settings as they are; the rounds added below change
  // them. On SQLite it is the only round.
  std::vector<Setting> settings = {{"", ""}};
  if (GetParam() == TestDatabase::kPostgres) {
    // A default set for the database holds for sessions opened afterwards, which includes those of
    // the programs started in this round. It is not set back, so this has to stay the last
    // PostgreSQL setting.
    settings.push_back({"ALTER DATABASE " + warehouse.db.catalog() + " SET standard_conforming_strings = off", ""});
  }
  if (GetParam() == TestDatabase::kMariaDb) {
    // The driver runs this statement on connecting, so only sessions with this attribute are
    // changed. CONCAT keeps the modes already set, and the braces let the connection string carry
    // the commas, parentheses and equals sign inside the value.
    settings.push_back({"", "INITSTMT={SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')};"});
  }
  for (const Setting& setting : settings) {
    if (!setting.databaseDefault.empty()) warehouse.db.Execute({setting.databaseDefault});
    const std::string connection = warehouse.db.connectionString() + setting.connection;
    const std::string escapes = GetParam() == TestDatabase::kPostgres ? "SHOW standard_conforming_strings"
                                : GetParam() == TestDatabase::kMariaDb ? "SELECT @@sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'"
                                                                       : "SELECT 1";
    // Read through a new connection with the same attributes, so the trace shows the mode the
    // programs meet. It is only shown on a failure and not itself checked.
    const std::string mode = Scalar(connection, escapes).value_or("NULL");
    for (const char* program : {"QEXU003", "QEXU004"}) {
      SCOPED_TRACE(std::string(program) + " " + escapes + ": " + mode);
      // Scripts of the round before would satisfy the checks below even if this run wrote nothing,
      // so they are removed first.
      for (const std::string& name : names) std::remove(warehouse.TableFile(name).c_str());
      std::vector<std::string> arguments = warehouse.Arguments();
      arguments[0] = "DBConnectionOutParameter=" + connection;
      std::vector<std::string> environment;
      // The profile carries its own connection string, so the session's attribute has to be put
      // there as well; otherwise QEXU004 could run without the setting under test.
      if (std::string(program) == "QEXU004") environment.push_back(warehouse.WriteProfile(setting.connection));

      const ProgramResult result = RunProgram(program, arguments, "", environment);

      EXPECT_EQ(result.exitStatus, 0) << result.err;
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string script = ReadFile(warehouse.TableFile(names[i]));
        for (std::size_t j = 0; j < names.size(); ++j) {
          // A script must name its own column and none of the other three. The comparison with i
          // == j checks both, so rows missing and rows too many fail alike.
          EXPECT_EQ(script.find("col_" + std::to_string(j)) != std::string::npos, i == j) << names[i] << "\n" << script;
        }
        EXPECT_NE(script.find("create table dw." + names[i] + " "), std::string::npos) << script;
      }
    }
  }
}

TEST_P(GeneratorRun, StartUpFailuresEndTheRunAtOnce) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // The only table row is not selected, which gives the first case its failure. The tables
  // themselves are still intact at that point.
  warehouse.AddTable("n", "unselected", "v_unselected");
  const std::string prefix = warehouse.Prefix();
  struct Case {
    const char* name;
    std::vector<std::string> setup;  // statements run before
    Numbers numbers;
    const char* function;  // of the last two messages
    std::string quoted;
  };
  const std::string columnsTable = GetParam() == TestDatabase::kPostgres
                                       ? warehouse.db.catalog() + ".dw.dw_ddl_gen_columns"
                                       : std::string("dw_ddl_gen_columns");
  const std::string tableTable = GetParam() == TestDatabase::kPostgres
                                     ? warehouse.db.catalog() + ".dw.dw_ddl_gen_table"
                                     : std::string("dw_ddl_gen_table");
  // The order matters, since the cases share one warehouse and their renames are not undone. In
  // the last case both metadata tables are gone, yet only the one of tables is reported, which
  // shows that the run ends at the first failure.
  const Case cases[] = {
      {"no selected row", {}, {"QEXI0001", "QEXI0002", "QEXS0137", "QEXS0001"}, "f1000_initialise_part2",
       "is as follows:SELECT * FROM " + tableTable + " where process_row = 'y' or process_row = 'Y'***"},
      {"no columns table",
       {"ALTER TABLE " + prefix + "dw_ddl_gen_columns RENAME TO gone_columns"},
       {"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0136", "QEXS0001", "QEXS0117", "QEXS0001"},
       "f1000_initialise_part2",
       "is as follows:SELECT * FROM " + columnsTable + "***"},
      {"no table table",
       {"ALTER TABLE " + prefix + "dw_ddl_gen_table RENAME TO gone_table"},
       {"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0135", "QEXS0001", "QEXS0117", "QEXS0001"},
       "f1000_initialise_part2",
       "is as follows:SELECT * FROM " + tableTable + "***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warehouse.db.Execute(c.setup);
    const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());
    EXPECT_EQ(result.exitStatus, 1);
    Numbers numbers = MessageNumbers(result.err);
    // Only neighbours that are equal are merged: QEXS9001 twice in a row becomes one, while the
    // two QEXS0001 stay because QEXS0117 stands between them.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());  // one or more diagnostic lines
    EXPECT_EQ(numbers, c.numbers) << result.err;
    EXPECT_NE(result.err.find(c.quoted), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Issuing Function Name=" + std::string(c.function) + "; Error Message Number=QEXS0001"),
              std::string::npos);
  }

  // An unknown driver fails before any server is reached, so this part gives the same result for
  // each database kind. The connection string has a password in order to show that the messages
  // mask it.
  const ProgramResult refused = RunProgram(
      "QEXU003", {"DBConnectionOutParameter=Driver=No Such Driver;UID=u;PWD=secret;", "OutSchemaName=dw"});
  EXPECT_EQ(refused.exitStatus, 1);
  Numbers numbers = MessageNumbers(refused.err);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  EXPECT_EQ(numbers, (Numbers{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0010", "QEXS0001", "QEXS0138", "QEXS0001"}));
  // The first *** replaces the password; the one after the semicolon is the mark that closes a
  // quoted value in the messages.
  EXPECT_NE(refused.err.find("is as follows:Driver=No Such Driver;UID=u;PWD=***;***"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("secret"), std::string::npos);
}

QEX_ON_EVERY_DATABASE(GeneratorRun);

// A column row that cannot be read part way through the list fails the
// table: a script from the rows before it would describe a wrong table.
// PostgreSQL read through a cursor a row at a time (UseDeclareFetch=1;
// Fetch=1) gives the row's error at its fetch, not at the query. (The
// SQLite driver reads a query with bound values whole at its execution.)
TEST(GeneratorFetch, AFailingColumnRowFailsItsTableOnly) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  DdlWarehouse warehouse(TestDatabase::kPostgres);
  // The view takes the table's name, so the generator reads it unawares. Only the row named
  // 'broken' reaches the division: its name has 6 letters, so it computes 1 / (6 - 6). With
  // sorting discouraged the rows come through the index one at a time; a sort would have to read
  // them all before giving the first.
  warehouse.db.Execute({"ALTER TABLE dw.dw_ddl_gen_columns RENAME TO column_rows",
                        "CREATE VIEW dw.dw_ddl_gen_columns AS SELECT table_name, column_name, view_column_name, "
                        "data_type, col_number_in_table, CASE WHEN column_name = 'broken' THEN "
                        "CAST(1 / (length(column_name) - 6) AS varchar) ELSE key_position END AS key_position, "
                        "nullable FROM dw.column_rows",
                        // Rows in the index's order, each computed as it is fetched.
                        "CREATE INDEX column_order ON dw.column_rows (table_name, col_number_in_table)",
                        "ALTER DATABASE " + warehouse.db.catalog() + " SET enable_sort = off"});
  warehouse.AddTable("y", "broken_table", "v_broken_table");
  // The rows go into the renamed table, since AddColumns would insert into the view, whose
  // key_position is computed and takes no value. The failing row is the second of three, so one
  // good row has been read when the error comes.
  warehouse.db.Execute({"INSERT INTO dw.column_rows VALUES ('broken_table', 'a', 'a', 'int', 1, '1', 'N'), "
                        "('broken_table', 'broken', 'b', 'int', 2, '0', 'N'), "
                        "('broken_table', 'c', 'c', 'int', 3, '0', 'N')"});
  warehouse.AddTable("y", "customer", "v_customer");
  warehouse.db.Execute(
      {"INSERT INTO dw.column_rows VALUES ('customer', 'customer_id', 'customer_id', 'int', 1, '1', 'N')"});

  std::vector<std::string> arguments = warehouse.Arguments();
  // Works by appending to the first argument, which has to be the connection string, and needs
  // that string to end in a semicolon.
  arguments[0] += "UseDeclareFetch=1;Fetch=1;";
  const ProgramResult result = RunProgram("QEXU003", arguments);

  EXPECT_EQ(result.exitStatus, 1);
  Numbers numbers = MessageNumbers(result.err);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  EXPECT_EQ(numbers, (Numbers{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0240", "QEXS0001", "QEXI0003"})) << result.err;
  EXPECT_NE(result.err.find("division by zero"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("is as follows:select * from " + warehouse.db.catalog() +
                            ".dw.dw_ddl_gen_columns where table_name = ? "
                            "order by col_number_in_table (table_name: broken_table)***"),
            std::string::npos)
      << result.err;
  // Neither file may exist although the row 'a' was read without error: the scripts are begun only
  // once the whole column list is in.
  EXPECT_FALSE(FileExists(warehouse.TableFile("broken_table")));
  EXPECT_FALSE(FileExists(warehouse.ViewFile("v_broken_table")));
  EXPECT_TRUE(FileExists(warehouse.TableFile("customer")));
}

}  // namespace
}  // namespace qex::test

namespace qex::test {
namespace {

// A metadata table narrower than the positions read refuses each table.
TEST(GeneratorShape, NarrowMetadataTablesRefuseTheirTables) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddTable("y", "t", "v");
  // Rebuilds the columns table without nullable, its seventh and last column. The row is inserted
  // by hand with six values because AddColumns writes seven. It gives table t a column row, so
  // that the missing column and not an empty list is what refuses it.
  warehouse.db.Execute({"CREATE TABLE narrow AS SELECT table_name, column_name, view_column_name, data_type, "
                        "col_number_in_table, key_position FROM dw_ddl_gen_columns",
                        "DROP TABLE dw_ddl_gen_columns", "ALTER TABLE narrow RENAME TO dw_ddl_gen_columns",
                        "INSERT INTO dw_ddl_gen_columns VALUES ('t', 'c', 'c', 'int', 1, '1')"});
  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0244", "QEXS0001", "QEXI0003"}));
  EXPECT_NE(result.err.find("Table: dw_ddl_gen_columns, columns needed: 7, columns found: 6***"), std::string::npos)
      << result.err;
  EXPECT_FALSE(FileExists(warehouse.TableFile("t")));
}

}  // namespace
}  // namespace qex::test
