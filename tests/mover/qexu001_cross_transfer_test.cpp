// Random tables transferred from one kind of database to another, in
// columns of the kinds every one of them has: each value must arrive as
// it was. Each side reads its own table in a form of its own (exact
// digits, all six digits of a fraction, hexadecimal bytes), and the test
// compares what the forms mean: numbers by their value, texts without the
// trailing blanks the unload drops, and floating-point values from SQLite
// at the 15 digits its driver gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

enum class Make { kInteger, kBig, kDecimal, kDouble, kText, kDate, kTimestamp, kBinary };
const Make kMakes[] = {Make::kInteger, Make::kBig,  Make::kDecimal,   Make::kDouble,
                       Make::kText,    Make::kDate, Make::kTimestamp, Make::kBinary};

// The column type of each kind on each database (SQLite keeps a decimal
// of 30 digits as text, which its numeric affinity would round).
std::string TypeOn(Kind kind, Make make) {
  static const char* const types[][3] = {
      {"integer", "integer", "integer"},
      {"bigint", "bigint", "bigint"},
      {"text", "numeric(30,10)", "decimal(30,10)"},
      {"real", "double precision", "double"},
      {"varchar(20)", "varchar(20)", "varchar(20)"},
      {"date", "date", "date"},
      {"text", "timestamp(6)", "datetime(6)"},
      {"blob", "bytea", "varbinary(40)"},
  };
  return types[static_cast<int>(make)][kind];
}

// The select of a column in the form the comparison reads (SQLite's
// printf and hex give a text for NULL).
std::string ReadForm(Kind kind, Make make, const std::string& c) {
  const auto sqliteForm = [&](const std::string& form) {
    return "CASE WHEN " + c + " IS NULL THEN NULL ELSE " + form + " END";
  };
  switch (make) {
    case Make::kDouble:
      return kind == Kind::kSqlite ? sqliteForm("printf('%.17g', " + c + ")") : c;
    case Make::kTimestamp:
      if (kind == Kind::kPostgres) return "to_char(" + c + ", 'YYYY-MM-DD HH24:MI:SS.US')";
      if (kind == Kind::kMariaDb) return "DATE_FORMAT(" + c + ", '%Y-%m-%d %H:%i:%s.%f')";
      return c;
    case Make::kBinary:
      if (kind == Kind::kPostgres) return "upper(encode(" + c + ", 'hex'))";
      return kind == Kind::kSqlite ? sqliteForm("hex(" + c + ")") : "hex(" + c + ")";
    default:
      return c;
  }
}

// What a value read in its form means, for the comparison (floating-point
// values aside: SameDouble).
std::string Meaning(Make make, const Value& value) {
  if (!value) return "NULL";
  std::string text = *value;
  switch (make) {
    case Make::kDecimal: {
      // Without a sign of zero, leading zeros, trailing zeros of a fraction.
      const bool negative = !text.empty() && text[0] == '-';
      if (negative) text.erase(0, 1);
      text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
      if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
      }
      if (text.empty() || text[0] == '.') text.insert(0, "0");
      return negative && text != "0" ? "-" + text : text;
    }
    case Make::kText:
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    case Make::kTimestamp: {
      // All six digits of the fraction.
      const std::size_t point = text.find('.');
      std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
      fraction.resize(6, '0');
      return text.substr(0, point) + "." + fraction;
    }
    default:
      return text;
  }
}

// Floating-point values as the same number: exactly, or where SQLite is one
// side within the digits it gives (15 from its driver, about 16, not
// always rounded right, from its printf).
bool SameDouble(const Value& a, const Value& b, double tolerance) {
  if (!a || !b) return !a && !b;
  const double x = std::strtod(a->c_str(), nullptr);
  const double y = std::strtod(b->c_str(), nullptr);
  // The quotient, as a difference of numbers near the smallest would be
  // subnormal and inexact.
  return x == y || (tolerance > 0 && y != 0 && std::fabs(x / y - 1) <= tolerance);
}

class CrossScenario : RandomDraws {
 public:
  CrossScenario(std::uint64_t seed, Kind from) : RandomDraws(seed), from_(from) { Build(); }

  std::vector<Make> columns;
  std::vector<std::string> rows;  // the value lists of the source's rows

  std::string Create(Kind kind, const std::string& table) const {
    std::string create = "CREATE TABLE " + table + " (pk_id integer NOT NULL PRIMARY KEY";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      create += ", c" + std::to_string(i) + " " + TypeOn(kind, columns[i]);
    }
    return create + ")";
  }
  std::string Insert() const {
    std::string insert = "INSERT INTO src VALUES ";
    for (std::size_t r = 0; r < rows.size(); ++r) insert += (r > 0 ? ", (" : "(") + rows[r] + ")";
    return insert;
  }
  std::string Select(Kind kind, const std::string& table) const {
    std::string select = "SELECT pk_id";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      select += ", " + ReadForm(kind, columns[i], "c" + std::to_string(i));
    }
    return select + " FROM " + table + " ORDER BY pk_id";
  }

 private:
  std::string Quoted(const std::string& text) const { return TextLiteral(from_, text); }
  std::string Text() {
    return RandomDraws::Text({"a", "Z", "7", " ", "\\", "\t", "\x01", "'", "\"", ",", "%", "NULL", "\xc3\xa9",
                              "\xe6\xbc\xa2", "\xf0\x9f\x98\x80"},
                             20);
  }
  std::string Value(Make make) {
    switch (make) {
      case Make::kInteger: return Integer(INT32_MIN, INT32_MAX);
      case Make::kBig: return Integer(INT64_MIN, INT64_MAX);
      case Make::kDecimal: return Quoted(Decimal(20, 10));
      case Make::kDouble: return FloatingPoint(false);
      case Make::kText: return Quoted(Text());
      case Make::kDate: return Quoted(Day(1000, 9999));
      case Make::kTimestamp: return Quoted(Day(1000, 9999) + " " + TimeOfDay());
      case Make::kBinary: return BytesLiteral(from_, HexBytes(40));
    }
    return "NULL";
  }

  void Build() {
    for (int i = Number(1, 8); i > 0; --i) columns.push_back(kMakes[Number(0, 7)]);
    for (int r = 1, count = Number(1, 30); r <= count; ++r) {
      std::string row = std::to_string(r);
      for (const Make make : columns) row += ", " + (Chance(10) ? std::string("NULL") : Value(make));
      rows.push_back(row);
    }
  }

  Kind from_;
};

class MoverCrossTransfer : public ::testing::TestWithParam<std::tuple<Kind, Kind>> {};

TEST_P(MoverCrossTransfer, RandomValuesArriveAsTheyWere) {
  const auto [fromKind, toKind] = GetParam();
  QEX_REQUIRE_DATABASE(fromKind);
  QEX_REQUIRE_DATABASE(toKind);
  TestDatabase from(fromKind);
  TestDatabase to(toKind);
  from.CreateLogTables();
  to.CreateLogTables();
  TempDir dir;
  RunRandomScenarios([&](std::uint64_t seed) {
    const CrossScenario scenario(seed, fromKind);
    from.Execute({"DROP TABLE IF EXISTS src", scenario.Create(fromKind, "src"), scenario.Insert()});
    to.Execute({"DROP TABLE IF EXISTS dst", scenario.Create(toKind, "dst")});
    std::vector<std::string> arguments = Join(Join(TableArguments(from, "In", "src"), TableArguments(to, "Out", "dst")),
                                              {"WorkFileName=" + dir.File("t.dat")});
    if (seed % 3 != 0) arguments.push_back("CommitInterval=" + std::to_string(seed % 3 == 1 ? 7 : 1000));
    const ProgramResult r = RunMover(arguments);
    const std::string described = scenario.Create(fromKind, "src") + ";\n" + scenario.Insert() + ";\n";
    ASSERT_EQ(r.exitStatus, 0) << described << r.err;
    const Rows sent = from.Query(scenario.Select(fromKind, "src"));
    const Rows arrived = to.Query(scenario.Select(toKind, "dst"));
    ASSERT_EQ(arrived.size(), sent.size()) << described;
    const double tolerance = fromKind == Kind::kSqlite ? 1e-14 : toKind == Kind::kSqlite ? 2e-15 : 0;
    for (std::size_t row = 0; row < sent.size(); ++row) {
      for (std::size_t i = 0; i < scenario.columns.size(); ++i) {
        const Make make = scenario.columns[i];
        const Value& got = arrived[row][i + 1];
        const Value& given = sent[row][i + 1];
        if (make == Make::kDouble) {
          EXPECT_TRUE(SameDouble(got, given, tolerance))
              << got.value_or("NULL") << " for " << given.value_or("NULL") << ", row " << row + 1 << " column c" << i
              << "\n" << described;
        } else {
          EXPECT_EQ(Meaning(make, got), Meaning(make, given)) << "row " << row + 1 << " column c" << i << "\n"
                                                               << described;
        }
      }
    }
  });
}

std::string DirectionName(const ::testing::TestParamInfo<std::tuple<Kind, Kind>>& info) {
  static const char* const names[] = {"SQLite", "PostgreSQL", "MariaDB"};
  return std::string(names[std::get<0>(info.param)]) + "To" + names[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Directions, MoverCrossTransfer,
                         ::testing::Values(std::make_tuple(Kind::kSqlite, Kind::kPostgres),
                                           std::make_tuple(Kind::kSqlite, Kind::kMariaDb),
                                           std::make_tuple(Kind::kPostgres, Kind::kSqlite),
                                           std::make_tuple(Kind::kPostgres, Kind::kMariaDb),
                                           std::make_tuple(Kind::kMariaDb, Kind::kSqlite),
                                           std::make_tuple(Kind::kMariaDb, Kind::kPostgres)),
                         DirectionName);

}  // namespace
}  // namespace qex::test
