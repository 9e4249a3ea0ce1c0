// MariaDB unloads through libmariadb, each row read as the server sends it:
// the work file is byte for byte the one the ODBC path writes, for every
// type the path takes, under the session settings that change what the
// driver hands over; columns and values the driver gives in another form
// send the unload the ODBC way.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "tests/mover/bulk_unload_test_support.h"
#include "tests/support/random_scenarios.h"
#include "tests/support/silent_proxy.h"

namespace qex::test {
namespace {

class MoverStreamedUnload : public BulkUnloadTest {
 protected:
  MoverStreamedUnload() : BulkUnloadTest(TestDatabase::kMariaDb) {}
};

TEST_F(MoverStreamedUnload, TheWorkFileIsTheOdbcPathsForEveryTypeTaken) {
  db_->Execute(
      {"CREATE TABLE every (pk_id int, ti tinyint, tu tinyint unsigned, si smallint, mi mediumint, i int, "
       "iu int unsigned, bi bigint, bu bigint unsigned, d1 decimal(12,2), d2 decimal(65,30), f float, db double, "
       "dt date, dtm datetime, dt6 datetime(6), ts timestamp(3) NULL, tm time, tm3 time(3), y year, "
       "vc varchar(20), ch char(5), tx text, bn binary(4), vb varbinary(10), bl blob, e enum('a','b c'), "
       "st set('x','y'), j json)",
       "INSERT INTO every VALUES (1, -128, 255, -32768, -8388608, -2147483648, 4294967295, -9223372036854775808, "
       "18446744073709551615, -1.50, 12345678901234567890123456789012345.123456789012345678901234567890, 1.5, 0.1, "
       "'2001-02-03', '2001-02-03 04:05:06', '2001-02-03 04:05:06.789', '2001-02-03 04:05:06.789', '04:05:06', "
       "'-838:59:59.000', 2001, 'a b ', 'ab', 'back\\\\slash', x'00010203', x'', x'FF00', 'b c', 'x,y', '{\"a\": 1}')",
       "INSERT INTO every VALUES (2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.0, -0.0, '0000-00-00', '0000-00-00 00:00:00', "
       "'1000-01-01 00:00:00.000001', '1970-01-01 00:00:01', '838:59:59', '00:00:00.5', 0, '', '', '', x'', x'00', "
       "x'', 'a', '', '[]')",
       "INSERT INTO every VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 3.40282e38, "
       "1.7976931348623157e308, '9999-12-31', '9999-12-31 23:59:59', NULL, NULL, NULL, NULL, 1901, "
       "'\xf0\x9f\x98\x80\xc3\xa9', ' x', repeat('long ', 2000), NULL, NULL, NULL, NULL, NULL, NULL)",
       "INSERT INTO every VALUES (4, 1, 1, 1, 1, 1, 1, 1, 1, 99999.99, -0.000000000000000000000000000001, "
       "1.17549435e-38, 5e-324, '2000-02-29', '2000-02-29 23:59:59', '2000-02-29 23:59:59.999999', "
       "'2038-01-19 03:14:07.999', '-00:00:01', '-12:34:56.789', 2155, 'trail   ', 'abcde', ' ', x'41424344', "
       "x'20', x'2020', 'a', 'x', '\"\\\\u00e9\"')",
       "INSERT INTO every VALUES (5, 2, 2, 2, 2, 2, 2, 2, 2, 0.01, 1, 123456.7, 123456789.123456789, "
       "'2000-00-00', '2000-01-00 00:00:00', '0000-00-00 00:00:00', NULL, '00:00:00', '00:00:00', NULL, NULL, NULL, NULL, "
       "NULL, NULL, NULL, NULL, NULL, NULL)"});
  const char* variants[] = {
      "",
      "INITSTMT={SET SESSION time_zone = '+05:30'};",
      "INITSTMT={SET SESSION sql_mode = 'PAD_CHAR_TO_FULL_LENGTH'};",
      "CHARSET=latin1;",
  };
  for (const char* options : variants) {
    const Unload odbc = Run("every", options, "ODBC");
    const Unload streamed = Run("every", options, "");
    EXPECT_EQ(odbc.result.exitStatus, 0) << options << odbc.result.err;
    EXPECT_EQ(odbc.paths, (std::vector<std::string>{"Unload_Path=ODBC (BulkPath=ODBC)"})) << options;
    EXPECT_EQ(streamed.paths, (std::vector<std::string>{"Unload_Path=LIBMARIADB"})) << options;
    EXPECT_TRUE(streamed.file == odbc.file) << options << "\n" << FirstDifference(odbc.file, streamed.file);
    EXPECT_EQ(Numbers(streamed.result), Numbers(odbc.result)) << options;
    EXPECT_EQ(streamed.result.exitStatus, 0) << options << streamed.result.err;
  }
}

// A column of a type the path does not take sends the unload the ODBC way
// from the start, and the file is the ODBC path's.
TEST_F(MoverStreamedUnload, ColumnsOfOtherTypesSendTheUnloadTheOdbcWay) {
  db_->Execute({"CREATE TABLE shapes (pk_id int, g point, n varchar(5))",
                "INSERT INTO shapes VALUES (1, NULL, 'a'), (2, NULL, NULL)"});
  const Unload odbc = Run("shapes", "", "ODBC");
  const Unload streamed = Run("shapes", "", "");
  EXPECT_EQ(streamed.result.exitStatus, 0) << streamed.result.err;
  EXPECT_TRUE(streamed.file == odbc.file) << FirstDifference(odbc.file, streamed.file);
  EXPECT_EQ(Numbers(streamed.result), Numbers(odbc.result));
  EXPECT_EQ(streamed.paths,
            (std::vector<std::string>{"Unload_Path=ODBC (column g is of a type whose text libmariadb is not proven to "
                                      "give alike)"}));
}

// The refusals of the work file's writer are the ODBC path's
// (bulk_unload_test_support.h).
TEST_F(MoverStreamedUnload, RowsTheWorkFileCannotCarryAreRefusedAsOnTheOdbcPath) {
  ExpectRefusalsOfTheOdbcPath("int", "text");
}

// The network goes silent while the rows come (from a view that sleeps per
// row, each row longer than the server's network buffer, so that the rows
// come one by one and slowly): under QueryTimeout the unload ends within
// the limit and its grace, with the select's failure and status 1, and the
// work file of the earlier run stays as it was.
TEST_F(MoverStreamedUnload, AnUnloadWhoseNetworkGoesSilentEndsWithinTheQueryTimeout) {
  db_->Execute({"CREATE TABLE wide (pk_id int, name varchar(17000) CHARACTER SET latin1)",
                "INSERT INTO wide SELECT seq, repeat('x', 17000) FROM seq_1_to_2000",
                "CREATE VIEW slow AS SELECT * FROM wide WHERE SLEEP(0.01) = 0"});
  SilentProxy proxy(std::stoi(*db_->Scalar("SELECT @@port")), "");
  ASSERT_NE(proxy.port(), 0);
  std::vector<std::string> arguments =
      Join(TableArguments(*db_, "In", "slow"),
           {"WorkFileName=" + work_, "DataMovementOption=Unload", "QueryTimeout=3", "DebugLevel=1"});
  arguments[0] = "DBConnectionInParameter=" + WithPort(db_->connectionString(), proxy.port());
  WriteFile(work_, "yesterday's file\n");
  auto run = std::async(std::launch::async, [&] { return RunMover(arguments); });
  // Silent once the select of every row runs (the probe's has a LIMIT).
  const std::string running = "SELECT count(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT * FROM %slow%' "
                              "AND INFO NOT LIKE '%LIMIT%'";
  const auto started = std::chrono::steady_clock::now();
  while (db_->Scalar(running) == Value("0") && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Some rows on their way, fewer than the QueryTimeout lets the server send.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  proxy.GoSilent();
  const auto silent = std::chrono::steady_clock::now();
  const ProgramResult r = run.get();
  EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - silent).count(), 3 + 10)
      << r.err;
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS9001", "QEXS0005",
                                                              "QEXS0001", "QEXI0003"}))
      << r.err;
  // The connection lost, as the driver tells it.
  EXPECT_NE(r.err.find("SQLState=08S01; SQLNativeError=2013"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Unload_Path=LIBMARIADB"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(work_), "yesterday's file\n");
}

// Random tables of the common MariaDB types, random values (the ends of
// each range, -0 and the extremes of floating point, zero dates, fractions,
// characters of one to four bytes, blanks, empty strings, bytes of every
// value, now and then a value the work file cannot carry) and random
// session settings: the streamed unload must write the ODBC path's file
// byte for byte, or refuse as it does. Runs for a few seconds
// (QEX_RANDOM_SECONDS to run longer); a failure names the seed of its
// scenario, which QEX_RANDOM_SEED replays first.
class RandomMariaDbUnload : public UnloadScenario, RandomDraws {
 public:
  explicit RandomMariaDbUnload(std::uint64_t seed) : RandomDraws(seed) { Build(); }

 private:
  static std::string Quoted(const std::string& text) { return TextLiteral(TestDatabase::kMariaDb, text); }

  std::string Float(bool single) {
    if (Chance(15)) {
      return single ? Pick<std::string>({"-0e0", "0", "3.40282e38", "-3.40282e38", "1.17549e-38", "1e-45", "1"})
                    : Pick<std::string>({"-0e0", "0", "1.7976931348623157e308", "-1.7976931348623157e308",
                                         "2.2250738585072014e-308", "5e-324", "-4.9406564584124654e-324", "0.1"});
    }
    const std::string value = FloatingPoint(single, Chance(30));
    // Single precision beyond its range would be refused; keep the common exponents.
    if (single && (value.find("e+3") != std::string::npos || value.find("e-3") != std::string::npos ||
                   value.find("e-4") != std::string::npos)) {
      return "1.5";
    }
    return value;
  }
  std::string Text(int longest, bool latin1 = false) {
    const std::vector<std::string> latin1Pieces = {"a", "Z", " ", "  ", "\\", "\t", "'", "\xc3\xa9", "\xc3\x9f", "~"};
    const std::vector<std::string> pieces = {"a", "Z", "7", " ", "  ", "\\", "\t", "\r", "'", "\"", "%",
                                             "\xc3\xa9", "\xe6\xbc\xa2", "\xf0\x9f\x98\x80", "\xf0\x9d\x84\x9e",
                                             "NULL", "\x01"};
    std::string text = RandomDraws::Text(latin1 ? latin1Pieces : pieces, longest);
    if (latin1 && !uncarriable_) text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
    if (uncarriable_ && Chance(5) && static_cast<int>(text.size()) < longest) text += Pick<std::string>({"~", "\n"});
    return Quoted(text);
  }
  std::string Date() {
    if (Chance(8)) return Pick<std::string>({"0000-00-00", "2000-00-00", "2000-01-00", "0000-01-01"});
    return Day(1000, 9999);
  }
  std::string Time(int fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d:%02d:%02d", Chance(20) ? "-" : "", Number(0, 838), Number(0, 59),
                  Number(0, 59));
    std::string value = text;
    if (fraction > 0 && Chance(70)) value += "." + Digits(Number(1, fraction));
    return Quoted(value);
  }

  struct Type {
    std::string name;
    int kind;  // what its values are made of
    int size = 0;
  };
  std::string Value(const Type& type) {
    switch (type.kind) {
      case 0: return Integer(-128, 127);
      case 1: return Integer(0, 255);
      case 2: return Integer(-32768, 32767);
      case 3: return Integer(-8388608, 8388607);
      case 4: return Integer(INT32_MIN, INT32_MAX);
      case 5: return Integer(0, UINT32_MAX);
      case 6: return Integer(INT64_MIN, INT64_MAX);
      case 7: return Chance(20) ? "18446744073709551615" : Integer(0, INT64_MAX);
      case 8: return Decimal(10, 2);
      case 9: return Decimal(35, 30);
      case 10: return Float(true);
      case 11: return Float(false);
      case 12: return Decimal(3, 3);   // float(7,3)
      case 13: return Decimal(12, 6);  // double(20,6)
      case 14: return Quoted(Date());
      case 15: {
        const std::string day = Date();
        return Quoted(day + " " + (day.front() == '0' && Chance(50) ? "00:00:00" : TimeOfDay()));
      }
      case 16: return Quoted(Day(1971, 2037) + " " + TimeOfDay());
      case 17: return Time(type.size);
      case 18: return Chance(10) ? "0" : std::to_string(Number(1901, 2155));
      case 19: return Text(type.size);
      case 20: return "x'" + HexBytes(type.size) + "'";
      case 21: return "b'" + std::to_string(Number(0, 1)) + "'";
      case 22: return std::to_string(Number(0, (1 << type.size) - 1));
      case 23: return Pick<std::string>({"'a'", "'b c'", "'\xc3\xa9'", "''"});
      case 24: return Pick<std::string>({"'x'", "'y'", "'x,y'", "''"});
      case 25: return Text(type.size, true);
      default:
        return Pick<std::string>({"'{}'", "'[1, 2.50, null]'", "'{\"a\": \"\xf0\x9f\x98\x80\"}'", "'\"\"'",
                                  "'[\"x ~ y\"]'"});
    }
  }

  void Build() {
    uncarriable_ = Chance(10);
    const int fraction = Number(0, 6);
    const std::vector<Type> types = {
        {"tinyint", 0}, {"tinyint unsigned", 1}, {"smallint", 2}, {"mediumint", 3}, {"int", 4},
        {"int unsigned", 5}, {"bigint", 6}, {"bigint unsigned", 7}, {"int(8) zerofill", 5},
        {"decimal(12,2)", 8}, {"decimal(65,30)", 9}, {"float", 10}, {"double", 11}, {"float(7,3)", 12},
        {"double(20,6)", 13}, {"date", 14}, {"datetime", 15}, {"datetime(" + std::to_string(fraction) + ")", 15},
        {"timestamp(" + std::to_string(fraction) + ") NULL", 16}, {"time", 17, 0},
        {"time(" + std::to_string(fraction) + ")", 17, fraction}, {"year", 18}, {"char(5)", 19, 5},
        {"varchar(30)", 19, 30}, {"varchar(20) CHARACTER SET latin1", 25, 20}, {"tinytext", 19, 60},
        {"text", 19, Chance(10) ? 3000 : 40}, {"mediumtext", 19, 50}, {"binary(4)", 20, 4},
        {"varbinary(12)", 20, 12}, {"blob", 20, Chance(10) ? 2000 : 30}, {"bit(1)", 21}, {"bit(9)", 22, 9},
        {"enum('a','b c','\xc3\xa9','')", 23}, {"set('x','y')", 24}, {"json", 26}};
    setup = RandomTable(*this, "int", types, [this](const Type& type) { return Value(type); }, " CHARACTER SET utf8mb4");

    // Settings that change the values either path hands over.
    std::vector<std::string> sets;
    if (Chance(50)) {
      sets.push_back("time_zone = '" + Pick<std::string>({"+00:00", "+05:30", "-03:30", "+12:45", "SYSTEM"}) + "'");
    }
    if (Chance(30)) {
      sets.push_back("sql_mode = '" +
                     Pick<std::string>({"PAD_CHAR_TO_FULL_LENGTH", "ANSI_QUOTES", "", "NO_BACKSLASH_ESCAPES",
                                        "PAD_CHAR_TO_FULL_LENGTH,ANSI"}) +
                     "'");
    }
    if (Chance(10)) sets.push_back("sql_select_limit = " + std::to_string(Number(1, 5)));
    if (!sets.empty()) {
      options = "INITSTMT={SET SESSION ";
      for (std::size_t i = 0; i < sets.size(); ++i) options += (i > 0 ? ", " : "") + sets[i];
      options += "};";
    }
    if (Chance(15)) options += "CHARSET=" + Pick<std::string>({"latin1", "utf8mb3", "utf8mb4"}) + ";";
    // The driver's option bits: found rows, the streaming and forward-only
    // bits it ignores, no BIGINT, CHAR padded, zero dates as the least.
    if (Chance(15)) options += "OPTION=" + std::to_string(Pick<int>({2, 3145730, 16386, 514, 16777218})) + ";";
  }

  bool uncarriable_ = false;  // values the work file cannot carry
};

TEST_F(MoverStreamedUnload, RandomTablesAndSettingsGiveTheOdbcPathsFile) {
  int streamedCount = 0;
  const int scenarios = RunRandomScenarios([&](std::uint64_t seed) {
    const RandomMariaDbUnload scenario(seed);
    // Every column type drawn is one the path takes.
    const std::vector<std::string> paths = ExpectBothWaysAlike(scenario);
    EXPECT_EQ(paths, (std::vector<std::string>{"Unload_Path=LIBMARIADB"})) << scenario.Describe();
    if (paths == std::vector<std::string>{"Unload_Path=LIBMARIADB"}) ++streamedCount;
  });
  RecordProperty("streamed", streamedCount);
  RecordProperty("scenarios", scenarios);
}

}  // namespace
}  // namespace qex::test
