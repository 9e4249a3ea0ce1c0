// QEXU001 carrying values whole: long texts into columns whose size the
// driver only guesses (PostgreSQL text and unbounded varchar, SQLite columns
// without a length), declared lengths that stay limits, and binary values,
// which travel as hexadecimal text and arrive as the same bytes.
#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

std::string Text(std::size_t length, char first) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(first + i % 23));
  return text;
}

// Runs QEXU001 from table 'in' of one database to table 'out' of another.
ProgramResult Move(const TestDatabase& from, const std::string& in, const TestDatabase& to, const std::string& out,
                   const std::string& work, const std::vector<std::string>& extra) {
  return RunMover(Join(Join(TableArguments(from, "In", in), TableArguments(to, "Out", out)),
                       Join({"WorkFileName=" + work}, extra)));
}

class MoverValues : public WarehouseTest {
 protected:
  bool sqlite() const { return GetParam() == Kind::kSqlite; }
  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

// Values of 10,000 to 90,000 characters in a transfer and in a grouped
// load that updates them: every one arrives whole.
TEST_P(MoverValues, LongValuesOfColumnsWithoutALengthArriveWhole) {
  // SQLite: a text column, a bare varchar, a column without a type. MariaDB
  // has no type without a length but its long ones, and its TEXT holds at
  // most 65,535 bytes: the longer ones.
  const std::string columns = sqlite() ? "(pk_id integer PRIMARY KEY, t text, v varchar, x)"
                              : GetParam() == Kind::kMariaDb
                                  ? "(pk_id integer PRIMARY KEY, t longtext, v mediumtext, x longtext)"
                                  : "(pk_id integer PRIMARY KEY, t text, v varchar, x varchar)";
  db().Execute({"CREATE TABLE src " + columns, "CREATE TABLE dst " + columns});
  const std::vector<Row> rows = {{"1", Text(90000, 'a'), "v", "x"},
                                 {"2", Text(10000, 'b'), Text(50000, 'c'), Text(20000, 'd')},
                                 {"3", "t", Text(90000, 'e'), std::nullopt},
                                 {"4", std::nullopt, Text(10000, 'f'), Text(85000, 'g')}};
  for (const Row& row : rows) {
    std::string values;
    for (const Value& value : row) values += (values.empty() ? "" : ", ") + (value ? "'" + *value + "'" : "NULL");
    db().Execute({"INSERT INTO src VALUES (" + values + ")"});
  }

  ProgramResult r = Move(db(), "src", db(), "dst", work_, {});
  EXPECT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);
  EXPECT_TRUE(db().Query("SELECT * FROM dst ORDER BY pk_id") == rows) << "values were not carried whole";

  // The same values in groups, as inserts and as updates.
  db().Execute({"DELETE FROM dst"});
  r = Move(db(), "src", db(), "dst", work_, {"DataMovementOption=Load", "CommitInterval=3"});
  EXPECT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);
  EXPECT_TRUE(db().Query("SELECT * FROM dst ORDER BY pk_id") == rows) << "values were not inserted whole";
  db().Execute({"UPDATE dst SET t = 'old', v = 'old', x = 'old'"});
  r = Move(db(), "src", db(), "dst", work_,
           {"DataMovementOption=Load", "InsertUpdateOption=InsertThenUpdate", "CommitInterval=2"});
  EXPECT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);
  EXPECT_TRUE(db().Query("SELECT * FROM dst ORDER BY pk_id") == rows) << "values were not updated whole";
}

// A declared length stays a limit: a value longer than any text of that
// many characters is refused before it is sent, naming the column and the
// value's length; PostgreSQL refuses one character too many itself.
TEST_P(MoverValues, ADeclaredLengthStaysALimit) {
  db().Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, v5 varchar(5))"});
  const std::string header = "2~pk_id~1~4~10~0~0~v5~0~12~5~0~1~\n";
  const std::string sixFourByteCharacters = "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82"
                                            "\xF0\x9F\x98\x83\xF0\x9F\x98\x84\xF0\x9F\x98\x85";
  struct Case {
    std::string value;
    std::vector<std::string> numbers;  // between the start and the end messages
    std::string detail;
  };
  std::vector<Case> cases = {
      {sixFourByteCharacters, {"QEXS0019", "QEXS0230", "QEXS0001", "QEXI0235"}, "v5, value of 6 characters (24 bytes), column size 5"},
      {std::string(21, 'w'), {"QEXS0019", "QEXS0230", "QEXS0001", "QEXI0235"}, "v5, value of 21 characters (21 bytes), column size 5"},
  };
  if (!sqlite()) cases.push_back({"123456", {"QEXS9001", "QEXS0114", "QEXS0001", "QEXI0235"}, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteFile(work_, header + "2~1~0~" + c.value + "~0~\n");
    const ProgramResult r =
        RunMover(Join(TableArguments(db(), "Out", "dst"), {"WorkFileName=" + work_, "DataMovementOption=Load"}));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    std::vector<std::string> numbers = MessageNumbers(r.err);
    ASSERT_GE(numbers.size(), 3u) << r.err;
    EXPECT_EQ(std::vector<std::string>(numbers.begin() + 2, numbers.end() - 1), c.numbers) << r.err;
    if (!c.detail.empty()) {
      EXPECT_NE(r.err.find("the column's size are as follows:" + c.detail + "***"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find("SQLState=22001"), std::string::npos) << r.err;
    }
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("0"));
  }
}

// MariaDB's long types hold a number of bytes, not characters (TINYTEXT
// 255, TEXT 65,535): they take values of any length from the load, and
// the server refuses one that does not fit, however few its characters.
TEST(MoverMariaDbValues, TheServerRefusesWhatDoesNotFitTheBytesOfALongType) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  db.Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, tt tinytext, t text)"});
  TempDir dir;
  const std::string work = dir.File("t.dat");
  const std::string header = "3~pk_id~1~4~10~0~0~tt~0~12~255~0~1~t~0~12~65535~0~1~\n";
  std::string accents;
  for (int i = 0; i < 30000; ++i) accents += "\xC3\xA9";
  const struct {
    std::string tt, t;
    bool fits;
  } cases[] = {
      {std::string(255, 'a'), std::string(65535, 'b'), true},
      {accents.substr(0, 254), accents + accents.substr(0, 5534), true},  // 127 and 32,767 characters
      {std::string(256, 'a'), "b", false},
      {accents.substr(0, 256), "b", false},  // 128 characters
      {"a", std::string(65536, 'b'), false},
      {"a", accents + accents.substr(0, 5536), false},  // 32,768 characters
  };
  // Also where the session's own sql_mode is not strict (the server would
  // cut the value and the driver answer success): the load makes it strict.
  for (const std::string mode : {"", "INITSTMT={SET SESSION sql_mode=''};"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.tt.size()) + " and " + std::to_string(c.t.size()) + " bytes " + mode);
      db.Execute({"DELETE FROM dst"});
      WriteFile(work, header + "3~1~0~" + c.tt + "~0~" + c.t + "~0~\n");
      std::vector<std::string> arguments = TableArguments(db, "Out", "dst");
      arguments[0] += mode;
      const ProgramResult r = RunMover(Join(arguments, {"WorkFileName=" + work, "DataMovementOption=Load"}));
      if (c.fits) {
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(db.Query("SELECT tt, t FROM dst"), (Rows{{c.tt, c.t}}));
      } else {
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        const std::vector<std::string> numbers = MessageNumbers(r.err);
        ASSERT_GE(numbers.size(), 3u) << r.err;
        EXPECT_EQ(std::vector<std::string>(numbers.begin() + 2, numbers.end() - 1),
                  (std::vector<std::string>{"QEXS9001", "QEXS0114", "QEXS0001", "QEXI0235"}))
            << r.err;
        // Too long (22001), or cut inside a character (22007).
        EXPECT_NE(r.err.find("SQLState=2200"), std::string::npos) << r.err;
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM dst"), Value("0"));
      }
    }
  }
}

// MariaDB refuses a text its column's type cannot take ("12abc" for an
// integer, "1,5" for a number, a word an ENUM lacks) with error 1265 of
// SQLSTATE 01000, a class of warnings, which the driver answers with
// SQL_SUCCESS_WITH_INFO: the row is not there, so the load must fail (or,
// with a reject file, reject the record) under every policy, with groups
// and without, never count the record as loaded.
TEST(MoverMariaDbValues, AValueTheServerRefusesAsDataTruncatedFailsItsRecord) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  TempDir dir;
  const std::string work = dir.File("t.dat");
  const std::string rejects = dir.File("t.rej");
  const std::string header = "4~pk_id~1~4~10~0~0~i~0~4~10~0~1~n~0~3~6~2~1~e~0~12~1~0~1~\n";
  const std::vector<std::string> bad = {"2~0~12abc~0~1~0~a~0~\n", "3~0~1~0~1,5~0~b~0~\n", "4~0~1~0~1~0~c~0~\n",
                                        "1~0~0x10~0~1~0~a~0~\n"};  // key 1 is there
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "UpdateThenInsert", "InsertThenDeleteInsert"}) {
    for (const char* interval : {"", "3"}) {
      SCOPED_TRACE(std::string(policy) + " CommitInterval=" + interval);
      const auto load = [&](const std::string& file, const std::vector<std::string>& extra) {
        db.Execute({"DROP TABLE IF EXISTS dst",
                    "CREATE TABLE dst (pk_id integer PRIMARY KEY, i integer, n numeric(6,2), e enum('a','b'))",
                    "INSERT INTO dst VALUES (1, 1, 1, 'a')", "DELETE FROM dw_audit_table"});
        WriteFile(work, file);
        std::vector<std::string> arguments = Join(
            TableArguments(db, "Out", "dst"),
            {"WorkFileName=" + work, "DataMovementOption=Load", "Audit=Yes", std::string("InsertUpdateOption=") + policy});
        if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
        return RunMover(Join(arguments, extra));
      };
      for (const std::string& record : bad) {
        const ProgramResult r = load(header + "4~5~0~5~0~5~0~a~0~\n4~" + record, {});
        EXPECT_EQ(r.exitStatus, 1) << record << r.err;
        EXPECT_NE(r.err.find("SQLState=01000; SQLNativeError=1265;"), std::string::npos) << record << r.err;
        EXPECT_NE(r.err.find("rerun with FirstRecord=2"), std::string::npos) << record << r.err;
        EXPECT_EQ(db.Query("SELECT pk_id, i FROM dst ORDER BY pk_id"), (Rows{{"1", "1"}, {"5", "5"}})) << record;
      }
      // With a reject file each such record goes there and the rest loads.
      std::string file = header;
      for (const std::string& record : bad) file += "4~" + record;
      std::remove(rejects.c_str());  // the earlier case's: a run from record 1 never empties one
      const ProgramResult r = load(file + "4~6~0~6~0~6~0~b~0~\n", {"RejectFileName=" + rejects});
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_EQ(ReadFile(rejects), file);
      EXPECT_EQ(db.Query("SELECT pk_id, i FROM dst ORDER BY pk_id"), (Rows{{"1", "1"}, {"6", "6"}}));
      EXPECT_EQ(db.Scalar("SELECT total_rows FROM dw_audit_table WHERE field_name LIKE 'Num Recs Rejected%'"),
                Value("4"));
    }
  }
}

QEX_ON_EVERY_DATABASE(MoverValues);

// The hexadecimal text of a binary column as each database writes it.
std::string HexOf(const TestDatabase& db, const std::string& table) {
  std::string all;
  const char* sql[] = {"SELECT pk_id, CASE WHEN b IS NULL THEN 'NULL' ELSE typeof(b) || ':' || hex(b) END FROM ",
                       "SELECT pk_id, CASE WHEN b IS NULL THEN 'NULL' ELSE 'blob:' || upper(encode(b, 'hex')) END FROM ",
                       "SELECT pk_id, CASE WHEN b IS NULL THEN 'NULL' ELSE concat('blob:', hex(b)) END FROM "};
  for (const Row& row : db.Query(sql[db.kind()] + table + " ORDER BY pk_id")) all += *row[0] + "=" + *row[1] + " ";
  return all;
}

// Binary values between SQLite, PostgreSQL and MariaDB in every direction,
// and once more as grouped updates: the same bytes arrive, the zero byte,
// the empty value and a long value included.
TEST(MoverBinaryValues, BinaryValuesArriveAsTheSameBytes) {
  QEX_REQUIRE_DATABASE(Kind::kPostgres);
  std::vector<std::unique_ptr<TestDatabase>> databases;
  for (const Kind kind : {Kind::kSqlite, Kind::kPostgres, Kind::kMariaDb}) {
    std::string why;
    bool required = false;
    if (DatabaseAvailable(kind, why, required)) {
      databases.push_back(std::make_unique<TestDatabase>(kind));
    } else if (required) {
      FAIL() << why;
    }
  }
  const auto binaryTable = [](const TestDatabase& db, const std::string& name) {
    return "CREATE TABLE " + name + " (pk_id integer PRIMARY KEY, b " +
           (db.kind() == Kind::kPostgres ? "bytea" : "blob") + ")";
  };
  TestDatabase& sqlite = *databases[0];
  for (const auto& db : databases) {
    db->CreateLogTables();
    if (db.get() != &sqlite) db->Execute({binaryTable(*db, "src")});
  }
  sqlite.Execute({binaryTable(sqlite, "src"),
                  "INSERT INTO src VALUES (1, X'00FF41'), (2, X''), (3, NULL), (4, randomblob(20000)), (5, X'20')"});
  const std::string expected = HexOf(sqlite, "src");
  ASSERT_NE(expected.find("1=blob:00FF41 2=blob: 3=NULL 4=blob:"), std::string::npos) << expected.substr(0, 100);
  TempDir dir;
  const std::string work = dir.File("b.dat");
  // SQLite to the other databases' src, then each database's src to every one.
  for (const auto& db : databases) {
    if (db.get() == &sqlite) continue;
    const ProgramResult r = Move(sqlite, "src", *db, "src", work, {});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(ReadFile(work).find("\n2~1~0~00FF41~0~\n"), std::string::npos) << ReadFile(work).substr(0, 200);
    EXPECT_EQ(HexOf(*db, "src"), expected);
  }
  for (const auto& from : databases) {
    for (const auto& to : databases) {
      SCOPED_TRACE(std::string(KindName(from->kind())) + " to " + KindName(to->kind()));
      to->Execute({"DROP TABLE IF EXISTS dst", binaryTable(*to, "dst")});
      ProgramResult r = Move(*from, "src", *to, "dst", work, {});
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(HexOf(*to, "dst"), expected);
      r = Move(*from, "src", *to, "dst", work,
               {"DataMovementOption=Load", "InsertUpdateOption=UpdateThenInsert", "CommitInterval=2"});
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(HexOf(*to, "dst"), expected);
    }
  }
}

// A value for a binary column that is no hexadecimal text is refused,
// naming the column, before anything is sent.
TEST_P(MoverValues, AValueForABinaryColumnMustBeHexadecimalText) {
  db().Execute({std::string("CREATE TABLE dst (pk_id integer PRIMARY KEY, b ") +
                (GetParam() == Kind::kPostgres ? "bytea" : "blob") + ")"});
  for (const std::string value : {"X'00FF'", "ABC", "plain text"}) {
    SCOPED_TRACE(value);
    WriteFile(work_, "2~pk_id~1~4~10~0~0~b~0~-3~255~0~1~\n2~1~0~00~0~\n2~2~0~" + value + "~0~\n");
    for (const std::string interval : {"1", "10"}) {
      db().Execute({"DELETE FROM dst"});
      const ProgramResult r = RunMover(Join(TableArguments(db(), "Out", "dst"),
                                            {"WorkFileName=" + work_, "DataMovementOption=Load",
                                             "CommitInterval=" + interval}));
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0019", "QEXS0233",
                                                                 "QEXS0001", "QEXI0235", "QEXI0003"}))
          << r.err;
      EXPECT_NE(r.err.find("The column is as follows:b***"), std::string::npos) << r.err;
      EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), Value("1"));
    }
  }
}

}  // namespace
}  // namespace qex::test
