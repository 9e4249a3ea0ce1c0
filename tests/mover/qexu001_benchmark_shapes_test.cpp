// Tables of the shapes that the benchmark tools create (pgbench's accounts
// and history, sysbench's sbtest), made by the test itself, go around the
// three databases, PostgreSQL to MariaDB to SQLite and back, and arrive
// exactly as they were: microseconds, NULLs and padded texts included. The
// keyed tables take the last two hops a second time as upserts by their
// declared primary key (KeyColumns=PrimaryKey), with CommitInterval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

// One table layout in three SQL dialects. Create() indexes the create array with db.kind(), so its
// entries must stay in the numeric order of TestDatabase::Kind, or a database would get another
// one's DDL.
struct BenchmarkShape {
  const char* table;
  // True where the table declares a primary key. History has none and holds each row twice, so no
  // key could match a record to one row.
  bool keyed;
  // CREATE TABLE on SQLite, PostgreSQL and MariaDB, {t} for the name.
  std::vector<std::string> create[3];
  // Runs on PostgreSQL only, so it may use generate_series and ::text casts. In history, i = 1
  // gives 23:59:59.234567 and i = 2 gives 2027-01-01 00:00:00.469134, so the times carry
  // microseconds and cross a year; its second series doubles the 400 rows to 800. In accounts, i %
  // 3 = 2 matches no CASE branch and yields NULL, beside the empty text of i % 3 = 0.
  const char* rows;  // PostgreSQL's INSERT ... SELECT of the source rows
};

const std::vector<BenchmarkShape>& Shapes() {
  static const std::vector<BenchmarkShape> shapes = {
      {"accounts",
       true,
       {{"CREATE TABLE {t} (aid integer NOT NULL PRIMARY KEY, bid integer, abalance integer, filler char(84))"},
        {"CREATE TABLE {t} (aid integer NOT NULL PRIMARY KEY, bid integer, abalance integer, filler char(84))"},
        {"CREATE TABLE {t} (aid integer NOT NULL PRIMARY KEY, bid integer, abalance integer, filler char(84))"}},
       "INSERT INTO {t} SELECT i, (i - 1) / 100 + 1, (i * 7919) % 20001 - 10000, "
       "CASE WHEN i % 3 = 0 THEN '' WHEN i % 3 = 1 THEN 'filler ' || i || '  x' END FROM generate_series(1, 400) i"},
      {"history",
       false,
       {{"CREATE TABLE {t} (tid integer, bid integer, aid integer, delta integer, mtime timestamp, filler char(22))"},
        {"CREATE TABLE {t} (tid integer, bid integer, aid integer, delta integer, mtime timestamp, filler char(22))"},
        {"CREATE TABLE {t} (tid integer, bid integer, aid integer, delta integer, mtime datetime(6), "
         "filler char(22))"}},
       "INSERT INTO {t} SELECT i % 10 + 1, i % 4 + 1, i % 37 + 1, (i * 31) % 10001 - 5000, "
       "CASE WHEN i % 11 = 0 THEN NULL ELSE timestamp '2026-12-31 23:59:58' + i * interval '1.234567 second' END, "
       "CASE WHEN i % 5 = 0 THEN NULL ELSE ' h' || i END FROM generate_series(1, 400) i, generate_series(1, 2) twice"},
      {"sbtest",
       true,
       {{"CREATE TABLE {t} (id INTEGER PRIMARY KEY, k integer NOT NULL DEFAULT 0, c char(120) NOT NULL DEFAULT '', "
         "pad char(60) NOT NULL DEFAULT '')",
         "CREATE INDEX k_{t} ON {t} (k)"},
        {"CREATE TABLE {t} (id serial PRIMARY KEY, k integer NOT NULL DEFAULT 0, c char(120) NOT NULL DEFAULT '', "
         "pad char(60) NOT NULL DEFAULT '')",
         "CREATE INDEX k_{t} ON {t} (k)"},
        {"CREATE TABLE {t} (id integer NOT NULL AUTO_INCREMENT, k integer NOT NULL DEFAULT 0, "
         "c char(120) NOT NULL DEFAULT '', pad char(60) NOT NULL DEFAULT '', PRIMARY KEY (id), KEY k_{t} (k))"}},
       "INSERT INTO {t} SELECT i, (i * 104729) % 400 + 1, "
       "lpad((i * 7)::text, 11, '0') || '-' || lpad((i * 13)::text, 11, '0') || '-' || lpad((i * 17)::text, 11, '0'), "
       "lpad((i * 19)::text, 11, '0') || '-' || lpad((i * 23)::text, 11, '0') FROM generate_series(1, 400) i"},
  };
  return shapes;
}

// Fills in the table name wherever {t} stands, also inside longer names: for sbtest_back, k_{t}
// becomes k_sbtest_back. PostgreSQL keeps index names unique within a schema, so the source and
// its _back copy need different ones.
std::string Named(std::string text, const std::string& table) {
  // Each search starts again at the beginning, so the loop ends only because no table name
  // contains {t} itself.
  for (std::size_t at; (at = text.find("{t}")) != std::string::npos;) text.replace(at, 3, table);
  return text;
}

void Create(const TestDatabase& db, const BenchmarkShape& shape, const std::string& table) {
  // Dropping the table first takes its indexes with it and leaves an empty table for the hops to
  // fill.
  std::vector<std::string> statements = {"DROP TABLE IF EXISTS " + table};
  for (const std::string& statement : shape.create[db.kind()]) statements.push_back(Named(statement, table));
  db.Execute(statements);
}

TEST(MoverBenchmarkShapes, GoAroundTheThreeDatabasesExactly) {
  QEX_REQUIRE_DATABASE(Kind::kPostgres);
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  const TestDatabase pg(Kind::kPostgres);
  const TestDatabase maria(Kind::kMariaDb);
  const TestDatabase lite(Kind::kSqlite);
  for (const TestDatabase* db : {&pg, &maria, &lite}) db->CreateLogTables();
  TempDir dir;
  // Runs one hop and gives an empty text on success, otherwise the program's error output, so that
  // a failed ASSERT_EQ against "" prints the messages.
  const auto transfer = [&](const TestDatabase& from, const std::string& source, const TestDatabase& to,
                            const std::string& target, std::vector<std::string> extra) {
    const ProgramResult r = RunMover(Join(Join(Join(TableArguments(from, "In", source), TableArguments(to, "Out", target)),
                                               {"WorkFileName=" + dir.File("t.dat")}),
                                          extra));
    return r.exitStatus == 0 ? std::string() : r.err;
  };
  for (const BenchmarkShape& shape : Shapes()) {
    const std::string t = shape.table;
    Create(pg, shape, t);
    pg.Execute({Named(shape.rows, t)});
    Create(maria, shape, t);
    Create(lite, shape, t);
    // The copy returns under another name in the source's database, where one query can compare
    // the two.
    Create(pg, shape, t + "_back");
    // Groups of 50 split 400 records into 8 commits and history's 800 into 16; the middle hop goes
    // without the option, so both ways of loading are covered.
    const std::vector<std::string> grouped = {"CommitInterval=50"};
    // ASSERT rather than EXPECT, since each hop reads the table that the hop before it filled.
    ASSERT_EQ(transfer(pg, t, maria, t, grouped), "") << t;
    ASSERT_EQ(transfer(maria, t, lite, t, {}), "") << t;
    ASSERT_EQ(transfer(lite, t, pg, t + "_back", grouped), "") << t;
    if (shape.keyed) {
      // Every record now meets its own row: updated in place, nothing new.
      const std::vector<std::string> upsert = {"InsertUpdateOption=UpdateThenInsert", "KeyColumns=PrimaryKey",
                                               "CommitInterval=50"};
      ASSERT_EQ(transfer(maria, t, lite, t, upsert), "") << t;
      // The opposite policy from the hop before: here each insert first clashes with the key
      // already there, and the update then resolves it.
      ASSERT_EQ(transfer(lite, t, pg, t + "_back", {"InsertUpdateOption=InsertThenUpdate", "KeyColumns=PrimaryKey",
                                                    "CommitInterval=50"}),
                "")
          << t;
    }
    // Both directions are needed, because a difference shows only the rows missing from its second
    // table. EXCEPT ALL also counts duplicates: a history row held twice in one table and once in
    // the other leaves one row, where plain EXCEPT would leave none. NULLs compare as equal here.
    for (const auto& [a, b] : {std::pair{t, t + "_back"}, std::pair{t + "_back", t}}) {
      EXPECT_EQ(pg.Scalar("SELECT count(*) FROM (SELECT * FROM " + a + " EXCEPT ALL SELECT * FROM " + b + ") d"),
                Value("0"))
          << a << " holds rows that " << b << " lacks";
    }
    EXPECT_EQ(pg.Scalar("SELECT count(*) FROM " + t + "_back"), pg.Scalar("SELECT count(*) FROM " + t)) << t;
  }
}

}  // namespace
}  // namespace qex::test
