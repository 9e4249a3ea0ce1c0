// Column names a database reads only quoted: a blank, reserved words,
// capitals (PostgreSQL folds unquoted names to small letters), the quote
// characters inside, letters beyond ASCII. Every statement that names the
// columns quotes such a name with the driver's identifier quote, so a table
// of them loads exactly under every policy, one statement per commit and in
// groups, on every path; and every keyword a database knows loads as a
// column name. Plain names stay as they are (the statement texts' tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/text/shared_library.h"
#include "tests/mover/grouped_loads.h"
#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

// Loads and transfers tables with awkward column names and compares the rows that arrive with the
// expected ones. One list of NamedColumn feeds both the CREATE TABLE text and the work file's
// header, so table and file agree on names and order. Header and Record write the work files that
// GroupedLoads loads, first without a commit interval as the reference, then in groups. The
// transfer test lets the program write the work file itself, and the last test replaces the fixed
// names by the database's own keywords. The tests run on each kind of database.
struct NamedColumn {
  std::string name;
  std::string type;  // of the table
  std::string header;  // the work file's "key~type~size~digits~nullable"
};

// The two key columns must stay first, because the keys-only test takes the first two entries.
// Their key flag is 0 here, so the loads have to name them through KeyColumns. Rows in the tests
// list their values in this order.
const std::vector<NamedColumn> kAwkward = {
    {"order", "integer NOT NULL", "0~4~10~0~0"},
    {"key col", "varchar(20) NOT NULL", "0~12~20~0~0"},
    {"user", "varchar(20)", "0~12~20~0~1"},
    {"MixedCase", "varchar(20)", "0~12~20~0~1"},
    {"q\"uo`te", "varchar(20)", "0~12~20~0~1"},
    {"имя", "varchar(20)", "0~12~20~0~1"},
    {"select", "integer", "0~4~10~0~1"},
};

// Each column ends with a comma because the PRIMARY KEY clause always follows.
std::string CreateAwkward(const TestDatabase& db, const std::string& table = "dst") {
  std::string create = "CREATE TABLE " + table + " (";
  for (const NamedColumn& column : kAwkward) create += QuotedIdentifier(db, column.name) + " " + column.type + ", ";
  return create + "PRIMARY KEY (" + QuotedIdentifier(db, "order") + ", " + QuotedIdentifier(db, "key col") + "))";
}

// The first two awkward columns give "2~order~0~4~10~0~0~key col~0~12~20~0~0~" and a line end.
std::string Header(const std::vector<NamedColumn>& columns) {
  std::string header = std::to_string(columns.size());
  for (const NamedColumn& column : columns) header += "~" + column.name + "~" + column.header;
  return header + "~\n";
}

// Each value is followed by its null flag, which alone tells an empty text from a NULL: the first
// is written "~~0", the second "~~1". The row {"4", NULL} becomes "2~4~0~~1~".
std::string Record(const Row& values) {
  std::string line = std::to_string(values.size());
  for (const Value& value : values) line += value ? "~" + *value + "~0" : std::string("~~1");
  return line + "~\n";
}

class MoverAwkwardNames : public WarehouseTest {};

TEST_P(MoverAwkwardNames, LoadExactlyUnderEveryPolicyWithAndWithoutGroups) {
  const Kind kind = GetParam();
  const std::vector<std::string> setup = {
      CreateAwkward(db()), "INSERT INTO dst VALUES (1, 'a b', 'old', 'old', 'old', 'old', 10), "
                           "(2, 'c', 'old', 'old', 'old', 'old', 20)"};
  const Rows fresh = {{"3", "d e", "u3", "M3", "q3", "и3", "30"}, {"4", "f", Value(), "M4", "q4", "и4", Value()}};
  const Rows known = {{"1", "a b", "u1", "M1", "q\"1`", "и1", "11"}, {"2", "c", "u2", "M2", "q2", "имя2", Value()}};
  std::string freshFile = Header(kAwkward), mixedFile = Header(kAwkward);
  for (const Row& row : fresh) freshFile += Record(row);
  // Known and new keys alternate, so a group of two records holds one row that exists and one that
  // doesn't. InsertOnly gets the file of new rows alone, as the known keys would break the primary
  // key.
  for (const Row& row : {known[0], fresh[0], known[1], fresh[1]}) mixedFile += Record(row);
  const Rows old = {{"1", "a b", "old", "old", "old", "old", "10"}, {"2", "c", "old", "old", "old", "old", "20"}};

  GroupedLoads loads(db());
  // The blanks around the comma must not become part of a name, while the blank inside "key col"
  // must survive.
  loads.extra = {"KeyColumns=order , key col"};
  for (const std::string policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    const bool insertOnly = policy == "InsertOnly";
    const Rows expected = insertOnly ? Rows{old[0], old[1], fresh[0], fresh[1]}
                                     : Rows{known[0], known[1], fresh[0], fresh[1]};
    const std::string& file = insertOnly ? freshFile : mixedFile;
    const Outcome plain = loads.LoadInto(setup, policy, file, "");
    EXPECT_EQ(plain.exitStatus, 0) << policy << plain.messages;
    EXPECT_EQ(plain.table, expected) << policy;
    // Exit status 0 isn't enough: a driver's diagnostic, numbered QEXS, fails the test too, even
    // where the rows came out right.
    EXPECT_EQ(plain.messages.find("Number=QEXS"), std::string::npos) << policy << plain.messages;
    // An interval of 2 is reached within these files; 100 is more than they hold, so the end of
    // the input has to complete that group.
    for (const char* interval : {"2", "100"}) {
      for (const std::string& path : loads.BulkPaths()) {
        const Outcome grouped = loads.LoadInto(setup, policy, file, interval, "", path);
        const std::string where = policy + ", CommitInterval=" + interval + ", BulkPath=" + path + ", " + grouped.path;
        GroupedLoads::ExpectSameEnd(plain, grouped, where);
        // The databases' own bulk paths name the columns too.
        if (insertOnly && path.empty() && kind != Kind::kSqlite) {
          EXPECT_EQ(grouped.path, kind == Kind::kPostgres ? "COPY" : "LOAD DATA") << where;
        }
      }
    }
  }
}

// The unload writes the names whole into the work file, on each database's
// own bulk path and through ODBC alike, and the load meets them.
TEST_P(MoverAwkwardNames, TransferExactlyOnEveryUnloadPath) {
  // The rows hold both an empty text and NULLs, so a path that confuses the two shows up in the
  // comparison.
  db().Execute({CreateAwkward(db(), "src"),
                "INSERT INTO src VALUES (1, 'a b', 'it''s', NULL, 'q', 'ж', 5), "
                "(2, 'c', '', 'M', NULL, 'x', NULL)"});
  TempDir dir;
  for (const char* path : {"", "ODBC"}) {
    for (const char* interval : {"", "100"}) {
      // A fresh dst for each pass keeps the rows of an earlier pass from satisfying the comparison
      // or colliding with the keys.
      db().Execute({"DROP TABLE IF EXISTS dst", CreateAwkward(db())});
      std::vector<std::string> arguments =
          Join(Join(TableArguments(db(), "In", "src"), TableArguments(db(), "Out", "dst")),
               {"WorkFileName=" + dir.File("t.dat"), "KeyColumns=order,key col"});
      if (*path != '\0') arguments.push_back(std::string("BulkPath=") + path);
      if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
      const ProgramResult r = RunMover(arguments);
      EXPECT_EQ(r.exitStatus, 0) << path << " " << interval << r.err;
      EXPECT_EQ(db().Query("SELECT * FROM dst ORDER BY 1"), db().Query("SELECT * FROM src ORDER BY 1"))
          << path << " " << interval;
    }
  }
  // All passes share one file name, so this is the file as the last pass left it, with
  // BulkPath=ODBC and an interval of 100.
  const std::string file = ReadFile(dir.File("t.dat"));
  const std::string header = file.substr(0, file.find('\n'));
  for (const NamedColumn& column : kAwkward) {
    // The separators on both sides make this a match of the whole name; the first column has one
    // before it as well, after the column count.
    EXPECT_NE(header.find("~" + column.name + "~"), std::string::npos) << column.name << "\n" << header;
  }
}

// A table of keys only, named so: its update is the lookup of its row by them.
TEST_P(MoverAwkwardNames, KeysOnlyFindTheirRowsByAwkwardNames) {
  // Only "order" and "key col" remain, which leaves an update no column to set.
  const std::vector<NamedColumn> keys(kAwkward.begin(), kAwkward.begin() + 2);
  const std::string table = "CREATE TABLE dst (" + QuotedIdentifier(db(), "order") + " integer NOT NULL, " +
                            QuotedIdentifier(db(), "key col") + " varchar(20) NOT NULL, PRIMARY KEY (" +
                            QuotedIdentifier(db(), "order") + ", " + QuotedIdentifier(db(), "key col") + "))";
  const std::vector<std::string> setup = {table, "INSERT INTO dst VALUES (1, 'a b')"};
  GroupedLoads loads(db());
  loads.extra = {"KeyColumns=order,key col"};
  for (const char* policy : {"InsertThenUpdate", "UpdateThenInsert", "InsertThenDeleteInsert"}) {
    for (const char* interval : {"", "100"}) {
      const Outcome loaded =
          loads.LoadInto(setup, policy, Header(keys) + Record({"1", "a b"}) + Record({"3", "x"}), interval);
      EXPECT_EQ(loaded.exitStatus, 0) << policy << " " << interval << loaded.messages;
      EXPECT_EQ(loaded.table, (Rows{{"1", "a b"}, {"3", "x"}})) << policy << " " << interval;
      // Deleted, inserted, read, updated (the audit rows by name).
      const bool deletes = std::string(policy) == "InsertThenDeleteInsert";
      std::vector<Value> totals;
      for (const Row& row : loaded.audit) totals.push_back(row[1]);
      // Row 1 exists and row 3 is new. Deleting and inserting gives 1 deleted, 2 inserted, 2 read,
      // 0 updated; the other policies give 0, 1, 2, 1, so a row found by its keys counts as
      // updated though nothing in it changes.
      EXPECT_EQ(totals, (std::vector<Value>{deletes ? "1" : "0", deletes ? "2" : "1", "2", deletes ? "0" : "1"}))
          << policy << " " << interval;
    }
  }
}

// The words the database itself lists as its keywords; SQLite's from the
// library its driver uses.
std::vector<std::string> Keywords(const TestDatabase& db) {
  std::vector<std::string> words;
  if (db.kind() == Kind::kSqlite) {
    // The function pointers lead into this library, so it has to stay in scope until the loop
    // below has made its last call.
    SharedLibrary library;
    std::string why;
    int (*count)() = nullptr;
    int (*name)(int, const char**, int*) = nullptr;
    if (!library.Open("libsqlite3.so.0", 0, why) || !library.Bind(count, "sqlite3_keyword_count", why) ||
        !library.Bind(name, "sqlite3_keyword_name", why)) {
      ADD_FAILURE() << why;
      return words;
    }
    for (int i = 0; i < count(); ++i) {
      const char* text = nullptr;
      int length = 0;
      // SQLite returns 0 on success and hands out a pointer and a length without a terminating
      // zero, so the word must be copied by its length.
      if (name(i, &text, &length) == 0) words.emplace_back(text, static_cast<std::size_t>(length));
    }
    return words;
  }
  const Rows rows = db.Query(db.kind() == Kind::kPostgres ? "SELECT word FROM pg_catalog.pg_get_keywords()"
                                                          : "SELECT WORD FROM information_schema.KEYWORDS");
  for (const Row& row : rows) words.push_back(row[0].value_or(""));
  return words;
}

TEST_P(MoverAwkwardNames, EveryKeywordOfTheDatabaseLoadsAsAColumnName) {
  const std::vector<std::string> words = Keywords(db());
  // An empty or cut-off list would let the test pass without proving anything; it also stops here
  // when the SQLite library could not be used.
  ASSERT_GT(words.size(), 100u);
  std::string create = "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY";
  // The key flag is 1 here, so these loads pass no KeyColumns argument.
  std::vector<NamedColumn> columns = {{"pk_id", "", "1~4~10~0~0"}};
  Row fresh = {"1"}, again = {"2"}, changed = {"1"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    create += ", " + QuotedIdentifier(db(), words[i]) + " integer";
    columns.push_back({words[i], "", "0~4~10~0~1"});
    // Within a row every keyword column gets a different number, so values that land in the wrong
    // column are noticed. The word at index 3 gets 3, 1003 and 2003 in the three rows.
    fresh.push_back(std::to_string(i));
    again.push_back(std::to_string(i + 1000));
    changed.push_back(std::to_string(i + 2000));
  }
  const std::vector<std::string> setup = {create + ")"};
  const std::string header = Header(columns);
  GroupedLoads loads(db());
  Outcome first = loads.LoadInto(setup, "InsertOnly", header + Record(fresh) + Record(again), "");
  ASSERT_EQ(first.exitStatus, 0) << first.messages;
  EXPECT_EQ(first.table, (Rows{fresh, again}));
  for (const std::string policy : {"InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    // The table starts with row 1, its keyword columns all NULL. The changed record must therefore
    // fill every one of them by update or replacement, while the record with key 2 must be
    // inserted.
    const std::vector<std::string> filled = {create + ")", "INSERT INTO dst (pk_id) VALUES (1)"};
    for (const char* interval : {"", "100"}) {
      const Outcome loaded = loads.LoadInto(filled, policy, header + Record(changed) + Record(again), interval);
      EXPECT_EQ(loaded.exitStatus, 0) << policy << " " << interval << loaded.messages;
      EXPECT_EQ(loaded.table, (Rows{changed, again})) << policy << " " << interval;
    }
  }
}

QEX_ON_EVERY_DATABASE(MoverAwkwardNames);

}  // namespace
}  // namespace qex::test
