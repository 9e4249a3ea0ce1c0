// PostgreSQL's grouped loads through COPY, for every type COPY takes
// (timestamps with and without time zone, dates, times, numeric, boolean,
// bytea beside the numbers and texts): the table, the reject file, the
// counts and the messages are those of the plain load and of the grouped
// load through ODBC, for values of every form a work file may bring and
// under the session and driver settings that change how either path reads
// them. psqlODBC reads dates, times and timestamps itself and writes them
// anew before the server sees them; only the forms it keeps as they were
// go by COPY.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mover/postgres/postgres_column_types.h"
#include "tests/mover/grouped_loads.h"
#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

TEST(CopyReadsAlike, OnlyTheFormsTheDriverHandsOverAsTheyAreGoByCopy) {
  struct Case {
    const char* value;
    ValueKind kind;
    bool copied;
  };
  const Case cases[] = {
      {"2001-02-03 04:05:06", ValueKind::kTimestamp, true},
      {"2001-02-03 04:05:06.5", ValueKind::kTimestamp, true},
      {"2001-02-03 04:05:06.123456", ValueKind::kTimestamp, true},
      {"0044-03-15 12:00:00 BC", ValueKind::kTimestamp, true},
      {"0044-03-15 12:00:00.25 BC", ValueKind::kTimestamp, true},
      {"2001-02-03 24:00:00", ValueKind::kTimestamp, true},  // the same text either way
      {"2001-02-03 04:05:06.1234567", ValueKind::kTimestamp, false},  // the driver cuts, the server rounds
      {"2001-02-03 04:05:06.", ValueKind::kTimestamp, false},
      {"2001-02-03 04:05:06+05", ValueKind::kTimestamp, false},  // the driver drops the zone
      {"2001-02-03 04:05:06 bc", ValueKind::kTimestamp, false},
      {"2001-02-03T04:05:06", ValueKind::kTimestamp, false},  // the driver reads a day alone
      {"2001-02-03 04:05", ValueKind::kTimestamp, false},
      {"2001-02-03", ValueKind::kTimestamp, false},
      {" 2001-02-03 04:05:06", ValueKind::kTimestamp, false},
      {"infinity", ValueKind::kTimestamp, false},  // the driver makes it 0000-00-00
      {"", ValueKind::kTimestamp, false},
      {"04:05:06", ValueKind::kTime, true},
      {"24:00:00", ValueKind::kTime, true},
      {"23:59:59.999999", ValueKind::kTime, true},
      {"23:59:59.9999999", ValueKind::kTime, false},
      {"04:05", ValueKind::kTime, false},
      {"4:05:06", ValueKind::kTime, false},
      {"04:05:06 PM", ValueKind::kTime, false},
      {"allballs", ValueKind::kTime, false},
      {"", ValueKind::kTime, false},
      {"2001-02-03", ValueKind::kDate, true},
      {"0044-03-15 BC", ValueKind::kDate, false},  // the driver drops the era of a date
      {"infinity", ValueKind::kDate, false},
      {" 1.5e3 ", ValueKind::kNumeric, true},  // numeric's text goes to the server as it is
      {"NaN", ValueKind::kNumeric, true},
      {"+.5", ValueKind::kNumeric, true},
      {"x", ValueKind::kNumeric, true},
      {"1e3", ValueKind::kDecimal, false},  // floating point only in the plain form
      {"yes", ValueKind::kBoolean, true},
      {" Off ", ValueKind::kBoolean, true},
      {"-1", ValueKind::kBoolean, false},  // "1" for a SQL_BIT column
      {"-", ValueKind::kBoolean, false},
      {"DEADbeef", ValueKind::kBinary, true},
      {"+5", ValueKind::kInteger, false},
      {"tab\there", ValueKind::kText, true},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyReadsAlike(c.value, c.kind), c.copied) << c.value;
}

TEST(CopyReadsAlike, TheArraysCarryOnlyTheKindsTheyCarriedBefore) {
  EXPECT_TRUE(ArraysCarry({{"int4", ValueKind::kInteger}, {"numeric", ValueKind::kNumeric}, {"date", ValueKind::kDate}}));
  for (const ValueKind kind : {ValueKind::kTimestamp, ValueKind::kTime, ValueKind::kBoolean, ValueKind::kBinary}) {
    EXPECT_FALSE(ArraysCarry({{"int4", ValueKind::kInteger}, {"x", kind}}));
    EXPECT_FALSE(InPlainForm("2001-02-03 04:05:06", kind));
  }
  EXPECT_FALSE(ArraysCarry({}));
}

// The columns of the tables below, and the SQL of each.
struct Column {
  const char* name;
  const char* type;
};

class MoverCopyLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
    db_ = std::make_unique<TestDatabase>(TestDatabase::kPostgres);
    db_->CreateLogTables();
    loads_ = std::make_unique<GroupedLoads>(*db_);
    // Every refused record into the reject file, and the load goes on.
    loads_->extra = {"RejectFileName=" + loads_->rejectFile, "MaxErrors=99999"};
    loads_->rows = "CAST(dst AS text)";
    loads_->orderBy = "dst.pk_id";
  }

  // The table's work-file header, as an unload writes it.
  std::string Header(const std::vector<std::string>& setup) const { return UnloadedHeader(*db_, setup, header_); }

  // Loads the file without CommitInterval, then with it through ODBC and
  // through COPY: both grouped loads must end as the plain one. Gives how
  // the load through COPY ended.
  Outcome ExpectCopyEndsAsOdbc(const std::vector<std::string>& setup, const std::string& policy,
                                   const std::string& file, const std::string& interval, const std::string& options,
                                   const std::string& what) const {
    const Outcome plain = loads_->LoadInto(setup, policy, file, "", options);
    const Outcome odbc = loads_->LoadInto(setup, policy, file, interval, options, "ODBC");
    const Outcome copy = loads_->LoadInto(setup, policy, file, interval, options, "");
    GroupedLoads::ExpectSameEnd(plain, odbc, what + "\nBulkPath=ODBC");
    GroupedLoads::ExpectSameEnd(plain, copy, what + "\nBulkPath (default)");
    return copy;
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<GroupedLoads> loads_;
  TempDir dir_;
  std::string header_ = dir_.File("header.dat");
};

// A record of the key and one value in one column, the others NULL.
std::string OneValueRecord(int key, std::size_t columns, std::size_t column, const std::string& value) {
  std::string line = std::to_string(columns + 1) + "~" + std::to_string(key) + "~0~";
  for (std::size_t c = 0; c < columns; ++c) line += c == column ? value + "~0~" : "~1~";
  return line + "\n";
}

// Every type COPY now takes, each value of a table of edge values alone in
// its record beside a record of NULLs (groups of two: a value COPY does not
// carry sends only its own group through ODBC), and groups of NULLs after
// it, under settings that change how the server or the driver reads them.
TEST_F(MoverCopyLoad, EdgeValuesOfEveryTypeEndAsThroughOdbc) {
  const std::vector<Column> columns = {{"ts", "timestamp"},     {"t0", "timestamp(0)"}, {"tz", "timestamptz"},
                                       {"tz2", "timestamptz(2)"}, {"d", "date"},       {"t", "time"},
                                       {"t3", "time(3)"},        {"n", "numeric"},      {"n2", "numeric(10,2)"},
                                       {"b", "boolean"},         {"by", "bytea"}};
  const std::vector<std::string> stamps = {
      "2001-02-03 04:05:06", "2001-02-03 04:05:06.5", "2001-02-03 04:05:06.123456", "2001-02-03 04:05:06.9999995",
      "2001-02-03 04:05:06.1234567", "0044-03-15 12:00:00 BC", "0044-03-15 12:00:00.25 BC", "2001-02-03 24:00:00",
      "2001-02-03 23:59:60", "2001-02-03 24:00:01", "infinity", "-infinity", "2001-02-03T04:05:06",
      "2001-02-03 04:05:06+05", "2001-02-03 04:05:06-03:30", "2001-02-03 04:05:06 Europe/Paris", "2001-02-03 04:05",
      "2001-02-03", " 2001-02-03 04:05:06", "2001-02-30 00:00:00", "2001-13-01 00:00:00", "2001-02-03 25:00:00",
      "10000-01-01 00:00:00", "0000-01-01 00:00:00", "epoch", "", "x", "2021-03-14 02:30:00", "2021-11-07 01:30:00",
      "2018-11-04 00:30:00", "2018-11-03 24:00:00", "1883-11-18 12:00:00", "1969-12-31 23:59:59.999999",
      "1970-01-01 00:00:00", "4714-11-24 00:00:00 BC", "4714-11-23 23:59:59 BC", "294276-12-31 23:59:59",
      "2001-02-03 04:05:06 bc", "03/02/2001 04:05:06"};
  const std::vector<std::string> days = {"2001-02-03", "0044-03-15 BC", "infinity", "-infinity", "2001-2-3", "20010203",
                                         "2001-02-30", "10000-01-01", "0000-01-01", "5874897-12-31", "epoch", "",
                                         "03/02/2001", "1999-01-08", "4714-11-24 BC"};
  const std::vector<std::string> times = {"04:05:06", "04:05:06.5", "23:59:59.999999", "23:59:59.9999995",
                                          "23:59:59.9999999", "24:00:00", "24:00:00.1", "23:59:60", "04:05", "4:05:06",
                                          "04:05:06 PM", "04:05:06+02", "allballs", "", "25:00:00", " 04:05:06",
                                          "12:34:56.0004999"};
  const std::vector<std::string> numbers = {
      "NaN", "nan", "Infinity", "-Infinity", "inf", "1e5", "1E-3", "-1.5e+2", "+12.5", " 12.5 ", "  ", "", ".5", "5.",
      "-0", "00012.30", "1,5", "x", "1_000", "12.345", "12.355", "-12.345", "99999999.995", "99999999.994",
      "12.3456789012345678901234567890", "0.000000000000000000001", "1e1000", "1e-1000", "1e1000000", "0x10", "+-1"};
  const std::vector<std::string> booleans = {"t", "f", "true", "FALSE", "yes", "No", "on", "OFF", "1", "0", "y", "n",
                                             "of", "o", " true ", "tr", "fa", "-1", "-1x", "2", "", "maybe", "T",
                                             "Y", "tRuE", "\tyes"};
  const std::vector<std::string> bytes = {"", "00", "DEADBEEF", "deadbeef", "0", "zz", "\\x0102", "\\000", "abc",
                                          "41 42", "5C78", "FF00FF00"};
  std::string create = "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY";
  for (const Column& column : columns) create += std::string(", ") + column.name + " " + column.type;
  const std::vector<std::string> setup = {create + ")"};
  const std::string header = Header(setup);
  std::string records;
  int key = 1;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::string type = columns[c].type;
    const std::vector<std::string>& values = type.rfind("timestamp", 0) == 0 ? stamps
                                             : type == "date"                 ? days
                                             : type.rfind("time", 0) == 0     ? times
                                             : type.rfind("numeric", 0) == 0  ? numbers
                                             : type == "boolean"              ? booleans
                                                                              : bytes;
    for (const std::string& value : values) {
      records += OneValueRecord(key++, columns.size(), c, value);
      // Two groups of NULLs after each: the first goes record by record
      // after a group that failed, the second by COPY again (two failed
      // COPY groups in a row would send the rest of the load through ODBC).
      for (int i = 0; i < 5; ++i) records += OneValueRecord(key++, columns.size(), columns.size(), "");
    }
  }
  // Time zones of whole, half and quarter hours, of a summer time that
  // starts at midnight, of local mean time; the day's order, intervals'
  // style and bytea's output; the driver's booleans as SQL_BIT, bytea as
  // SQL_VARBINARY, statements prepared by the driver itself.
  const char* variants[] = {
      "",
      "ConnSettings={SET TimeZone = 'America/New_York'};",
      "ConnSettings={SET TimeZone = 'Asia/Kathmandu'; SET DateStyle = 'SQL, DMY'};",
      "ConnSettings={SET TimeZone = 'America/Sao_Paulo'; SET DateStyle = 'German'; SET IntervalStyle = "
      "'sql_standard'};",
      "ConnSettings={SET TimeZone = 'Pacific/Chatham'; SET bytea_output = 'escape'; SET extra_float_digits = 3};",
      "ConnSettings={SET TimeZone = 'Europe/Dublin'; SET DateStyle = 'Postgres, MDY'};BoolsAsChar=0;",
      "ByteaAsLongVarBinary=0;UseServerSidePrepare=0;",
  };
  for (const char* options : variants) {
    const Outcome copy = ExpectCopyEndsAsOdbc(setup, "InsertOnly", header + records, "2", options,
                                              std::string("options '") + options + "'");
    EXPECT_EQ(copy.path, "COPY") << options;
    // The refusals did not stop the load: its last record (NULLs) is there.
    ASSERT_FALSE(copy.table.empty()) << options;
    EXPECT_EQ(copy.table.back()[0], Value("(" + std::to_string(key - 1) + std::string(columns.size(), ',') + ")"))
        << options << copy.messages;
  }
  // The driver's own zone (the process's) is the one it writes after a
  // timestamp: the server must ignore it on both paths.
  ::setenv("TZ", "Asia/Kolkata", 1);
  const Outcome zoned = ExpectCopyEndsAsOdbc(setup, "InsertOnly", header + records, "2",
                                             "ConnSettings={SET TimeZone = 'America/St_Johns'};", "TZ=Asia/Kolkata");
  ::unsetenv("TZ");
  EXPECT_EQ(zoned.path, "COPY");
}

// A table of pgbench_history's shape, in groups of many records: COPY
// takes its timestamps, and its rows are those of the ODBC path.
TEST_F(MoverCopyLoad, ATableOfTimestampsGoesByCopy) {
  const std::vector<std::string> setup = {
      "CREATE TABLE dst (pk_id integer, bid integer, aid integer, delta integer, mtime timestamp, filler char(22))"};
  const std::string header = Header(setup);
  std::string records;
  for (int i = 1; i <= 500; ++i) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d %02d:%02d:%02d.%06d", i % 12 + 1, i % 28 + 1, i % 24, i % 60,
                  (i * 7) % 60, i * 1999 % 1000000);
    records += "6~" + std::to_string(i) + "~0~" + std::to_string(i % 10) + "~0~" + std::to_string(i * 31) + "~0~" +
               std::to_string(i % 2 == 0 ? -i : i) + "~0~" + (i % 50 == 0 ? std::string("~1~") : stamp + std::string("~0~")) +
               (i % 3 == 0 ? "~1~" : "filler~0~") + "\n";
  }
  const Outcome copy = ExpectCopyEndsAsOdbc(setup, "InsertOnly", header + records, "100", "", "pgbench_history's shape");
  EXPECT_EQ(copy.path, "COPY");
  EXPECT_EQ(copy.table.size(), 500u);
  // A table of these types but for one the driver only reads as it likes
  // stays off COPY, for a reason the trace names.
  const std::vector<std::string> withInterval = {"CREATE TABLE dst (pk_id integer, mtime timestamp, i interval)"};
  const Outcome other = loads_->LoadInto(withInterval, "InsertOnly", Header(withInterval) + "3~1~0~2001-02-03 04:05:06~0~~1~\n", "2");
  EXPECT_EQ(other.path, "ODBC (a column of a type COPY is not proven to read alike)");
}

// Upserts of a table whose types the upsert's arrays do not carry stay on
// the ODBC path, and say why.
TEST_F(MoverCopyLoad, UpsertsOfTheNewTypesStayOnTheOdbcPath) {
  const std::vector<std::string> setup = {"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, mtime timestamp)",
                                          "INSERT INTO dst VALUES (2, '2000-01-01 00:00:00')"};
  const std::string file = Header(setup) + "2~1~0~2001-02-03 04:05:06~0~\n2~2~0~2001-02-03 04:05:07~0~\n";
  for (const char* policy : {"InsertThenUpdate", "UpdateThenInsert"}) {
    EXPECT_EQ(ExpectCopyEndsAsOdbc(setup, policy, file, "2", "", policy).path,
              "ODBC (a column of a type the upsert's arrays do not carry)");
  }
}

// Random tables of the types COPY takes, random values (plain forms
// mostly, the edge forms and refusals now and then) and random session and
// driver settings: every grouped load through COPY must end as the plain
// load and as the grouped load through ODBC. Runs for a few seconds
// (QEX_RANDOM_SECONDS to run longer); a failure names the seed of its
// scenario, which QEX_RANDOM_SEED replays first.
class RandomCopyScenario : RandomDraws {
 public:
  explicit RandomCopyScenario(std::uint64_t seed) : RandomDraws(seed) { Build(); }

  std::vector<std::string> setup;
  std::vector<std::string> records;
  std::string options;
  std::string policy;
  std::string interval;

  std::string Describe(const std::string& header) const {
    return DescribeLoad("options '" + options + "', policy " + policy + ", CommitInterval=" + interval, setup,
                        header, records);
  }

 private:
  // A time of day, now and then with more digits of a second than six, or
  // without its seconds.
  std::string Clock() {
    std::string text = TimeOfDay();
    if (Chance(6)) text += (text.find('.') == std::string::npos ? "." : "") + Digits(Number(1, 4));
    if (Chance(3)) text.erase(5);
    return text;
  }
  std::string Stamp(bool zone) {
    if (Chance(5)) {
      return Pick<std::string>({"infinity", "-infinity", "2001-02-30 00:00:00", "2001-02-03 24:00:00",
                                "2021-03-14 02:30:00", "2021-11-07 01:30:00", "2018-11-04 00:30:00", "epoch", ""});
    }
    std::string text = Day(1, 9999);
    if (Chance(4)) return text;
    text += (Chance(4) ? "T" : " ") + Clock();
    if (Chance(8)) text += Chance(80) ? " BC" : " bc";
    if (Chance(zone ? 12 : 4)) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "%c%02d:%02d", Chance(50) ? '+' : '-', Number(0, 14),
                    Pick<int>({0, 0, 30, 45}));
      text += offset;
    }
    return text;
  }
  std::string Time() {
    if (Chance(6)) return Pick<std::string>({"24:00:00", "24:00:01", "allballs", "", "04:05:06 PM", "04:05:06+02", "23:59:60"});
    return Clock();
  }
  std::string Numeric(int whole, int fraction) {
    if (Chance(15)) {
      return Pick<std::string>({"NaN", "Infinity", "-Infinity", "1e5", "1E-3", "-1.5e+2", "+12.5", " 12.5 ", "",
                                ".5", "5.", "-0", "00012.30", "1,5", "x", "99999999.995", "1e1000"});
    }
    return Decimal(whole, fraction);
  }
  std::string Boolean() {
    std::string text = Pick<std::string>({"t", "f", "true", "false", "yes", "no", "on", "off", "1", "0", "y", "n",
                                          "tr", "fal", "of", "o", "-1", "2", "", "maybe"});
    for (char& c : text) {
      if (c >= 'a' && c <= 'z' && Chance(30)) c = static_cast<char>(c - 'a' + 'A');
    }
    if (Chance(10)) text = " " + text + " ";
    return text;
  }
  std::string Bytes() {
    if (Chance(8)) return Pick<std::string>({"zz", "abc", "\\x01", "\\000", "4 1"});
    std::string hex = HexBytes(Chance(10) ? 2000 : 20);
    if (Chance(30)) {
      for (char& c : hex) c = static_cast<char>(c >= 'A' ? c - 'A' + 'a' : c);
    }
    return hex;
  }

  struct Type {
    std::string sql;
    int kind;
  };
  std::string Value(const Type& type) {
    switch (type.kind) {
      case 0: return Stamp(false);
      case 1: return Stamp(true);
      case 2: {
        if (Chance(6)) return Pick<std::string>({"infinity", "2001-2-3", "2001-02-30", "", "20010203"});
        return Day(1, 9999) + (Chance(5) ? " BC" : "");
      }
      case 3: return Time();
      case 4: return Numeric(30, 20);
      case 5: return Numeric(9, 4);
      case 6: return Boolean();
      case 7: return Bytes();
      case 8: return Integer(INT32_MIN, INT32_MAX);
      default: return Text({"a", " ", "\\", "\t", "'", "\xc3\xa9", "NULL", "\\N"}, 10);
    }
  }

  void Build() {
    const std::vector<Type> types = {
        {"timestamp", 0}, {"timestamp(" + std::to_string(Number(0, 6)) + ")", 0}, {"timestamptz", 1},
        {"timestamptz(" + std::to_string(Number(0, 6)) + ")", 1}, {"date", 2}, {"time", 3},
        {"time(" + std::to_string(Number(0, 6)) + ")", 3}, {"numeric", 4}, {"numeric(12,3)", 5}, {"boolean", 6},
        {"bytea", 7}, {"integer", 8}, {"varchar(12)", 9}};
    const int count = Number(1, 6);
    std::vector<Type> columns;
    setup = {CreateDrawnTable<Type>(*this, types, count, columns)};
    if (Chance(30)) setup.push_back("INSERT INTO dst (pk_id) VALUES (3)");
    const int total = Number(1, 40);
    for (int r = 0; r < total; ++r) {
      const int key = Chance(90) ? r + 1 : Number(1, 40);
      std::string line = std::to_string(count + 1) + "~" + std::to_string(key) + "~0~";
      for (const Type& type : columns) line += Chance(10) ? std::string("~1~") : Value(type) + "~0~";
      records.push_back(line + "\n");
    }
    std::vector<std::string> sets;
    if (Chance(80)) {
      sets.push_back("SET TimeZone = '" +
                     Pick<std::string>({"UTC", "Asia/Kolkata", "America/St_Johns", "Europe/Amsterdam",
                                        "Pacific/Chatham", "America/New_York", "Asia/Kathmandu", "America/Sao_Paulo",
                                        "Europe/Dublin", "Australia/Lord_Howe", "-03:30", "Etc/GMT+12"}) +
                     "'");
    }
    if (Chance(30)) {
      sets.push_back("SET DateStyle = '" +
                     Pick<std::string>({"ISO, MDY", "ISO, DMY", "SQL, DMY", "SQL, MDY", "German", "Postgres, YMD"}) +
                     "'");
    }
    if (Chance(20)) sets.push_back("SET IntervalStyle = 'postgres_verbose'");
    if (Chance(20)) sets.push_back("SET bytea_output = 'escape'");
    if (Chance(20)) sets.push_back("SET extra_float_digits = " + std::to_string(Number(-15, 3)));
    if (!sets.empty()) {
      options = "ConnSettings={";
      for (std::size_t i = 0; i < sets.size(); ++i) options += (i > 0 ? "; " : "") + sets[i];
      options += "};";
    }
    if (Chance(20)) options += "BoolsAsChar=0;";
    if (Chance(15)) options += "ByteaAsLongVarBinary=0;";
    if (Chance(15)) options += "UseServerSidePrepare=0;";
    policy = Chance(75) ? "InsertOnly" : Pick<std::string>({"InsertThenUpdate", "UpdateThenInsert"});
    interval = Pick<std::string>({"2", "3", "7", "1000"});
  }
};

TEST_F(MoverCopyLoad, RandomTablesValuesAndSettingsEndAsThroughOdbc) {
  int copied = 0;
  const int scenarios = RunRandomScenarios([&](std::uint64_t seed) {
    const RandomCopyScenario scenario(seed);
    const std::string header = Header(scenario.setup);
    std::string file = header;
    for (const std::string& record : scenario.records) file += record;
    const Outcome copy = ExpectCopyEndsAsOdbc(scenario.setup, scenario.policy, file, scenario.interval,
                                              scenario.options, scenario.Describe(header));
    if (copy.path == "COPY") ++copied;
  });
  // InsertOnly loads, most of the scenarios, go by COPY.
  if (!HasFailure() && scenarios >= 4) {
    EXPECT_GT(copied, 0) << scenarios << " scenarios";
  }
  RecordProperty("copied", copied);
}

}  // namespace
}  // namespace qex::test
