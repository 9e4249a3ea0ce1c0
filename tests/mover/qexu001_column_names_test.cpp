// QEXU001 and long column names: carried whole up to 128 characters, so
// that names sharing their first 31 characters stay apart, and a longer
// name refused at the unload and at the load with a message naming it.
// PostgreSQL cuts identifiers at 63 bytes; longer names are tried on SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;
using Numbers = std::vector<std::string>;

const std::string kShared = "a_column_name_sharing_31_chars_";  // 31 characters

class MoverColumnNames : public WarehouseTest {};

TEST_P(MoverColumnNames, NamesUpToTheirLimitTravelWholeAndApart) {
  const bool sqlite = GetParam() == Kind::kSqlite;
  std::vector<std::string> names = {kShared + "first", kShared + "other", kShared + std::string(32, 'x')};
  if (sqlite) names.push_back("n" + std::string(127, 'y'));  // 128 characters
  std::string columns = "pk_id integer PRIMARY KEY";
  for (const std::string& name : names) columns += ", " + name + " varchar(10)";
  db().Execute({"CREATE TABLE src (" + columns + ")", "CREATE TABLE dst (" + columns + ")"});
  std::string values = "1";
  for (std::size_t i = 0; i < names.size(); ++i) values += ", 'v" + std::to_string(i) + "'";
  db().Execute({"INSERT INTO src VALUES (" + values + ")"});
  TempDir dir;
  for (const std::string policy : {"InsertOnly", "UpdateThenInsert"}) {
    const ProgramResult r = RunMover(Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
                                          {"WorkFileName=" + dir.File("t.dat"), "InsertUpdateOption=" + policy}));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }
  EXPECT_EQ(db().Query("SELECT * FROM dst"), db().Query("SELECT * FROM src"));
  EXPECT_NE(ReadFile(dir.File("t.dat")).find("~" + kShared + "other~0~12~10~0~1~"), std::string::npos);
}

// A work file's column meets the output table's as the database resolves
// the name: PostgreSQL cuts it to 63 bytes on a character's boundary (a
// 64-character name, 40 Cyrillic letters of 80 bytes), MariaDB keeps 64
// characters and refuses a longer name, SQLite keeps every name. MariaDB
// also folds the letters of every alphabet (ИМЯ is имя), the others only
// ASCII ones. A work-file column that meets none is not loaded and is
// named, once per load (QEXI0290, information): the load's result stays
// as it was.
TEST_P(MoverColumnNames, WorkFileNamesMeetTheTableAsTheDatabaseResolvesThemAndTheUnmatchedAreNamed) {
  const std::string ascii = "c" + std::string(63, 'a');
  std::string cyrillic;
  for (int i = 0; i < 40; ++i) cyrillic += "я";
  const std::string overlong = "d" + std::string(64, 'b');  // 65 characters
  const bool folds = GetParam() == Kind::kMariaDb;
  db().Execute({"CREATE TABLE dst (pk_id integer PRIMARY KEY, " + QuotedIdentifier(db(), ascii) + " varchar(10), " +
                QuotedIdentifier(db(), cyrillic) + " varchar(10), " + QuotedIdentifier(db(), "ИМЯ") + " varchar(10))"});
  if (GetParam() == Kind::kPostgres) {
    // The server's own cut: whole characters within 63 bytes.
    EXPECT_EQ(db().Query("SELECT octet_length(attname) FROM pg_catalog.pg_attribute WHERE attrelid = 'dst'::regclass "
                         "AND attnum > 1 ORDER BY attnum"),
              (Rows{{"63"}, {"62"}, {"6"}}));
  }
  TempDir dir;
  const std::string work = dir.File("t.dat");
  WriteFile(work, "6~pk_id~1~4~10~0~0~" + ascii + "~0~12~10~0~1~" + cyrillic + "~0~12~10~0~1~" + overlong +
                      "~0~12~10~0~1~not_there~0~12~10~0~1~имя~0~12~10~0~1~\n6~1~0~x~0~я~0~o~0~n~0~и~0~\n"
                      "6~2~0~y~0~~1~o~0~n~0~~1~\n");
  for (const char* interval : {"", "100"}) {
    db().Execute({"DELETE FROM dst"});
    std::vector<std::string> arguments =
        Join(TableArguments(db(), "Out", "dst"), {"WorkFileName=" + work, "DataMovementOption=Load"});
    if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 0) << interval << r.err;
    EXPECT_EQ(db().Query("SELECT * FROM dst ORDER BY pk_id"),
              (Rows{{"1", "x", "я", folds ? Value("и") : Value()}, {"2", "y", Value(), Value()}}))
        << interval;
    const Numbers numbers = MessageNumbers(r.err);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "QEXI0290"), 1) << interval << r.err;
    const std::string unmatched = "\"" + overlong + "\", \"not_there\"" + (folds ? "" : ", \"имя\"");
    EXPECT_NE(r.err.find("as follows:" + unmatched + " (" + QualifiedName(db(), "dst") + ")***"), std::string::npos)
        << interval << r.err;
  }
}

QEX_ON_EVERY_DATABASE(MoverColumnNames);

TEST(MoverColumnNamesSqlite, ANameLongerThan128CharactersIsRefusedAtTheUnloadAndTheLoad) {
  TestDatabase db(Kind::kSqlite);
  db.CreateLogTables();
  const std::string overlong = "n" + std::string(128, 'z');  // 129 characters
  db.Execute({"CREATE TABLE wide (pk_id integer, " + overlong + " varchar(10))", "INSERT INTO wide VALUES (1, 'a')",
              "CREATE TABLE dst (pk_id integer, name varchar(10))"});
  TempDir dir;
  const std::string work = dir.File("t.dat");
  const auto failure = [](const ProgramResult& r) {
    const Numbers numbers = MessageNumbers(r.err);
    return numbers.size() < 3 ? numbers : Numbers(numbers.begin() + 2, numbers.end() - 1);
  };

  // Unload: refused before the work file is touched.
  WriteFile(work, "yesterday");
  ProgramResult r = RunMover(Join(TableArguments(db, "In", "wide"), {"WorkFileName=" + work, "DataMovementOption=Unload"}));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(failure(r), (Numbers{"QEXS0231", "QEXS0001"})) << r.err;
  EXPECT_NE(r.err.find("column name are as follows:wide column " + overlong + "***"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(work), "yesterday");

  // Load: a work file naming such a column, and an output table having one.
  WriteFile(work, "2~pk_id~0~4~10~0~1~" + overlong + "~0~12~10~0~1~\n2~1~0~a~0~\n");
  r = RunMover(Join(TableArguments(db, "Out", "dst"), {"WorkFileName=" + work, "DataMovementOption=Load"}));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(failure(r), (Numbers{"QEXS0232", "QEXS0001", "QEXI0235"})) << r.err;
  EXPECT_NE(r.err.find("column name are as follows:" + work + " column " + overlong + "***"), std::string::npos)
      << r.err;
  WriteFile(work, "2~pk_id~0~4~10~0~1~name~0~12~10~0~1~\n2~1~0~a~0~\n");
  r = RunMover(Join(TableArguments(db, "Out", "wide"), {"WorkFileName=" + work, "DataMovementOption=Load"}));
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_EQ(failure(r), (Numbers{"QEXS0232", "QEXS0001", "QEXI0235"})) << r.err;
  EXPECT_NE(r.err.find("column name are as follows:wide column " + overlong + "***"), std::string::npos) << r.err;
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dst"), Value("0"));
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM wide"), Value("1"));
}

}  // namespace
}  // namespace qex::test
