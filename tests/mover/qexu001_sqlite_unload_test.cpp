// SQLite unloads through libsqlite3 itself: the work file is byte for byte
// the one the ODBC path writes, for values of every storage class in
// columns of every declared type the driver knows, under the driver's
// settings; a value the driver would read otherwise sends the unload the
// ODBC way, and the memory stays flat however many rows there are.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "tests/mover/bulk_unload_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

class MoverSqliteUnload : public BulkUnloadTest {
 protected:
  MoverSqliteUnload() : BulkUnloadTest(TestDatabase::kSqlite) {}

  Unload Run(const std::string& table, const std::string& options, const std::string& bulkPath,
             const std::vector<std::string>& more = {}) const {
    WriteFile(work_, "yesterday's file\n");
    return BulkUnloadTest::Run(table, options, bulkPath, more);
  }
  // Both paths: the same outcome, messages and file.
  Unload Compare(const std::string& table, const std::string& options, const std::string& context) const {
    const Unload odbc = Run(table, options, "ODBC");
    const Unload direct = Run(table, options, "");
    // (None where the first row already fails.)
    if (!odbc.paths.empty()) {
      EXPECT_EQ(odbc.paths, std::vector<std::string>{"Unload_Path=ODBC (BulkPath=ODBC)"}) << context;
    }
    EXPECT_EQ(direct.result.exitStatus, odbc.result.exitStatus) << context << direct.result.err;
    EXPECT_EQ(direct.file, odbc.file) << context;
    EXPECT_EQ(MessageNumbers(direct.result.err), MessageNumbers(odbc.result.err)) << context << direct.result.err;
    return direct;
  }
};

const std::vector<std::string> kDirect = {"Unload_Path=libsqlite3"};

// Values of each storage class in columns the driver describes as text,
// numbers, dates, booleans and bytes: the driver converts none of them for
// character data, and gives a BLOB as X'..' text, or its bytes in a binary
// column; a text holding a NUL byte ends there.
TEST_F(MoverSqliteUnload, TheWorkFileIsTheOdbcPathsForEveryStorageClass) {
  db_->Execute(
      {"CREATE TABLE every (pk_id integer, i integer, r real, n numeric(12,2), d date, ts timestamp, b boolean, "
       "vc varchar(10), ch char(5), bl blob, u)",
       "INSERT INTO every VALUES (1, 9223372036854775807, 0.1, 12.5, '2001-02-03', '2001-02-03 04:05:06.789', 1, "
       "'a b ', 'ab   ', x'00FF10', 'text')",
       "INSERT INTO every VALUES (2, -9223372036854775808, 1e300, -0.005, 2451545.5, 1700000000, 'true', 12, 3.25, "
       "'plain', x'')",
       "INSERT INTO every VALUES (3, NULL, -0.0, 100, 'yesterday', '2001-02-30 25:61:00', 0, x'41', '', NULL, 1.0)",
       "INSERT INTO every VALUES (4, 'word', 9e999, '1e5', 20010203, x'616263', 'no', "
       "CAST(x'610062' AS TEXT), ' lead', 42, -9e999)",
       "INSERT INTO every VALUES (5, 1.5, 123456789012345678, 1e-20, '', 'T', 2.5, "
       "CAST(x'C3A9E6BCA2FF' AS TEXT), 'abcdefgh', 2.75, x'7E')",
       "INSERT INTO every VALUES (6, ' 7 ', 4.0, 'abc', NULL, NULL, NULL, NULL, 'x', NULL, NULL)"});
  db_->Execute({"UPDATE every SET vc = replace(hex(zeroblob(700)), '00', 'ab '), "
                "bl = replace(hex(zeroblob(3000)), '00', 'z'), u = zeroblob(5000) WHERE pk_id = 6"});
  for (const char* options :
       {"", "StepAPI=1;", "StepAPI=1;NoWCHAR=1;", "BigInt=1;JDConv=1;", "NoTXN=1;Timeout=0;", "JournalMode=WAL;"}) {
    const Unload direct = Compare("every", options, options);
    EXPECT_EQ(direct.paths, kDirect) << options;
    EXPECT_EQ(direct.result.exitStatus, 0) << options << direct.result.err;
  }
}

// Where the driver would read a value otherwise (a text in a binary
// column in the X'..' form it decodes, well formed or not), or where the
// driver's connection has more than the file, the unload goes the ODBC way
// from the start and the file is its.
TEST_F(MoverSqliteUnload, WhatIsNotProvenGoesTheOdbcWay) {
  db_->Execute({"CREATE TABLE hexes (pk_id integer, b blob)", "INSERT INTO hexes VALUES (1, x'01')",
                "INSERT INTO hexes VALUES (2, 'X''4142''')", "CREATE TABLE broken (pk_id integer, b varbinary(4))",
                "INSERT INTO broken VALUES (1, x'02')", "INSERT INTO broken VALUES (2, 'x''zz''')",
                "CREATE TABLE renamed (pk_id integer, v text)",
                "INSERT INTO renamed VALUES (1, 'v')"});
  struct Case {
    const char* table;
    const char* options;
    const char* reason;
  };
  const Case cases[] = {
      {"hexes", "", "row 2 column b holds a value in a form libsqlite3 is not proven to give alike"},
      {"broken", "", "row 2 column b holds a value in a form"},
      {"renamed", "LongNames=1;", "columns are not those the driver described"},
  };
  for (const Case& c : cases) {
    const Unload direct = Compare(c.table, c.options, c.table);
    ASSERT_FALSE(direct.paths.empty()) << c.table;
    EXPECT_NE(direct.paths.back().find("Unload_Path=ODBC ("), std::string::npos) << direct.paths.back();
    EXPECT_NE(direct.paths.back().find(c.reason), std::string::npos) << direct.paths.back();
  }
}

// Rows the work file cannot carry are refused as on the ODBC path, row and
// column named alike, the earlier file kept.
TEST_F(MoverSqliteUnload, RowsTheWorkFileCannotCarryAreRefusedAsOnTheOdbcPath) {
  db_->Execute({"CREATE TABLE bad (pk_id integer, note text)", "INSERT INTO bad VALUES (1, 'fine')",
                "INSERT INTO bad VALUES (2, 'a~b')", "CREATE TABLE cut (pk_id integer, note text)",
                "INSERT INTO cut VALUES (1, 'line' || char(10) || 'feed')"});
  for (const char* table : {"bad", "cut"}) {
    const Unload direct = Compare(table, "", table);
    EXPECT_EQ(direct.paths, kDirect) << table;
    EXPECT_EQ(direct.result.exitStatus, 1) << table;
    EXPECT_EQ(direct.file, "yesterday's file\n") << table;
  }
  EXPECT_NE(Run("bad", "", "").result.err.find("row 2 column note"), std::string::npos);
}

// A select whose next row takes longer than the QueryTimeout: the read
// through libsqlite3 is ended within the limit and its grace, as the ODBC
// path's fetch is, with the same messages and the watchdog's account.
TEST_F(MoverSqliteUnload, ASlowRowEndsTheUnloadWithinTheQueryTimeoutAsOnTheOdbcPath) {
  db_->Execute({"CREATE VIEW slow AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                "WHERE i < 2000000000) SELECT i AS pk_id FROM s WHERE i = 1 OR i = 2000000000"});
  std::vector<std::string> numbers;
  for (const std::string path : {"ODBC", ""}) {
    const auto started = std::chrono::steady_clock::now();
    const Unload unload = Run("slow", "StepAPI=1;", path, {"QueryTimeout=1"});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LE(seconds.count(), 1 + 2 + 5) << path;
    EXPECT_EQ(unload.result.exitStatus, 1) << path << unload.result.err;
    EXPECT_NE(unload.result.err.find("SQLState=HYT00"), std::string::npos) << path << unload.result.err;
    EXPECT_EQ(unload.file, "yesterday's file\n") << path;
    if (path.empty()) {
      EXPECT_EQ(unload.paths, kDirect);
      EXPECT_EQ(MessageNumbers(unload.result.err), numbers) << unload.result.err;
    }
    numbers = MessageNumbers(unload.result.err);
  }
}

// The peak memory of an unload of many rows stays under 64 MB on the
// path, also where the driver would hold the whole result (without
// StepAPI): rows are read one at a time and written as they come.
TEST_F(MoverSqliteUnload, MemoryStaysFlatForManyRows) {
  db_->Execute({"CREATE TABLE big (pk_id integer, name text, amount real, day date)",
                "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 300000) "
                "INSERT INTO big SELECT i, printf('%0100d', i), i / 7.0, "
                "date('2000-01-01', '+' || (i % 9000) || ' days') "
                "FROM s"});
  // Measured by GNU time of its own child: a process the tests start
  // directly would count this process's pages as its own.
  std::vector<std::string> arguments = {"-f", "peak %M", ProgramPath("QEXU001")};
  for (const std::string& argument : Join(TableArguments(*db_, "In", "big"),
                                          {"WorkFileName=" + work_, "DataMovementOption=Unload", "DebugLevel=1"})) {
    arguments.push_back(argument);
  }
  const ProgramResult result = RunProgram("/usr/bin/time", arguments);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("Unload_Path=libsqlite3"), std::string::npos) << result.out;
  EXPECT_GT(ReadFile(work_).size(), 300000u * 100);
  const std::vector<std::string> lines = result.ErrLines();
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().rfind("peak ", 0), 0u) << lines.back();
  EXPECT_LT(std::stol(lines.back().substr(5)), 64 * 1024) << "peak KB";
}

// Random tables of columns of random declared types holding random values
// of every storage class (integers to the ends of their range, doubles of
// any exponent, infinities, texts of any bytes, NUL and bytes that are no
// UTF-8 among them, trailing blanks, long texts, BLOBs, now and then a
// value the driver decodes in a binary column or the work file cannot
// carry) under random driver settings: the unload through libsqlite3 must
// write the ODBC path's file byte for byte, or refuse as it does. Runs for
// a few seconds (QEX_RANDOM_SECONDS to run longer); a failure names the
// seed of its scenario, which QEX_RANDOM_SEED replays first.
class RandomSqliteScenario : public UnloadScenario, RandomDraws {
 public:
  explicit RandomSqliteScenario(std::uint64_t seed) : RandomDraws(seed) { Build(); }

 private:
  std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
      hex += kDigits[static_cast<unsigned char>(c) >> 4];
      hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
  }
  // Any bytes, as a TEXT value (the literal cannot hold a NUL byte).
  std::string Text(int longest) {
    std::vector<std::string> pieces = {"a", "Z", "7", " ", "  ", "'", "\"", "%", "-", ".", "e", "X", "x",
                                       "\xc3\xa9", "\xe6\xbc\xa2", "\xff", "\x80", "\t", "\x01", "NULL"};
    if (odd_) pieces.push_back(std::string(1, '\0'));
    if (uncarriable_) pieces.insert(pieces.end(), {"~", "\n", "\r"});
    std::string text;
    const int count = Number(0, longest);
    for (int i = 0; i < count; ++i) text += Pick(pieces);
    return "CAST(x'" + Hex(text) + "' AS TEXT)";
  }
  std::string Real() {
    if (Chance(10)) return Pick<std::string>({"9e999", "-9e999", "-0.0", "0.0", "1.0", "2.5e-324", "1e15", "1e16"});
    if (Chance(20)) return std::to_string(Number(-100000, 100000)) + "." + std::to_string(Number(0, 99));
    return FloatingPoint(false, Chance(30));
  }
  std::string Value() {
    switch (Number(0, 9)) {
      case 0: return "NULL";
      case 1: return Integer(INT64_MIN, INT64_MAX);
      case 2: return Integer(-1000, 1000);
      case 3: return Real();
      case 4: return Text(8);
      case 5: return Text(Chance(10) ? 2500 : 30);
      case 6: return "x'" + HexBytes(Chance(10) ? 1500 : 12) + "'";
      case 7:
        return TextLiteral(TestDatabase::kSqlite,
                           Pick<std::string>({"2001-02-03", "2001-02-03 04:05:06", "2001-02-03T04:05:06.123Z",
                                              "04:05:06", "true", "false", "yes", " 12 ", "1e3", "0x1F", "+5"}));
      case 8:
        if (odd_) return TextLiteral(TestDatabase::kSqlite, Pick<std::string>({"X'4142'", "x''", "x'zz'", "X'A'"}));
        return Real();
      default: return TextLiteral(TestDatabase::kSqlite, Day(1, 9999) + (Chance(50) ? " " + TimeOfDay() : ""));
    }
  }

  void Build() {
    odd_ = Chance(15);
    uncarriable_ = Chance(10);
    const std::vector<std::string> types = {
        "integer", "int", "bigint", "smallint", "tinyint", "real", "double", "float", "numeric", "numeric(12,2)",
        "decimal(10,3)", "varchar(30)", "char(5)", "text", "clob", "nvarchar(10)", "blob", "varbinary(8)",
        "longvarbinary", "date", "datetime", "timestamp", "time", "boolean", "bit", "", "unknown_type"};
    std::string create = "CREATE TABLE rnd (pk_id integer";
    const int count = Number(1, 8);
    for (int i = 0; i < count; ++i) create += ", c" + std::to_string(i) + " " + Pick(types);
    setup = {"DROP TABLE IF EXISTS rnd", create + ")"};
    const int rows = Number(1, 25);
    std::string insert = "INSERT INTO rnd VALUES ";
    for (int r = 1; r <= rows; ++r) {
      insert += (r > 1 ? ", (" : "(") + std::to_string(r);
      for (int i = 0; i < count; ++i) insert += ", " + Value();
      insert += ")";
    }
    setup.push_back(insert);
    // The driver's settings that change how it reads a result or describes it.
    if (Chance(50)) options += "StepAPI=1;";
    if (Chance(20)) options += "NoWCHAR=1;";
    if (Chance(20)) options += "BigInt=1;";
    if (Chance(20)) options += "JDConv=1;";
    if (Chance(10)) options += "ShortNames=1;";
  }

  bool odd_ = false;          // values the driver reads otherwise
  bool uncarriable_ = false;  // values the work file cannot carry
};

TEST_F(MoverSqliteUnload, RandomTablesAndSettingsGiveTheOdbcPathsFile) {
  int direct = 0;
  const int scenarios = RunRandomScenarios([&](std::uint64_t seed) {
    const RandomSqliteScenario scenario(seed);
    db_->Execute(scenario.setup);
    const Unload unload = Compare("rnd", scenario.options, scenario.Describe());
    if (unload.paths == kDirect) ++direct;
  });
  // Most scenarios hold only values the path takes.
  if (!HasFailure() && scenarios >= 4) {
    EXPECT_GT(direct, 0) << scenarios << " scenarios";
  }
  RecordProperty("direct", direct);
}

}  // namespace
}  // namespace qex::test
