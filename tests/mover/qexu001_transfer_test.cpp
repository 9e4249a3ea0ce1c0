// QEXU001 transfers between the two kinds of database: values travel as
// text and arrive unchanged, non-ASCII text and extreme numbers included.
#include <gtest/gtest.h>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

// Accented and CJK text in varchar(30): more bytes than characters.
const char* const kTexts[] = {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"
                              "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
                              "\xC3\x9C" "ber \xC3\x9F \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA5\xC3\xA6\xC3\xB8"};

// Six rows go from SQLite's mix into PostgreSQL's mix, and from there into SQLite's mix_back. Both
// copies are compared with the rows first read from SQLite, so a change made in one direction
// cannot be hidden by the way back.
TEST(MoverTransfer, SqliteToPostgresAndBackKeepsEveryValue) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase lite(TestDatabase::kSqlite);
  TestDatabase pg(TestDatabase::kPostgres);
  lite.CreateLogTables();
  pg.CreateLogTables();
  // SQLite keeps the long decimal as text; PostgreSQL as numeric(40,10).
  const std::string liteTable =
      "(pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount double precision, big bigint, exact text)";
  lite.Execute({"CREATE TABLE mix " + liteTable, "CREATE TABLE mix_back " + liteTable});
  // A numeric(40,10) leaves 30 digits before the point and is printed with ten decimals. That is
  // why the exact texts below are written with ten: '-0.5' would come back as '-0.5000000000' and
  // fail a comparison of texts.
  pg.Execute({"CREATE TABLE mix (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount double precision, "
              "big bigint, exact numeric(40,10))"});
  // Rows 1 and 2 hold the two ends of a 64-bit integer. Row 4 has an empty name and row 5 a NULL
  // one, so a transfer that confuses the two changes a row.
  lite.Execute({std::string("INSERT INTO mix VALUES (1, '") + kTexts[0] +
                    "', -1.5e-300, -9223372036854775808, '-12345678901234567890.1234567890')",
                std::string("INSERT INTO mix VALUES (2, '") + kTexts[1] +
                    "', 1.25e+300, 9223372036854775807, '0.0000000001')",
                std::string("INSERT INTO mix VALUES (3, '") + kTexts[2] +
                    "', 0.1, 0, '999999999999999999999999999999.9999999999')",
                "INSERT INTO mix VALUES (4, '', -123456789012.345, -1, NULL)",
                "INSERT INTO mix VALUES (5, NULL, NULL, NULL, '-0.5000000000')"});
  // Thirty CJK characters: 90 bytes in a varchar(30).
  std::string wide;
  for (int i = 0; i < 10; ++i) wide += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  lite.Execute({"INSERT INTO mix VALUES (6, '" + wide + "', 2.5e-10, 1, '1.0000000000')"});
  const std::string select = "SELECT pk_id, name, amount, big, exact FROM ";
  // Read before any run, these rows are the measure for both directions. The order by key matters
  // because the rows are compared position by position.
  const Rows original = lite.Query(select + "mix ORDER BY pk_id");

  TempDir dir;
  const ProgramResult there =
      RunMover(Join(Join(TableArguments(lite, "In", "mix"), TableArguments(pg, "Out", "mix")),
                    {"WorkFileName=" + dir.File("there.dat"), "Audit=Yes"}));
  // A failed first run ends the test here, since the second run reads the table the first one
  // fills.
  ASSERT_EQ(there.exitStatus, 0) << there.err;
  EXPECT_EQ(pg.Query(select + "mix ORDER BY pk_id"), original);
  // PostgreSQL counts characters here: 30 means the 90 bytes arrived uncut and were still read as
  // three-byte characters.
  EXPECT_EQ(pg.Scalar("SELECT char_length(name) FROM mix WHERE pk_id = 6"), Value("30"));

  // mix_back starts empty, so no update can find its row and each of the six records has to be
  // inserted. The audit rows below show this as 6 inserted and 0 updated.
  const ProgramResult back =
      RunMover(Join(Join(TableArguments(pg, "In", "mix"), TableArguments(lite, "Out", "mix_back")),
                    {"WorkFileName=" + dir.File("back.dat"), "Audit=Yes", "InsertUpdateOption=UpdateThenInsert"}));
  ASSERT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(lite.Query(select + "mix_back ORDER BY pk_id"), original);
  // Asks for the stored types, which tell an empty string from NULL whatever the text of a result
  // looks like.
  EXPECT_EQ(lite.Query("SELECT typeof(name), typeof(exact) FROM mix_back WHERE pk_id = 4"),
            (Rows{{"text", "null"}}));

  // The six audit rows of each run, in the warehouse the run loaded.
  const std::string pgTable = QualifiedName(pg, "mix");
  // The query names no order, so the rows are expected as the database returns them: unload counts
  // first, then load counts. Each run audits into its own output database, so neither table holds
  // rows of the other run.
  EXPECT_EQ(pg.Query("SELECT field_name, total_rows FROM dw_audit_table"),
            (Rows{{"Num Recs Read from InTable:mix", "6"},
                  {"Num Recs Written to WorkFile:" + dir.File("there.dat"), "6"},
                  {"Num Recs Read from WorkFile:" + dir.File("there.dat"), "6"},
                  {"Num Recs Inserted to OutTable:" + pgTable, "6"},
                  {"Num Recs Updated in OutTable:" + pgTable, "0"},
                  {"Num Recs Deleted from OutTable:" + pgTable, "0"}}));
  EXPECT_EQ(lite.Query("SELECT field_name, total_rows FROM dw_audit_table"),
            (Rows{{"Num Recs Read from InTable:" + pgTable, "6"},
                  {"Num Recs Written to WorkFile:" + dir.File("back.dat"), "6"},
                  {"Num Recs Read from WorkFile:" + dir.File("back.dat"), "6"},
                  {"Num Recs Inserted to OutTable:mix_back", "6"},
                  {"Num Recs Updated in OutTable:mix_back", "0"},
                  {"Num Recs Deleted from OutTable:mix_back", "0"}}));
}

TEST(MoverTransfer, PostgresDoublesLongerThanTheirDescribedSizeArriveExactly) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase pg(TestDatabase::kPostgres);
  TestDatabase lite(TestDatabase::kSqlite);
  // PostgreSQL describes double precision with size 17; these texts are longer.
  pg.Execute({"CREATE TABLE d (pk_id integer, amount double precision)",
              "INSERT INTO d VALUES (1, 1.7976931348623157e308)", "INSERT INTO d VALUES (2, 0.30000000000000004)",
              "INSERT INTO d VALUES (3, -2.2250738585072014e-308)"});
  lite.Execute({"CREATE TABLE d (pk_id integer, amount double precision)"});
  TempDir dir;
  const ProgramResult r = RunMover(Join(Join(TableArguments(pg, "In", "d"), TableArguments(lite, "Out", "d")),
                                        {"WorkFileName=" + dir.File("d.dat")}));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::string file = ReadFile(dir.File("d.dat"));
  // The search takes in the separators on both sides and the 0 that marks a value as not null, so
  // a text with a digit too few or too many is not found.
  EXPECT_NE(file.find("~1.7976931348623157e+308~0~"), std::string::npos) << file;
  // Cut to 17 characters this text would be 0.300000000000000, which is a different double, and
  // nothing would report an error.
  EXPECT_NE(file.find("~0.30000000000000004~0~"), std::string::npos) << file;
  // SQLite compares the doubles themselves, so the number of digits it prints plays no part. Row n
  // may equal literal n and no other, which gives the diagonal of ones.
  EXPECT_EQ(lite.Query("SELECT amount = 1.7976931348623157e308, amount = 0.30000000000000004, "
                       "amount = -2.2250738585072014e-308 FROM d ORDER BY pk_id"),
            (Rows{{"1", "0", "0"}, {"0", "1", "0"}, {"0", "0", "1"}}));
}

// MariaDB writes a double between 1e-15 and 1e15 in fixed notation: 34
// characters for -1.2345678901234567e-15, longer than the size it describes
// (15) and than any exponent form. Such values load back whole.
TEST(MoverTransfer, MariaDbDoublesInFixedNotationArriveExactly) {
  QEX_REQUIRE_DATABASE(TestDatabase::kMariaDb);
  TestDatabase db(TestDatabase::kMariaDb);
  db.CreateLogTables();
  // The first two values are written in fixed notation; the other three lie outside its range,
  // among them the smallest normal and the largest double in size.
  const char* values[] = {"-1.2345678901234567e-15", "-1.2345678901234567e-14", "-1234567890123456.8",
                          "2.2250738585072014e-308", "-1.7976931348623157e308"};
  db.Execute({"CREATE TABLE d (pk_id integer PRIMARY KEY, amount double)",
              "CREATE TABLE d_back (pk_id integer PRIMARY KEY, amount double)"});
  for (std::size_t i = 0; i < std::size(values); ++i) {
    db.Execute({"INSERT INTO d VALUES (" + std::to_string(i) + ", " + values[i] + ")"});
  }
  TempDir dir;
  const ProgramResult r = RunMover(Join(Join(TableArguments(db, "In", "d"), TableArguments(db, "Out", "d_back")),
                                        {"WorkFileName=" + dir.File("d.dat")}));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // The text ends in 8 where the insert ended in 7. Doubles of this size lie about 2e-31 apart,
  // more than the 1e-31 step of the last digit, so two neighbouring texts can name one double; the
  // join below settles that the value is kept.
  EXPECT_NE(ReadFile(dir.File("d.dat")).find("~-0.0000000000000012345678901234568~0~"), std::string::npos)
      << ReadFile(dir.File("d.dat"));
  // A row that did not arrive drops out of the join, and a changed or NULL amount fails the
  // condition, so the count reaches five only when all five doubles are equal.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM d JOIN d_back USING (pk_id) WHERE d.amount = d_back.amount"),
            Value(std::to_string(std::size(values))));
}

TEST(MoverTransfer, ALoadThatFailsStillReportsTheCountsItReached) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  // Key 2 is already in dst, whose primary key refuses a second one; src has no such key and gives
  // up all three rows.
  db.Execute({"CREATE TABLE src (pk_id integer, name varchar(30))", "INSERT INTO src VALUES (1, 'a')",
              "INSERT INTO src VALUES (2, 'b')", "INSERT INTO src VALUES (3, 'c')",
              "CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30))", "INSERT INTO dst VALUES (2, 'x')"});
  TempDir dir;
  const ProgramResult r = RunMover(Join(Join(TableArguments(db, "In", "src"), TableArguments(db, "Out", "dst")),
                                        {"WorkFileName=" + dir.File("t.dat"), "Audit=Yes"}));
  EXPECT_EQ(r.exitStatus, 1);
  // The unload reads 3 rows and writes 3. The load reads record 1 and inserts it, reads record 2
  // and stops at the duplicate key, so 2 were read and 1 inserted; record 3 is not reached.
  EXPECT_EQ(db.Query("SELECT total_rows FROM dw_audit_table"),
            (Rows{{"3"}, {"3"}, {"2"}, {"1"}, {"0"}, {"0"}}));
  // Row 1 stays in the table after the failure, and the row that was there before keeps its 'x'.
  EXPECT_EQ(db.Query("SELECT pk_id, name FROM dst ORDER BY pk_id"), (Rows{{"1", "a"}, {"2", "x"}}));
}

}  // namespace
}  // namespace qex::test

namespace qex::test {
namespace {

// SQLite computes decimals in floating point: its text of a numeric(12,2)
// value can be longer than the column's precision. PostgreSQL takes it and
// rounds it to the column's scale; nothing is refused or cut on the way.
TEST(MoverTransfer, FloatingPointTextOfAnExactColumnLoads) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase lite(TestDatabase::kSqlite);
  TestDatabase pg(TestDatabase::kPostgres);
  pg.CreateLogTables();
  // The amounts are computed so that the rounding error is stored: 499.01 has no exact double, and
  // taking 500 away leaves its error within the first 15 digits.
  lite.Execute({"CREATE TABLE t (pk_id integer, amount numeric(12,2))",
                "INSERT INTO t VALUES (1, 49901 / 100.0 - 500)", "INSERT INTO t VALUES (2, -1.5e+100 / 1e95)"});
  // Checks the premise first: were the stored text just -0.99, the load would show nothing about
  // texts longer than the column's precision of 12.
  ASSERT_EQ(lite.Scalar("SELECT amount FROM t WHERE pk_id = 1"), Value("-0.990000000000009"));
  pg.Execute({"CREATE TABLE t (pk_id integer, amount numeric(12,2))"});
  TempDir dir;
  const ProgramResult r = RunMover(Join(Join(TableArguments(lite, "In", "t"), TableArguments(pg, "Out", "t")),
                                        {"WorkFileName=" + dir.File("t.dat")}));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(pg.Query("SELECT amount FROM t ORDER BY pk_id"), (Rows{{"-0.99"}, {"-150000.00"}}));
}

}  // namespace
}  // namespace qex::test
