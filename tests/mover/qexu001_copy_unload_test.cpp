// PostgreSQL unloads through COPY: the work file is byte for byte the one
// the ODBC path writes, for every type the COPY path takes, under the driver
// settings and session settings that change what the driver hands over;
// values the driver gives in another form send the unload the ODBC way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "mover/postgres/copy_unload.h"
#include "tests/mover/bulk_unload_test_support.h"
#include "tests/support/random_scenarios.h"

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

class MoverCopyUnload : public BulkUnloadTest {
 protected:
  MoverCopyUnload() : BulkUnloadTest(TestDatabase::kPostgres) {}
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
      "UseDeclareFetch=0;",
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

// The refusals of the work file's writer are the ODBC path's
// (bulk_unload_test_support.h).
TEST_F(MoverCopyUnload, RowsTheWorkFileCannotCarryAreRefusedAsOnTheOdbcPath) {
  db_->Execute({"CREATE TABLE bad (pk_id integer, note text)", "INSERT INTO bad VALUES (1, 'fine')",
                "INSERT INTO bad VALUES (2, 'a~b')", "CREATE TABLE none (pk_id integer)",
                "CREATE TABLE none_named (pk_id integer, " + std::string(40, 'n') + " integer)"});
  // The driver streaming (the default) or reading each result whole.
  for (const char* options : {"", "UseDeclareFetch=0;"}) {
    for (const char* table : {"bad", "none", "none_named"}) {
      WriteFile(work_, "yesterday's file\n");
      const Unload odbc = Run(table, options, "ODBC");
      WriteFile(work_, "yesterday's file\n");
      const Unload copied = Run(table, options, "");
      EXPECT_EQ(copied.result.exitStatus, 1) << table << options;
      EXPECT_EQ(Numbers(copied.result), Numbers(odbc.result)) << table << options;
      EXPECT_EQ(copied.result.ErrLines().size(), odbc.result.ErrLines().size()) << table << options;
      EXPECT_EQ(copied.file, "yesterday's file\n") << table << options;
    }
  }
  const Unload refused = Run("bad", "", "");
  EXPECT_NE(refused.result.err.find("row 2 column note"), std::string::npos) << refused.result.err;
}

// The columns' description comes from a select of no rows: the table is
// scanned once, by COPY, whatever the driver's way of reading a result (it
// reads the whole result of a select when it executes it, without cursors).
// The server's own counts of the table's scans tell, once the program's
// sessions have ended (a backend reports its counts as it ends).
TEST_F(MoverCopyUnload, OnlyCopyReadsTheTable) {
  constexpr int kRows = 5000;
  db_->Execute({"CREATE TABLE big (pk_id integer, name varchar(30), amount numeric(12,2))",
                "INSERT INTO big SELECT i, 'n' || i, i / 100.0 FROM generate_series(1, " + std::to_string(kRows) +
                    ") AS i"});
  const auto scans = [&] {
    for (int wait = 0; wait < 200; ++wait) {
      if (db_->Scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                      "pid <> pg_backend_pid()") == Value("0")) {
        break;
      }
      usleep(50 * 1000);
    }
    const Rows counts = db_->Query("SELECT seq_scan, seq_tup_read FROM pg_stat_user_tables WHERE relname = 'big'");
    return counts.empty() ? Row{} : counts[0];
  };
  for (const char* options : {"", "UseDeclareFetch=0;", "UseDeclareFetch=1;Fetch=2;"}) {
    const Row before = scans();
    ASSERT_EQ(before.size(), 2u);
    const Unload copied = Run("big", options, "");
    const Row after = scans();
    EXPECT_EQ(copied.paths, (std::vector<std::string>{"Unload_Path=COPY"})) << options;
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::stoll(after[0].value_or("0")) - std::stoll(before[0].value_or("0")), 1) << options;
    EXPECT_EQ(std::stoll(after[1].value_or("0")) - std::stoll(before[1].value_or("0")), kRows) << options;
    EXPECT_EQ(copied.file, Run("big", options, "ODBC").file) << options;
  }
}

// Random tables of the types the COPY path takes, random values (long
// digits, the ends of each range, escapes, blanks, characters of several
// bytes, now and then a value the driver gives otherwise or the work file
// cannot carry) and random session settings: the COPY unload must write the
// ODBC path's file byte for byte, or refuse as it does. A table of cases
// only finds what its author thought of. Runs for a few seconds
// (QEX_RANDOM_SECONDS to run longer); a failure names the seed of its
// scenario, which QEX_RANDOM_SEED replays first.
class RandomUnloadScenario : public UnloadScenario, RandomDraws {
 public:
  explicit RandomUnloadScenario(std::uint64_t seed) : RandomDraws(seed) { Build(); }

 private:
  static std::string Quoted(const std::string& text) { return TextLiteral(TestDatabase::kPostgres, text); }
  std::string Numeric(int wholeDigits, int fraction) { return Quoted(Decimal(wholeDigits, fraction)); }
  std::string Float(bool single) {
    if (Chance(5)) return Quoted(Pick<std::string>({"NaN", "Infinity", "-Infinity", "-0"}));
    if (!single && Chance(3)) return Quoted(Pick<std::string>({"5e-324", "-2.2250738585072009e-308"}));  // subnormal
    return Quoted(FloatingPoint(single));
  }
  std::string Text(int longest) {
    // Blanks and escapes of COPY's text format at either end and within,
    // characters of two and three bytes.
    const std::vector<std::string> pieces = {"a", "Z", "7", " ", "  ", "\\", "\\N", "\t", "\r", "\b", "\f", "\v",
                                             "\x01", "'", "\"", "%", "\xc3\xa9", "\xe6\xbc\xa2", "NULL"};
    std::string text;
    const int count = Number(0, longest);
    for (int i = 0; i < count; ++i) {
      const std::string piece = Pick(pieces);
      if (static_cast<int>(text.size() + piece.size()) > longest) break;
      text += piece;
    }
    if (uncarriable_ && Chance(5) && static_cast<int>(text.size()) < longest) text += Pick<std::string>({"~", "\n"});
    return Quoted(text);
  }
  std::string Date() {
    if (odd_ && Chance(10)) return Quoted(Pick<std::string>({"infinity", "-infinity", "0044-03-15 BC", "10000-01-01"}));
    return Day(1, 9999);
  }
  std::string Timestamp(bool zone) {
    std::string text = Date();
    if (text.front() == '\'') return text;  // one of the odd values
    text += " " + TimeOfDay();
    if (zone) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%c%02d:%02d", Chance(50) ? '+' : '-', Number(0, 14),
                    Pick<int>({0, 0, 30, 45}));
      text += offset;
    }
    return Quoted(text);
  }

  struct Type {
    std::string name;
    int kind;  // what its values are made of
  };
  std::string Value(const Type& type) {
    switch (type.kind) {
      case 0: return Integer(-32768, 32767);
      case 1: return Integer(INT32_MIN, INT32_MAX);
      case 2: return Integer(INT64_MIN, INT64_MAX);
      case 3: return Chance(5) ? Quoted(Pick<std::string>({"NaN", "Infinity", "-Infinity"})) : Numeric(40, 30);
      case 4: return Numeric(10, 3);
      case 5: return Float(true);
      case 6: return Float(false);
      case 7: return Text(20);
      case 8: return Text(Chance(10) ? 3000 : 40);
      case 9: return Text(5);
      case 10: {
        const std::string date = Date();
        return date.front() == '\'' ? date : Quoted(date);
      }
      case 11: return Timestamp(false);
      case 12: return Timestamp(true);
      default: return Chance(50) ? "true" : "false";
    }
  }

  void Build() {
    odd_ = Chance(15);
    uncarriable_ = Chance(10);
    const std::vector<Type> types = {
        {"smallint", 0}, {"integer", 1}, {"bigint", 2}, {"numeric", 3}, {"numeric(12,2)", 4},
        {"real", 5}, {"double precision", 6}, {"varchar(20)", 7}, {"text", 8}, {"char(5)", 9},
        {"date", 10}, {"timestamp", 11}, {"timestamp(" + std::to_string(Number(0, 6)) + ")", 11},
        {"timestamptz", 12}, {"timestamptz(" + std::to_string(Number(0, 6)) + ")", 12}, {"boolean", 13}};
    setup = RandomTable(*this, "integer", types, [this](const Type& type) { return Value(type); });

    // Settings that change the texts the driver hands over, and the ways
    // it reads a result.
    std::vector<std::string> sets;
    if (Chance(70)) {
      sets.push_back("SET TimeZone = '" +
                     Pick<std::string>({"UTC", "Asia/Kolkata", "America/St_Johns", "Europe/Amsterdam",
                                        "Pacific/Chatham", "America/New_York", "Asia/Kathmandu", "Africa/Monrovia",
                                        "Europe/Dublin", "Australia/Lord_Howe"}) +
                     "'");
    }
    if (Chance(50)) sets.push_back("SET extra_float_digits = " + std::to_string(Number(-15, 3)));
    if (odd_ && Chance(20)) sets.push_back("SET DateStyle = '" + Pick<std::string>({"SQL, DMY", "German", "Postgres, MDY"}) + "'");
    if (!sets.empty()) {
      options = "ConnSettings={";
      for (std::size_t i = 0; i < sets.size(); ++i) options += (i > 0 ? "; " : "") + sets[i];
      options += "};";
    }
    if (Chance(20)) options += "BoolsAsChar=0;";
    // The driver's cursor in blocks of its default size, of a random one, or none.
    const int cursor = Number(1, 10);
    if (cursor <= 3) options += "UseDeclareFetch=1;Fetch=" + std::to_string(Number(1, 30)) + ";";
    if (cursor >= 8) options += "UseDeclareFetch=0;";
  }

  bool odd_ = false;          // values the driver hands over in another form
  bool uncarriable_ = false;  // values the work file cannot carry
};

TEST_F(MoverCopyUnload, RandomTablesAndSettingsGiveTheOdbcPathsFile) {
  int copied = 0;
  const int scenarios = RunRandomScenarios([&](std::uint64_t seed) {
    if (ExpectBothWaysAlike(RandomUnloadScenario(seed)) == std::vector<std::string>{"Unload_Path=COPY"}) ++copied;
  });
  // Most scenarios hold only values the COPY path takes.
  if (!HasFailure() && scenarios >= 4) {
    EXPECT_GT(copied, 0) << scenarios << " scenarios";
  }
  RecordProperty("copied", copied);
}

}  // namespace
}  // namespace qex::test
