// A table of random values transferred into a table of the same columns on
// the same database: every value must arrive as it was, compared by the
// database itself (not through the driver's texts, which could hide a
// change), apart from the changes docs/qexu001.md lists: trailing blanks of
// character values go, SQLite's floating-point values keep 15 significant
// digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

// What a column's values are made of, and how the two tables' values are
// compared.
enum class Make { kSmall, kInteger, kBig, kDecimal, kDouble, kReal, kText, kDate, kTimestamp, kTime, kBool, kBinary };

struct ColumnType {
  std::string sql;
  Make make;
  int longest = 0;  // characters of a text, bytes of a binary value
};

std::vector<ColumnType> TypesOf(Kind kind) {
  switch (kind) {
    case Kind::kSqlite:
      return {{"integer", Make::kBig},     {"real", Make::kDouble},        {"text", Make::kText, 40},
              {"varchar(20)", Make::kText, 20}, {"numeric", Make::kInteger}, {"blob", Make::kBinary, 30},
              {"date", Make::kDate}};
    case Kind::kPostgres:
      return {{"smallint", Make::kSmall},        {"integer", Make::kInteger},
              {"bigint", Make::kBig},            {"numeric", Make::kDecimal},
              {"numeric(30,10)", Make::kDecimal}, {"double precision", Make::kDouble},
              {"real", Make::kReal},             {"varchar(20)", Make::kText, 20},
              {"text", Make::kText, 3000},       {"char(5)", Make::kText, 5},
              {"date", Make::kDate},             {"timestamp(6)", Make::kTimestamp},
              {"time(6)", Make::kTime},          {"boolean", Make::kBool},
              {"bytea", Make::kBinary, 40}};
    case Kind::kMariaDb:
      return {{"smallint", Make::kSmall},        {"integer", Make::kInteger},
              {"bigint", Make::kBig},            {"decimal(30,10)", Make::kDecimal},
              {"double", Make::kDouble},         {"varchar(20)", Make::kText, 20},
              {"text", Make::kText, 3000},       {"char(5)", Make::kText, 5},
              {"date", Make::kDate},             {"datetime(6)", Make::kTimestamp},
              {"time(6)", Make::kTime},          {"varbinary(40)", Make::kBinary, 40}};
  }
  return {};
}

class RoundTripScenario : RandomDraws {
 public:
  RoundTripScenario(std::uint64_t seed, Kind kind) : RandomDraws(seed), kind_(kind) { Build(); }

  std::vector<std::string> setup;  // creates src (filled) and dst (empty)
  std::string differences;         // a query of the count of rows that differ

  std::string Describe() const {
    std::string text;
    for (const std::string& statement : setup) text += statement + ";\n";
    return text;
  }

 private:
  // Texts of every character the work file carries: escapes, quotes,
  // control characters, characters of two to four bytes, blanks at either
  // end (those at the end go, as docs/qexu001.md says); no carriage return,
  // which the work file cannot carry.
  std::string Text(int longest) {
    return RandomDraws::Text({"a", "Z", "7", " ", "\\", "\t", "\x01", "\x7f", "'", "\"", ",", "%", "NULL",
                              "\xc3\xa9", "\xe6\xbc\xa2", "\xf0\x9f\x98\x80"},
                             longest);
  }
  std::string Quoted(const std::string& text) const { return TextLiteral(kind_, text); }

  std::string Value(const ColumnType& type) {
    switch (type.make) {
      case Make::kSmall: return Integer(-32768, 32767);
      case Make::kInteger: return Integer(INT32_MIN, INT32_MAX);
      case Make::kBig: return Integer(INT64_MIN, INT64_MAX);
      case Make::kDecimal: return Decimal(20, 10);
      case Make::kDouble: return FloatingPoint(false);
      case Make::kReal: return FloatingPoint(true);
      case Make::kText: return Quoted(Text(type.longest));
      case Make::kDate: return Quoted(Day(1000, 9999));
      case Make::kTimestamp: return Quoted(Day(1000, 9999) + " " + TimeOfDay());
      case Make::kTime: return Quoted(TimeOfDay());
      case Make::kBool: return Chance(50) ? "true" : "false";
      case Make::kBinary: return BytesLiteral(kind_, HexBytes(type.longest));
    }
    return "NULL";
  }

  // Whether the values of src (s) and dst (d) in column 'c' differ.
  std::string Differs(const ColumnType& type, const std::string& c) const {
    const std::string s = "s." + c;
    const std::string d = "d." + c;
    std::string left = s;
    if (type.make == Make::kText) left = "rtrim(" + s + ")";
    if (type.make == Make::kDouble && kind_ == Kind::kSqlite) {
      left = "printf('%.15g', " + s + ")";
      return "(" + left + " IS NOT printf('%.15g', " + d + "))";
    }
    switch (kind_) {
      case Kind::kSqlite: return "(" + left + " IS NOT " + d + ")";
      case Kind::kPostgres: return "(" + left + " IS DISTINCT FROM " + d + ")";
      case Kind::kMariaDb: return "(NOT (" + left + " <=> " + d + "))";
    }
    return "true";
  }

  void Build() {
    const std::vector<ColumnType> types = TypesOf(kind_);
    std::vector<ColumnType> columns;
    std::string definition = "(pk_id integer NOT NULL PRIMARY KEY";
    const int count = Number(1, 8);
    for (int i = 0; i < count; ++i) {
      columns.push_back(Pick(types));
      definition += ", c" + std::to_string(i) + " " + columns.back().sql;
    }
    definition += ")";
    setup = {"DROP TABLE IF EXISTS src", "DROP TABLE IF EXISTS dst", "CREATE TABLE src " + definition,
             "CREATE TABLE dst " + definition};
    std::string insert = "INSERT INTO src VALUES ";
    const int rows = Number(1, 30);
    for (int r = 1; r <= rows; ++r) {
      insert += (r > 1 ? ", (" : "(") + std::to_string(r);
      for (const ColumnType& type : columns) insert += ", " + (Chance(10) ? std::string("NULL") : Value(type));
      insert += ")";
    }
    setup.push_back(insert);
    differences = "SELECT count(*) FROM src s LEFT JOIN dst d ON d.pk_id = s.pk_id WHERE d.pk_id IS NULL";
    for (std::size_t i = 0; i < columns.size(); ++i) differences += " OR " + Differs(columns[i], "c" + std::to_string(i));
  }

  Kind kind_;
};

class MoverRoundTrip : public WarehouseTest {};

TEST_P(MoverRoundTrip, RandomValuesArriveAsTheyWere) {
  TempDir dir;
  RunRandomScenarios([&](std::uint64_t seed) {
    const RoundTripScenario scenario(seed, db().kind());
    db().Execute(scenario.setup);
    // Through COPY and through ODBC where both are there, and in groups.
    std::vector<std::string> arguments = Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
                                              {"WorkFileName=" + dir.File("t.dat")});
    if (seed % 2 == 1) arguments.push_back("BulkPath=ODBC");
    if (seed % 3 != 0) arguments.push_back("CommitInterval=" + std::to_string(seed % 3 == 1 ? 7 : 1000));
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 0) << scenario.Describe() << r.err;
    EXPECT_EQ(db().Scalar(scenario.differences), Value("0")) << scenario.Describe() << scenario.differences;
  });
}

QEX_ON_EVERY_DATABASE(MoverRoundTrip);

// The drivers stream by default (StepAPI on SQLite, a cursor read in blocks
// on PostgreSQL); the values they hand over must be those of a driver that
// reads the whole result first, as it does where the user's own setting
// says so: random tables unload into the same work file byte for byte, its
// header included, both ways (through ODBC: COPY has tests of its own).
class MoverStreamingAlike : public WarehouseTest {};

TEST_P(MoverStreamingAlike, RandomTablesUnloadAlikeStreamedOrReadWhole) {
  TempDir dir;
  const std::string wholeResults = db().kind() == Kind::kSqlite ? "StepAPI=0;" : "UseDeclareFetch=0;";
  RunRandomScenarios([&](std::uint64_t seed) {
    const RoundTripScenario scenario(seed, db().kind());
    db().Execute(scenario.setup);
    const auto unload = [&](const std::string& options) {
      std::vector<std::string> arguments = Join(TableArguments(db(), "In", "src"),
                                                {"WorkFileName=" + dir.File("t.dat"), "DataMovementOption=Unload",
                                                 "BulkPath=ODBC"});
      arguments[0] += options;
      const ProgramResult r = RunMover(arguments);
      EXPECT_EQ(r.exitStatus, 0) << scenario.Describe() << options << r.err;
      return ReadFile(dir.File("t.dat"));
    };
    EXPECT_EQ(unload(""), unload(wholeResults)) << scenario.Describe();
  });
}

INSTANTIATE_TEST_SUITE_P(Databases, MoverStreamingAlike, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         KindParamName());

}  // namespace
}  // namespace qex::test
