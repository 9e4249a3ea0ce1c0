// PostgreSQL unloads through COPY: the work file is byte for byte the one
// the ODBC path writes, for every type the COPY path takes, under the driver
// settings and session settings that change what the driver hands over;
// values the driver gives in another form send the unload the ODBC way.
#include <gtest/gtest.h>

#include <optional>

#include "copy_unload.h"
#include "mover_test_support.h"

namespace qex::test {
namespace {

// A line of COPY's text format as the driver's values: escapes decoded
// wherever they stand, \N as NULL, trailing blanks dropped; a line of
// another count of fields, or with an escape COPY does not write, is refused.
TEST(ReadCopyLine, DecodesTheLineOrRefusesIt) {
  const std::vector<CopyValueForm> forms(3, CopyValueForm::kAsIs);
  const std::vector<CopyValueForm> withBool = {CopyValueForm::kAsIs, CopyValueForm::kBool, CopyValueForm::kAsIs};
  struct Case {
    std::string line;
    const std::vector<CopyValueForm>* forms;
    std::vector<std::optional<std::string>> values;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"1\t\\N\tab\n", &forms, {"1", std::nullopt, "ab"}},
      {"a\\tb\tc  \t\\\\\n", &forms, {"a\tb", "c", "\\"}},
      {"\\n\\r x \t\t\\b\\f\\v\\q\n", &forms, {"\n\r x", "", "\b\f\vq"}},
      {"k\tt\t\\N", &withBool, {"k", "1", std::nullopt}},
      {"1\t2\n", &forms, {}},
      {"1\t2\t3\t4\n", &forms, {}},
      {"\\001\t2\t3\n", &forms, {}},
      {"a\t\\x41\t3\n", &forms, {}},
      {"a\tb\tc\\\n", &forms, {}},
      {"a\tyes\tc\n", &withBool, {}},
  };
  std::string storage;
  std::vector<ValueView> values;
  for (const Case& c : cases) {
    std::size_t column = 0;
    const bool read = ReadCopyLine(c.line, *c.forms, storage, values, column);
    ASSERT_EQ(read, !c.values.empty()) << c.line;
    if (!read) {
      EXPECT_LT(column, c.forms->size()) << c.line;
      continue;
    }
    std::vector<std::optional<std::string>> got;
    for (const ValueView& value : values) {
      got.push_back(value.isNull ? std::nullopt : std::optional<std::string>(std::string(value.text)));
    }
    EXPECT_EQ(got, c.values) << c.line;
  }
}

class MoverCopyUnload : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
    db_ = std::make_unique<TestDatabase>(TestDatabase::kPostgres);
    db_->CreateLogTables();
  }

  struct Unload {
    ProgramResult result;
    std::string file;
    std::vector<std::string> paths;  // the trace lines of the path taken
  };
  Unload Run(const std::string& table, const std::string& options, const std::string& bulkPath) const {
    std::vector<std::string> arguments =
        Join(TableArguments(*db_, "In", table), {"WorkFileName=" + work_, "DataMovementOption=Unload", "Audit=Yes",
                                                 "DebugLevel=1"});
    arguments[0] += options;
    if (!bulkPath.empty()) arguments.push_back("BulkPath=" + bulkPath);
    Unload unload{RunMover(arguments), "", {}};
    unload.file = ReadFile(work_);
    for (const std::string& line : unload.result.OutLines()) {
      if (line.rfind("Unload_Path=", 0) == 0) unload.paths.push_back(line);
    }
    return unload;
  }
  // The messages without the echo of the arguments, which differ.
  static std::vector<std::string> Numbers(const ProgramResult& r) { return MessageNumbers(r.err); }

  std::unique_ptr<TestDatabase> db_;
  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

TEST_F(MoverCopyUnload, TheWorkFileIsTheOdbcPathsForEveryTypeTaken) {
  db_->Execute(
      {"CREATE TABLE every (pk_id integer, i2 smallint, i8 bigint, n numeric, n2 numeric(12,2), f4 real, "
       "f8 double precision, vc varchar(20), tx text, ch char(5), d date, ts timestamp, t3 timestamp(3), "
       "tz timestamptz, b boolean)",
       "INSERT INTO every VALUES (1, -32768, 9223372036854775807, 123456789012345678901234567890.123456789, -1.50, "
       "1.5, 0.1, 'a b ', 'back\\slash', 'ab', '2001-02-03', '2001-02-03 04:05:06.789', '2001-02-03 04:05:06.7', "
       "'2001-02-03 04:05:06.789+02', true)",
       "INSERT INTO every VALUES (2, 32767, -9223372036854775808, 'NaN', 0, 'NaN', 'Infinity', '', '', '', "
       "'0001-01-01', '0001-01-01 00:00:00', '2001-02-03 04:05:06', '1900-01-01 00:00:00+00', false)",
       "INSERT INTO every VALUES (3, NULL, NULL, NULL, NULL, '-Infinity', '-0', NULL, NULL, NULL, NULL, NULL, NULL, "
       "NULL, NULL)",
       "INSERT INTO every VALUES (4, 0, 0, 1e-20, 99999.99, 3.4028235e38, 1e-300, '\xc3\xa9\xe6\xbc\xa2', "
       "E'tab\\there \\b\\f\\x0b\\x01', 'abcde', '9999-12-31', '1970-01-01 00:00:00.000001', NULL, "
       "'2001-06-03 12:00:00.123456-07', true)",
       "INSERT INTO every VALUES (5, 1, 1, 'Infinity', 1, 1.17549435e-38, 123456789.123456789, ' lead', "
       "repeat('long ', 2000), ' x', '2000-02-29', '2000-02-29 23:59:59.999999', NULL, '2038-01-19 03:14:08+00', "
       "NULL)",
       "INSERT INTO every VALUES (6, 2, 2, '-Infinity', -0.005, -0.0, 5e-324, 'trail   ', ' ', NULL, '1999-12-31', "
       "'1999-12-31 23:59:59', NULL, '1883-11-18 12:00:00-05', true)"});
  // The driver's settings, and session settings its ConnSettings give, that
  // change the texts it hands over: the zone of a timestamp with time zone,
  // booleans as SQL_BIT, the digits of floating-point numbers.
  const char* variants[] = {
      "",
      "ConnSettings={SET TimeZone = 'Asia/Kolkata'};",
      "ConnSettings={SET TimeZone = 'America/St_Johns'};",
      "ConnSettings={SET TimeZone = 'Europe/Amsterdam'; SET extra_float_digits = 3};",
      "BoolsAsChar=0;",
      "UseDeclareFetch=1;Fetch=2;",
      "ConnSettings={SET extra_float_digits = -3};",
  };
  for (const char* options : variants) {
    const Unload odbc = Run("every", options, "ODBC");
    const Unload copied = Run("every", options, "");
    EXPECT_EQ(odbc.result.exitStatus, 0) << options << odbc.result.err;
    EXPECT_EQ(odbc.paths, (std::vector<std::string>{"Unload_Path=ODBC (BulkPath=ODBC)"})) << options;
    EXPECT_EQ(copied.paths, (std::vector<std::string>{"Unload_Path=COPY"})) << options;
    EXPECT_EQ(copied.file, odbc.file) << options;
    EXPECT_EQ(Numbers(copied.result), Numbers(odbc.result)) << options;
    EXPECT_EQ(copied.result.exitStatus, 0) << options << copied.result.err;
  }
  EXPECT_EQ(db_->Scalar("SELECT sum(total_rows) FROM dw_audit_table WHERE field_name LIKE 'Num Recs Read%'"),
            std::to_string(6 * 2 * std::size(variants)));
}

// Values the driver hands over in another form than the server writes them
// (dates past 9999 or before Christ, infinity) and a DateStyle other than
// ISO: the unload goes the ODBC way from the start, and the file is its.
TEST_F(MoverCopyUnload, ValuesTheDriverChangesSendTheUnloadTheOdbcWay) {
  struct Case {
    const char* table;
    const char* options;
    const char* reason;
  };
  db_->Execute({"CREATE TABLE dates (pk_id integer, d date, ts timestamptz)",
                "INSERT INTO dates VALUES (1, '2001-02-03', '2001-02-03 04:05:06+00')",
                "INSERT INTO dates VALUES (2, 'infinity', '2001-02-03 04:05:06+00')",
                "CREATE TABLE eras (pk_id integer, ts timestamp)",
                "INSERT INTO eras VALUES (1, '2001-02-03 04:05:06')",
                "INSERT INTO eras VALUES (2, '0044-03-15 12:00:00 BC')",
                "CREATE TABLE far (pk_id integer, d date)", "INSERT INTO far VALUES (1, '10000-01-01')",
                "CREATE TABLE plain (pk_id integer, d date)", "INSERT INTO plain VALUES (1, '2001-02-03')",
                "CREATE TABLE kinds (pk_id integer, t time, j json)", "INSERT INTO kinds VALUES (1, '04:05', '{}')"});
  const Case cases[] = {
      {"dates", "", "row 2 column d holds a value in a form"},
      {"eras", "", "row 2 column ts holds a value in a form"},
      {"far", "", "row 1 column d holds a value in a form"},
      {"plain", "ConnSettings={SET DateStyle = 'SQL, DMY'};", "row 1 column d holds a value in a form"},
      {"kinds", "", "column t is of a type"},
  };
  for (const Case& c : cases) {
    const Unload odbc = Run(c.table, c.options, "ODBC");
    const Unload copied = Run(c.table, c.options, "");
    EXPECT_EQ(copied.file, odbc.file) << c.table;
    EXPECT_EQ(Numbers(copied.result), Numbers(odbc.result)) << c.table;
    ASSERT_FALSE(copied.paths.empty()) << c.table;
    EXPECT_NE(copied.paths.back().find("Unload_Path=ODBC ("), std::string::npos) << copied.paths.back();
    EXPECT_NE(copied.paths.back().find(c.reason), std::string::npos) << copied.paths.back();
  }
}

// The refusals of the work file's writer are the ODBC path's, row and
// column named alike; an empty table is refused before the file is touched.
TEST_F(MoverCopyUnload, RowsTheWorkFileCannotCarryAreRefusedAsOnTheOdbcPath) {
  db_->Execute({"CREATE TABLE bad (pk_id integer, note text)", "INSERT INTO bad VALUES (1, 'fine')",
                "INSERT INTO bad VALUES (2, 'a~b')", "CREATE TABLE none (pk_id integer)"});
  for (const char* table : {"bad", "none"}) {
    WriteFile(work_, "yesterday's file\n");
    const Unload odbc = Run(table, "", "ODBC");
    WriteFile(work_, "yesterday's file\n");
    const Unload copied = Run(table, "", "");
    EXPECT_EQ(copied.result.exitStatus, 1) << table;
    EXPECT_EQ(Numbers(copied.result), Numbers(odbc.result)) << table;
    EXPECT_EQ(copied.result.ErrLines().size(), odbc.result.ErrLines().size()) << table;
    EXPECT_EQ(copied.file, "yesterday's file\n") << table;
  }
  const Unload refused = Run("bad", "", "");
  EXPECT_NE(refused.result.err.find("row 2 column note"), std::string::npos) << refused.result.err;
}

}  // namespace
}  // namespace qex::test
