// QEXU001 loads with CommitInterval: the records of a group go in one
// transaction, yet the result is that of one statement per commit, also
// when a record in the middle of a group fails, is rejected, or stops the
// load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "tests/mover/grouped_loads.h"
#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

using Kind = TestDatabase::Kind;

const std::string kHeader = "3~pk_id~1~4~10~0~0~name~0~12~30~0~1~note~0~12~30~0~1~\n";

// Twelve records, keys 2 to 13; record 7 (key 1) clashes with a row there.
std::string Records(const std::string& record9, const std::string& record12) {
  std::string records;
  for (int i = 1; i <= 12; ++i) {
    const std::string key = std::to_string(i + 1);
    if (i == 7) {
      records += "3~1~0~again~0~~1~\n";
    } else if (i == 9 && !record9.empty()) {
      records += record9;
    } else if (i == 12 && !record12.empty()) {
      records += record12;
    } else {
      records += "3~" + key + "~0~name" + key + "~0~" + (i % 4 == 0 ? "~1~\n" : "n" + key + "~0~\n");
    }
  }
  return records;
}

class MoverCommitInterval : public WarehouseTest {
 protected:
  // Rows 1 and 50, and a unique note besides the key.
  const std::vector<std::string> kNotes = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30) UNIQUE)",
      "INSERT INTO dst VALUES (1, 'old1', 'o1')", "INSERT INTO dst VALUES (50, 'old50', 'u50')"};

  Outcome Load(const std::string& policy, const std::string& workFile, const std::string& interval) const {
    return LoadInto(kNotes, policy, workFile, interval);
  }
  Outcome LoadInto(const std::vector<std::string>& setup, const std::string& policy, const std::string& workFile,
                   const std::string& interval) const {
    return loads().LoadInto(setup, policy, workFile, interval);
  }
  void ExpectGroupsEndAsWithout(const std::vector<std::string>& setup, const std::string& policy,
                                const std::string& what, const std::string& workFile,
                                std::initializer_list<const char*> intervals) const {
    loads().ExpectGroupsEndAsWithout(setup, policy, what, workFile, intervals);
  }
  GroupedLoads& loads() const {
    if (!loads_) loads_ = std::make_unique<GroupedLoads>(db());
    return *loads_;
  }

  mutable std::unique_ptr<GroupedLoads> loads_;
  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

TEST_P(MoverCommitInterval, GroupsGiveTheResultOfOneStatementPerCommit) {
  struct File {
    const char* what;
    std::string text;
  };
  const std::vector<File> files = {
      {"a clash resolved in the second group", kHeader + Records("", "")},
      // Key 10 is new but its note clashes with row 50: no policy resolves it.
      {"a failure in the middle of the second group", kHeader + Records("3~10~0~x~0~u50~0~\n", "")},
      // Key 1 again, with the note of row 50: a delete and insert again
      // whose insert fails must keep row 1.
      {"a second clash whose resolution fails", kHeader + Records("3~1~0~x~0~u50~0~\n", "")},
      // Announces more values than the header describes: a reading failure.
      {"a bad line in the third group", kHeader + Records("", "4~13~0~x~0~y~0~z~0~\n")},
      // The last line lacks its line feed: a file cut short.
      {"a last line cut short", kHeader + Records("", "3~13~0~name13")},
  };
  const char* policies[] = {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"};
  for (const char* policy : policies) {
    for (const File& file : files) ExpectGroupsEndAsWithout(kNotes, policy, file.what, file.text, {"5", "2", "1000"});
  }
  // The comparison is only as good as its baseline: spot-check it.
  const Outcome insertOnly = Load("InsertOnly", kHeader + Records("", ""), "5");
  EXPECT_EQ(insertOnly.exitStatus, 1);
  EXPECT_EQ(insertOnly.table.size(), 8u);  // rows 1 and 50, and records 1 to 6
  EXPECT_NE(insertOnly.messages.find("Number=QEXS0020;"), std::string::npos);
  const Outcome update = Load("InsertThenUpdate", kHeader + Records("3~10~0~x~0~u50~0~\n", ""), "5");
  EXPECT_EQ(update.exitStatus, 1);
  EXPECT_NE(update.messages.find("Number=QEXS0022;"), std::string::npos);
  EXPECT_EQ(update.table.size(), 9u);  // rows 1 and 50, records 1 to 8 (7 updated row 1)
  const Outcome again = Load("InsertThenDeleteInsert", kHeader + Records("3~1~0~x~0~u50~0~\n", ""), "5");
  EXPECT_NE(again.messages.find("Number=QEXS0024;"), std::string::npos);
  EXPECT_EQ(again.table.front(), (Row{"1", "again", std::nullopt}));  // record 7's row, kept
  const Outcome resolved = Load("UpdateThenInsert", kHeader + Records("", ""), "5");
  EXPECT_EQ(resolved.exitStatus, 0) << resolved.messages;
  EXPECT_EQ(resolved.table.size(), 13u);
  EXPECT_EQ(resolved.table.front(), (Row{"1", "again", std::nullopt}));
  const Outcome cut = Load("InsertThenUpdate", kHeader + Records("", "3~13~0~name13"), "5");
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_NE(cut.messages.find("Number=QEXS0225;"), std::string::npos) << cut.messages;
  EXPECT_EQ(cut.table.size(), 12u);  // rows 1 and 50, records 1 to 11 (7 updated row 1)
}

// With a reject file the records that fail go there during the replay of
// their group, record by record, so that the rows, the rejects, the counts
// and the messages are those of one statement per commit: with rejects in
// the middle of groups, at the limit of MaxErrors, from a FirstRecord, and
// before a damaged line that stops the load.
TEST_P(MoverCommitInterval, RejectsInTheMiddleOfGroupsEndAsOneStatementPerCommit) {
  // Key 10 is new but its note clashes with row 50; record 12's name is
  // longer than its column; record 7 clashes with row 1.
  const std::string tooLong = "3~13~0~" + std::string(200, 'y') + "~0~z~0~\n";
  const struct {
    const char* what;
    std::string text;
  } files[] = {
      {"rejects in the middle of groups", kHeader + Records("3~10~0~x~0~u50~0~\n", tooLong)},
      {"a reject, then a damaged line", kHeader + Records("3~10~0~x~0~u50~0~\n", "4~13~0~x~0~y~0~z~0~\n")},
  };
  GroupedLoads& loads = this->loads();
  const std::string rejectFile = "RejectFileName=" + loads.rejectFile;
  // Groups of five hold records 7 and 9 in the middle of the second, 12 at
  // the end of the third; one group holds them all.
  const std::vector<std::vector<std::string>> options = {
      {rejectFile}, {rejectFile, "MaxErrors=1"}, {rejectFile, "MaxErrors=0"}, {rejectFile, "FirstRecord=4"}};
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    for (const auto& file : files) {
      for (const std::vector<std::string>& extra : options) {
        if (&file != &files[0] && extra.size() > 1) continue;
        loads.extra = extra;
        const std::string what = std::string(file.what) + ", " + extra.back();
        if (extra.size() == 1) {
          ExpectGroupsEndAsWithout(kNotes, policy, what, file.text, {"5", "1000"});
        } else {
          ExpectGroupsEndAsWithout(kNotes, policy, what, file.text, {"5"});
        }
      }
    }
  }
  // The baseline: record 9's group goes again, its record 9 is rejected,
  // the rest of the group and of the file are loaded.
  loads.extra = {rejectFile};
  const Outcome rejected = Load("InsertThenUpdate", kHeader + Records("3~10~0~x~0~u50~0~\n", tooLong), "5");
  EXPECT_EQ(rejected.exitStatus, 1);
  EXPECT_EQ(rejected.rejects, kHeader + "3~10~0~x~0~u50~0~\n" + tooLong);
  EXPECT_EQ(rejected.table.size(), 11u);  // rows 1 and 50, records 1 to 12 but 9 and 12 (7 updated row 1)
  EXPECT_EQ(rejected.messages.find("Number=QEXS0001;"), std::string::npos) << rejected.messages;
  loads.extra.clear();
}

// A big file cut inside its last line, loaded in groups of 10,000 (on
// PostgreSQL as arrays): the rows before the cut, and the cut reported.
TEST_P(MoverCommitInterval, ABigFileCutShortLoadsTheRowsBeforeTheCutAndFails) {
  std::string file = kHeader;
  for (int i = 1; i <= 25000; ++i) file += "3~" + std::to_string(i + 100) + "~0~n~0~t" + std::to_string(i) + "~0~\n";
  file.resize(file.size() - 3);
  const Outcome cut = Load("InsertOnly", file, "10000");
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_NE(cut.messages.find("Number=QEXS0225;"), std::string::npos) << cut.messages;
  EXPECT_EQ(cut.table.size(), 2u + 24999u);
  EXPECT_EQ(cut.audit[0][1], "0");      // deleted
  EXPECT_EQ(cut.audit[1][1], "24999");  // inserted
  EXPECT_EQ(cut.audit[2][1], "24999");  // read
}

// Where the keys identify each row, whole groups go as multi-row updates
// (and, under UpdateThenInsert, multi-row inserts of what no update found).
// The files hold what could make them differ from the records one by one:
// keys the database holds equal although their texts differ, a key twice in
// a group, a mix of new and existing keys, values the columns round.
TEST_P(MoverCommitInterval, MultiRowUpdatesGiveTheResultOfOneStatementPerCommit) {
  const bool lite = db().kind() == TestDatabase::kSqlite;
  // Four rows, keys 1 to 4, and a table whose text keys compare as only
  // this database compares them.
  const std::vector<std::string> numbers = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount numeric(12,2), day date)",
      "INSERT INTO dst VALUES (1, 'one', 1.50, '2001-01-01')", "INSERT INTO dst VALUES (2, 'two', NULL, NULL)",
      "INSERT INTO dst VALUES (3, 'three', 3.00, '2003-03-03')", "INSERT INTO dst VALUES (4, 'four', 4, NULL)"};
  const std::vector<std::string> texts = {
      lite ? "CREATE TABLE dst (pk_code varchar(5) COLLATE NOCASE NOT NULL PRIMARY KEY, name varchar(30))"
           : "CREATE TABLE dst (pk_code char(5) NOT NULL PRIMARY KEY, name varchar(30))",
      "INSERT INTO dst VALUES ('ab', 'old ab')", "INSERT INTO dst VALUES ('cd', 'old cd')"};
  const std::string numberHeader = "4~pk_id~1~4~10~0~0~name~0~12~30~0~1~amount~0~2~12~2~1~day~0~91~10~0~1~\n";
  const std::string textHeader = "2~pk_code~1~12~5~0~0~name~0~12~30~0~1~\n";
  const auto record = [](const std::string& key, const std::string& name, const std::string& amount,
                         const std::string& day) {
    const auto field = [](const std::string& v) { return v == "NULL" ? std::string("~1~") : v + "~0~"; };
    return "4~" + field(key) + field(name) + field(amount) + field(day) + "\n";
  };
  std::string existing, fresh, repeated, mixed, sameNumber;
  for (int i = 1; i <= 4; ++i) existing += record(std::to_string(i), "new" + std::to_string(i), "1.005", "2010-10-10");
  for (int i = 10; i <= 17; ++i) fresh += record(std::to_string(i), "n" + std::to_string(i), std::to_string(i) + ".5", "NULL");
  repeated = existing + record("2", "again", "NULL", "2011-11-11") + record("3", "NULL", "7", "NULL") + existing;
  mixed = record("1", "a", "1", "NULL") + record("20", "b", "2", "NULL") + record("2", "c", "NULL", "2012-12-12") +
          record("21", "d", "NULL", "NULL") + record("3", "e", "3.333", "NULL");
  sameNumber = record("30", "x", "NULL", "NULL") + record("030", "y", "NULL", "NULL") + record("31", "z", "1", "NULL");
  // Old and new keys interleaved, as a nightly upsert brings them: one by
  // one, in runs of each, and keys twice in a group on both sides of the
  // boundary between old and new (a new key's second record updates the
  // row its first inserted).
  std::string alternating, runs, twiceAcross;
  for (int i = 1; i <= 4; ++i) {
    alternating += record(std::to_string(i), "old" + std::to_string(i), "NULL", "NULL") +
                   record(std::to_string(40 + i), "new" + std::to_string(i), std::to_string(i) + ".25", "2009-09-09");
  }
  runs = record("1", "a", "1", "NULL") + record("2", "b", "2", "NULL") + record("50", "c", "NULL", "NULL") +
         record("51", "d", "4", "NULL") + record("52", "e", "NULL", "2001-01-01") + record("3", "f", "NULL", "NULL") +
         record("4", "g", "NULL", "NULL") + record("53", "h", "5", "NULL");
  // Groups of new keys, then a group that meets old ones: on PostgreSQL the
  // plain COPY that follows all-new groups clashes there.
  std::string newThenOld;
  for (const char* key : {"10", "11", "12", "13", "14", "15", "1", "2", "16", "3"}) {
    newThenOld += record(key, std::string("k") + key, "NULL", "NULL");
  }
  twiceAcross = record("1", "a", "1", "NULL") + record("2", "b", "NULL", "NULL") + record("60", "c", "3", "NULL") +
                record("2", "again", "2", "NULL") + record("60", "again", "NULL", "NULL") + record("61", "d", "NULL", "NULL") +
                record("3", "e", "NULL", "NULL") + record("061", "spelled", "6", "NULL") + record("4", "f", "NULL", "NULL");
  // A statement's worth of existing keys, then one of new keys.
  std::vector<std::string> many = {numbers[0]};
  many.push_back("INSERT INTO dst WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 300) "
                 "SELECT i, 'row', NULL, NULL FROM s");
  std::string statements;
  for (int i = 1; i <= 249; ++i) statements += record(std::to_string(i), "upd", "NULL", "NULL");
  for (int i = 1000; i < 1249; ++i) statements += record(std::to_string(i), "ins", "1", "NULL");
  struct File {
    const char* what;
    const std::vector<std::string>* table;
    std::string text;
  };
  const std::vector<File> files = {
      {"a statement of existing keys, then one of new keys", &many, numberHeader + statements},
      {"existing keys", &numbers, numberHeader + existing},
      {"new keys", &numbers, numberHeader + fresh},
      {"keys again in the same group", &numbers, numberHeader + repeated},
      {"new and existing keys mixed", &numbers, numberHeader + mixed},
      {"old and new keys alternating", &numbers, numberHeader + alternating},
      {"runs of old and of new keys", &numbers, numberHeader + runs},
      {"groups of new keys, then old keys", &numbers, numberHeader + newThenOld},
      {"keys twice on both sides of the old and new boundary", &numbers, numberHeader + twiceAcross},
      {"one key in two spellings", &numbers, numberHeader + sameNumber},
      {"a key the table cannot hold", &numbers, numberHeader + existing + record("NULL", "k", "1", "NULL") + fresh},
      {"a value the table refuses", &numbers, numberHeader + existing + record("3", "k", "abc", "NULL") + existing},
      {"text keys equal or not as the database compares",
       &texts,
       textHeader + "2~AB~0~x~0~\n2~cd ~0~y~0~\n2~ef~0~z~0~\n2~EF~0~w~0~\n2~ab~0~v~0~\n"},
  };
  for (const char* policy : {"InsertThenUpdate", "UpdateThenInsert"}) {
    for (const File& file : files) ExpectGroupsEndAsWithout(*file.table, policy, file.what, file.text, {"3", "1000"});
  }
  // Spot checks of the baseline.
  const Outcome updated = LoadInto(numbers, "InsertThenUpdate", numberHeader + repeated, "1000");
  EXPECT_EQ(updated.exitStatus, 0) << updated.messages;
  EXPECT_EQ(updated.table.size(), 4u);
  EXPECT_EQ(updated.table[1][1], "new2");
  const Outcome spelled = LoadInto(numbers, "UpdateThenInsert", numberHeader + sameNumber, "1000");
  EXPECT_EQ(spelled.exitStatus, 0) << spelled.messages;
  EXPECT_EQ(spelled.table.size(), 6u);  // 030 updated the row of 30
  const Outcome interleaved = LoadInto(numbers, "InsertThenUpdate", numberHeader + twiceAcross, "1000");
  EXPECT_EQ(interleaved.exitStatus, 0) << interleaved.messages;
  ASSERT_EQ(interleaved.table.size(), 6u);
  EXPECT_EQ(interleaved.table[4], (Row{"60", "again", std::nullopt, std::nullopt}));
  ASSERT_EQ(interleaved.audit.size(), 4u);
  EXPECT_EQ(interleaved.audit[1][1], "2");  // inserted: 60 and 61
  EXPECT_EQ(interleaved.audit[3][1], "7");  // updated: 60 and 61 once more, and the old keys
}

// The driver's cursors (UseDeclareFetch) run in a transaction of their own
// while they are open: none is open while a group runs on the libpq session
// beside it, and a group loaded again through ODBC after its COPY was rolled
// back (a key twice, a clash) waits for nothing either.
TEST_P(MoverCommitInterval, CopyGroupsAndTheirReplaysWaitForNoOtherTransaction) {
  if (db().kind() != TestDatabase::kPostgres) GTEST_SKIP() << "COPY is PostgreSQL's";
  const std::vector<std::string> table = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), amount numeric(12,2))",
      "INSERT INTO dst VALUES (1, 'one', 1)", "INSERT INTO dst VALUES (2, 'two', 2)"};
  const std::string header = "3~pk_id~1~4~10~0~0~name~0~12~30~0~1~amount~0~2~12~2~1~\n";
  const std::string file = header + "3~1~0~a~0~1.5~0~\n3~10~0~b~0~~1~\n3~2~0~c~0~2.5~0~\n3~11~0~d~0~3~0~\n" +
                           "3~10~0~again~0~4~0~\n3~12~0~e~0~5~0~\n";
  const std::string options = "UseDeclareFetch=1;Fetch=2;";
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "UpdateThenInsert"}) {
    loads().ExpectGroupsEndAsWithout(table, policy, "a key twice", file, {"2", "1000"}, options);
    const Outcome grouped = loads().LoadInto(table, policy, file, "1000", options);
    EXPECT_EQ(grouped.path, "COPY") << policy;
  }
  const Outcome forced = loads().LoadInto(table, "InsertThenUpdate", file, "1000", options, "ODBC");
  EXPECT_EQ(forced.path, "ODBC (BulkPath=ODBC)");
  const Outcome plain = loads().LoadInto(table, "InsertThenUpdate", file, "", options);
  EXPECT_EQ(plain.path, "ODBC");
  EXPECT_EQ(plain.exitStatus, 0) << plain.messages;
  EXPECT_EQ(plain.table.size(), 5u);
}

// Values of every form through the multi-row statements (on PostgreSQL
// arrays of values where their form allows): texts with the characters that
// mean something in a statement or an array, and numbers and dates written
// in unusual ways, which must be read as each record alone reads them.
TEST_P(MoverCommitInterval, ValuesOfEveryFormGiveTheResultOfOneStatementPerCommit) {
  const std::vector<std::string> table = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), code char(4), "
      "amount numeric(12,2), ratio double precision, day date)",
      "INSERT INTO dst VALUES (1, 'one', 'a', 1, 1, '2001-01-01')"};
  const std::string header =
      "6~pk_id~1~4~10~0~0~name~0~12~30~0~1~code~0~1~4~0~1~amount~0~2~12~2~1~ratio~0~8~15~0~1~day~0~91~10~0~1~\n";
  const char* texts[] = {"a\"b", "c\\d", "{e}", "f,g", "NULL", "", " h ", "\xc3\xa9\xe6\xbc\xa2", "'q'", "\\\""};
  const char* numbers[] = {"+5", " 7", "1e2", "-0", "007", ".5", "-1.50", "12.345", "x"};
  const char* days[] = {"2001-1-1", "2001-01-01", " 2001-01-02", "20010103", "2001-02-30"};
  const auto line = [](int key, const std::string& name, const std::string& code, const std::string& amount,
                       const std::string& ratio, const std::string& day) {
    return "6~" + std::to_string(key) + "~0~" + name + "~0~" + code + "~0~" + amount + "~0~" + ratio + "~0~" + day +
           "~0~\n";
  };
  std::string plainValues, oddValues;
  for (int i = 0; i < 10; ++i) {
    plainValues += line(10 + i, texts[i], texts[(i + 3) % 10], std::to_string(i) + ".25", "-" + std::to_string(i),
                        "2002-03-0" + std::to_string(i % 9 + 1));
  }
  for (int i = 0; i < 9; ++i) {
    oddValues += line(30 + i, "n", "c", numbers[i], numbers[(i + 4) % 9], days[i % 5]);
  }
  const std::vector<std::pair<const char*, std::string>> files = {
      {"texts of every kind", header + plainValues},
      {"numbers and dates in other forms", header + oddValues},
      {"both, and an existing key", header + plainValues + line(1, "again", "b", "2", "3", "2003-03-03") + oddValues},
      // A byte that is no UTF-8: kept as it is, or refused as without groups.
      {"a text that is no UTF-8", header + line(1, "caf\xe9", "b", "2", "3", "2003-03-03") + plainValues},
  };
  for (const char* policy : {"InsertOnly", "UpdateThenInsert", "InsertThenUpdate"}) {
    for (const auto& file : files) ExpectGroupsEndAsWithout(table, policy, file.first, file.second, {"4", "1000"});
  }
  const Outcome texts10 = LoadInto(table, "InsertOnly", header + plainValues, "1000");
  EXPECT_EQ(texts10.exitStatus, 0) << texts10.messages;
  ASSERT_EQ(texts10.table.size(), 11u);
  EXPECT_EQ(texts10.table[1][1], "a\"b");
  EXPECT_EQ(texts10.table[5][1], "NULL");  // a text, not a NULL
  EXPECT_EQ(texts10.table[6][1], "");
}

// SQLite stores a value as its column's affinity makes it of the value
// given (an integer column keeps "12" as a number, "abc" as text; a column
// without a type keeps the text): the grouped statements must hand each
// column the value as the record's own statement binds it, for new keys
// and existing ones, and the comparison of the loads compares the types.
TEST_P(MoverCommitInterval, StoredTypesAreThoseOfOneStatementPerCommit) {
  if (db().kind() != TestDatabase::kSqlite) GTEST_SKIP() << "types by affinity are SQLite's";
  const std::vector<std::string> table = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, i integer, r real, n numeric, t text, u, d date, "
      "b blob)",
      "INSERT INTO dst VALUES (1, 1, 1, 1, 'one', 'one', '2001-01-01', x'01')",
      "INSERT INTO dst VALUES (3, 3, 3, 3, 'three', 3, NULL, NULL)"};
  const std::string header =
      "8~pk_id~1~4~10~0~0~i~0~4~10~0~1~r~0~8~15~0~1~n~0~2~12~2~1~t~0~12~20~0~1~u~0~12~20~0~1~d~0~91~10~0~1~"
      "b~0~-4~20~0~1~\n";
  const char* values[] = {"12", "1.0", " 7", "1e3", "abc", "", "-0", "0x10", "9223372036854775808", "2.50"};
  std::string file = header;
  for (int k = 1; k <= 6; ++k) {
    const auto v = [&](int shift) { return std::string(values[(k + shift) % 10]) + "~0~"; };
    file += "8~" + std::to_string(k) + "~0~" + v(0) + v(1) + v(2) + v(3) + v(4) + v(5) + "ab~0~\n";
  }
  for (const char* policy : {"InsertThenUpdate", "UpdateThenInsert", "InsertOnly"}) {
    ExpectGroupsEndAsWithout(table, policy, "values of every kind", file, {"4", "1000"});
  }
  // The baseline: each value stored by its column's affinity.
  const Outcome loaded = LoadInto(table, "InsertThenUpdate", file, "1000");
  EXPECT_EQ(loaded.exitStatus, 0) << loaded.messages;
  ASSERT_EQ(loaded.table.size(), 6u);
  ASSERT_EQ(loaded.types.size(), 6u);
  EXPECT_EQ(loaded.table[0][1], "1");  // "1.0" into an integer column: a number
  EXPECT_EQ(loaded.types[0][1], "integer");
  EXPECT_EQ(loaded.types[3][1], "text");  // "abc" there: text
  EXPECT_EQ(loaded.table[3][5], "9223372036854775808");  // the column without a type keeps the text
  EXPECT_EQ(loaded.types[3][5], "text");
  EXPECT_EQ(loaded.types[3][7], "blob");
}

// A loader allowed to insert but not to update: one by one, UpdateThenInsert
// stops at the first record's update; the groups must not insert instead.
TEST_P(MoverCommitInterval, UpdatesTheLoaderMayNotRunStopTheLoadAsWithoutGroups) {
  if (db().kind() == TestDatabase::kSqlite) GTEST_SKIP() << "SQLite has no rights";
  const bool maria = db().kind() == TestDatabase::kMariaDb;
  const std::string role = "qex_append_" + std::to_string(::getpid());
  if (maria) {
    // Temporary tables too: the load's proof that a rollback undoes its changes.
    db().Execute({"DROP TABLE IF EXISTS dst", "DROP USER IF EXISTS " + role,
                  "CREATE USER " + role + " IDENTIFIED BY 'append1'",
                  "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                  "GRANT SELECT, INSERT ON dst TO " + role, "GRANT INSERT, SELECT ON dw_message_table TO " + role,
                  "GRANT INSERT, SELECT ON dw_audit_table TO " + role,
                  "GRANT CREATE TEMPORARY TABLES, TRIGGER ON " + db().catalog() + ".* TO " + role});
  } else {
    db().Execute({"DROP TABLE IF EXISTS dst", "DROP ROLE IF EXISTS " + role,
                  "CREATE ROLE " + role + " LOGIN PASSWORD 'append1'",
                  "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))",
                  "GRANT SELECT, INSERT ON dst TO " + role,
                  "GRANT INSERT, SELECT ON dw_message_table, dw_audit_table TO " + role});
  }
  std::string connection = db().connectionString();
  const std::size_t uid = connection.find("UID=");
  connection = connection.substr(0, uid) + "UID=" + role + ";PWD=append1;";
  WriteFile(work_, "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n2~1~0~a~0~\n2~2~0~b~0~\n2~3~0~c~0~\n");
  std::vector<ProgramResult> runs;
  for (const char* interval : {"", "2", "1000"}) {
    std::vector<std::string> arguments = Join(TableArguments(db(), "Out", "dst"),
                                              {"WorkFileName=" + work_, "DataMovementOption=Load",
                                               "InsertUpdateOption=UpdateThenInsert"});
    arguments[0] = "DBConnectionOutParameter=" + connection;
    if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
    runs.push_back(RunMover(arguments));
    EXPECT_EQ(runs.back().exitStatus, 1) << interval;
    // MariaDB refuses the update when it is prepared, before any record.
    EXPECT_NE(runs.back().err.find(maria ? "Number=QEXS0014;" : "Number=QEXS0029;"), std::string::npos)
        << interval << runs.back().err;
    EXPECT_EQ(db().Scalar("SELECT count(*) FROM dst"), "0") << interval;
  }
  for (const ProgramResult& grouped : runs) {
    EXPECT_EQ(MessagesWithoutEcho(grouped.err), MessagesWithoutEcho(runs[0].err));
  }
  if (maria) {
    db().Execute({"DROP TABLE dst", "DROP USER " + role});
  } else {
    db().Execute({"DROP TABLE dst", "REVOKE ALL ON dw_message_table, dw_audit_table FROM " + role, "DROP ROLE " + role});
  }
}

TEST_P(MoverCommitInterval, AnIntervalThatIsNoNumberIsRefusedBeforeAnyWork) {
  const Outcome r = Load("InsertOnly", kHeader + Records("", ""), "ten");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.messages.find("Number=QEXS0228;"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("as follows:ten***"), std::string::npos);
  EXPECT_EQ(r.table.size(), 2u);
}

// Random tables and work files, each loaded with and without
// CommitInterval: every pair must end alike, whatever the table's
// constraints, the clashes, the refused values and the damaged lines. A
// table of cases only finds what its author thought of. Runs for a few
// seconds (QEX_RANDOM_SECONDS to run longer); a failure names the seed of
// its scenario, which QEX_RANDOM_SEED replays first.
class RandomScenario : RandomDraws {
 public:
  RandomScenario(std::uint64_t seed, Kind kind)
      : RandomDraws(seed), lite_(kind == Kind::kSqlite), maria_(kind == Kind::kMariaDb) {
    Build();
  }

  std::vector<std::string> setup;
  std::string options;
  std::string policy;
  std::string interval;
  std::string workFile;
  std::string orderBy;
  bool rejects = false;     // with a reject file,
  std::string maxErrors;    // MaxErrors and FirstRecord (empty: not given)
  std::string firstRecord;

  std::string Describe() const {
    std::string text = "policy " + policy + ", CommitInterval=" + interval + ", options '" + options + "'" +
                       (rejects ? ", a reject file" : "") + (maxErrors.empty() ? "" : ", MaxErrors=" + maxErrors) +
                       (firstRecord.empty() ? "" : ", FirstRecord=" + firstRecord) + "\n";
    for (const std::string& statement : setup) text += statement + ";\n";
    return text + "work file:\n" + workFile;
  }

 private:
  struct Column {
    std::string name;
    std::string header;  // key, type, size, digits, nullable
    std::vector<std::string> values;  // "" stands for NULL
  };

  void Build() {
    const bool twoKeys = Chance(40);
    const int keyShape = Number(0, 3);  // primary key over the keys, over pk_a only, unique only, none
    const bool selfReference = (keyShape == 0 && !twoKeys) || keyShape == 1 ? Chance(30) : false;
    std::vector<Column> columns = {
        {"pk_a", "1~4~10~0~0", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "1.0", "x", ""}},
        {"name", "0~12~6~0~1", {"n1", "n2", "n3", "n4", "n5", "", "toolong1", "n1"}},
        {"amount", "0~2~6~2~1", {"1.5", "0", "-1", "2", "abc", "99999.99", "1e1", "", "3.25"}},
        {"note", "0~12~20~0~1", {"x", "\xc3\xa9", "", "a\"b", "a'b", "n"}},
    };
    if (twoKeys) columns.insert(columns.begin() + 1, {"pk_b", "1~12~4~0~1", {"a", "b", "A", "ab", "b ", ""}});
    // MariaDB: keys longer than the column by blanks, which the insert
    // stores cut and a NO PAD collation then holds apart from the record's.
    if (twoKeys && maria_) {
      for (const char* cut : {"a    ", "a   ", "a      ", "ab     ", "ab  ", "abcd "}) columns[1].values.push_back(cut);
    }
    if (selfReference) columns.push_back({"ref", "0~4~10~0~1", {"1", "2", "3", "5", "8", "", "99"}});

    std::string create = "CREATE TABLE dst (pk_a integer";
    if (keyShape != 3 || Chance(50)) create += " NOT NULL";
    if (Chance(10)) create += " CHECK (pk_a <> 7)";
    if (twoKeys) {
      const std::vector<std::string> mariaDbCollations = {"utf8mb4_general_nopad_ci", "utf8mb4_nopad_bin",
                                                          "utf8mb4_general_ci", "utf8mb4_bin"};
      create += std::string(", pk_b varchar(4)") + (lite_ && Chance(30) ? " COLLATE NOCASE" : "") +
                (maria_ && Chance(60) ? " COLLATE " + Pick(mariaDbCollations) : "");
    }
    create += ", name varchar(6)";
    if (Chance(15)) create += " NOT NULL";
    if (Chance(15)) create += " UNIQUE";
    create += ", amount numeric(6,2)";
    if (Chance(25)) create += " CHECK (amount >= 0)";
    create += ", note varchar(20)";
    if (selfReference) {
      create += ", ref integer REFERENCES dst (pk_a)";
      if (Chance(30) && !maria_) create += " DEFERRABLE INITIALLY DEFERRED";
    }
    const std::string keys = twoKeys ? "pk_a, pk_b" : "pk_a";
    const std::vector<std::string> resolutions = {"IGNORE", "REPLACE", "ROLLBACK", "FAIL", "ABORT"};
    const std::string conflict = lite_ && Chance(15) ? " ON CONFLICT " + Pick(resolutions) : "";
    if (keyShape == 0) {
      const bool ownCollation = twoKeys && lite_ && Chance(15);
      create += ", PRIMARY KEY (" + (ownCollation ? "pk_a, pk_b COLLATE BINARY" : keys) + ")" + conflict;
    } else if (keyShape == 1) {
      create += ", PRIMARY KEY (pk_a)" + conflict;
    } else if (keyShape == 2) {
      create += ", UNIQUE (" + keys + ")" + conflict;
    }
    // MariaDB: now and then an engine without transactions.
    setup.push_back(create + ")" + (maria_ && Chance(15) ? " ENGINE=MyISAM" : ""));
    if (twoKeys && keyShape == 0 && Chance(10)) {
      // MariaDB has no partial index: a unique index over a prefix instead.
      setup.push_back(maria_ ? "CREATE UNIQUE INDEX dst_p ON dst (name(2))"
                             : "CREATE UNIQUE INDEX dst_p ON dst (pk_a) WHERE amount > 0");
    }
    if (Chance(10)) {
      if (maria_) {
        setup.push_back("CREATE TRIGGER dst_t BEFORE INSERT ON dst FOR EACH ROW SET NEW.note = "
                        "(SELECT count(*) FROM dst)");
      } else if (lite_) {
        setup.push_back("CREATE TRIGGER dst_t AFTER INSERT ON dst BEGIN UPDATE dst SET note = "
                        "(SELECT count(*) FROM dst) WHERE rowid = new.rowid; END");
      } else {
        setup.push_back("CREATE OR REPLACE FUNCTION dst_t() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "UPDATE dst SET note = (SELECT count(*) FROM dst) WHERE pk_a = NEW.pk_a; RETURN NULL; END $$");
        setup.push_back("CREATE TRIGGER dst_t AFTER INSERT ON dst FOR EACH " + Pick<std::string>({"ROW", "STATEMENT"}) +
                        " EXECUTE FUNCTION dst_t()");
      }
    }
    // Rows already there: distinct keys and names, every check met.
    const int rows = Number(0, 5);
    for (int i = 1; i <= rows; ++i) {
      const int key = i * 3 + Number(0, 1);
      setup.push_back("INSERT INTO dst (pk_a" + std::string(twoKeys ? ", pk_b" : "") +
                      ", name, amount, note) VALUES (" + std::to_string(key == 7 ? 8 : key) +
                      (twoKeys ? maria_ ? ", 'a   '" : ", 'a'" : "") + ", 'r" + std::to_string(i) + "', 1, 'old')");
    }
    if (lite_ && selfReference && Chance(70)) options += "FKSupport=1;";
    if (lite_ && Chance(5)) options += "NoTXN=1;";

    // The work file: the columns in any order, now and then one left out
    // or one the table lacks.
    std::shuffle(columns.begin() + 1, columns.end(), engine());
    if (Chance(10)) columns.pop_back();
    if (Chance(10)) columns.push_back({"extra", "0~12~5~0~1", {"e", ""}});
    workFile = std::to_string(columns.size());
    for (const Column& column : columns) workFile += "~" + column.name + "~" + column.header;
    workFile += "~\n";
    const int records = Number(0, 20);
    for (int r = 0; r < records; ++r) {
      std::string line = std::to_string(columns.size());
      for (const Column& column : columns) {
        const std::string value = Pick(column.values);
        line += value.empty() && Chance(70) ? "~~1" : "~" + value + "~0";
      }
      line += "~\n";
      if (Chance(3)) line = Pick<std::string>({"\n", "2~5~0~\n", std::to_string(columns.size() + 1) + "~1~0~\n"});
      workFile += line;
    }
    if (records > 0 && Chance(15)) workFile.resize(workFile.size() - static_cast<std::size_t>(Number(1, 4)));

    policy = Pick<std::string>({"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"});
    interval = Pick<std::string>({"2", "3", "4", "7", "1000"});
    orderBy = twoKeys ? "1, 2, 3, 4, 5" : "1, 2, 3, 4";
    if (selfReference) orderBy += twoKeys ? ", 6" : ", 5";
    // Drawn last, so that a seed gives the same table and file as before.
    rejects = Chance(50);
    if (rejects && Chance(50)) maxErrors = Pick<std::string>({"0", "1", "3"});
    if (Chance(20)) firstRecord = Pick<std::string>({"1", "2", "5"});
  }

  bool lite_;
  bool maria_;
};

TEST_P(MoverCommitInterval, RandomTablesAndFilesEndAsWithoutCommitInterval) {
  GroupedLoads loads(db());
  RunRandomScenarios([&](std::uint64_t seed) {
    const RandomScenario scenario(seed, db().kind());
    loads.orderBy = scenario.orderBy;
    loads.extra.clear();
    if (scenario.rejects) loads.extra.push_back("RejectFileName=" + loads.rejectFile);
    if (!scenario.maxErrors.empty()) loads.extra.push_back("MaxErrors=" + scenario.maxErrors);
    if (!scenario.firstRecord.empty()) loads.extra.push_back("FirstRecord=" + scenario.firstRecord);
    const Outcome plain = loads.LoadInto(scenario.setup, scenario.policy, scenario.workFile, "", scenario.options);
    const std::vector<std::string> paths = loads.BulkPaths();
    const Outcome grouped = loads.LoadInto(scenario.setup, scenario.policy, scenario.workFile, scenario.interval,
                                           scenario.options, paths[seed % paths.size()]);
    GroupedLoads::ExpectSameEnd(plain, grouped, scenario.Describe() + "BulkPath=" + paths[seed % paths.size()]);
  });
}

// Random values in every form a work file may bring (digits past a
// column's precision, ends of ranges, signs, exponents, blanks, backslashes
// and COPY's escapes, control characters, characters of several bytes,
// texts too long, impossible dates) into columns of the types the grouped
// paths take, old and new keys mixed: every grouped load must end as the
// plain one. The random tables above draw from a few values; this draws the
// values. Runs for a few seconds (QEX_RANDOM_SECONDS to run longer); a
// failure names the seed of its scenario, which QEX_RANDOM_SEED replays.
class RandomValuesScenario : RandomDraws {
 public:
  RandomValuesScenario(std::uint64_t seed, Kind kind) : RandomDraws(seed), kind_(kind) { Build(); }

  std::vector<std::string> setup;
  std::string policy;
  std::string interval;
  std::vector<std::string> records;  // the work file's lines after its header

  std::string Describe(const std::string& header) const {
    return DescribeLoad("policy " + policy + ", CommitInterval=" + interval, setup, header, records);
  }

 private:
  std::string IntegerText() {
    if (Chance(25)) {
      return Pick<std::string>({"+5", " 7", "7 ", "007", "-0", "1.0", "1e2", "x", "2147483648", "-2147483649",
                                "32768", "9223372036854775808", "0x10", "", "-"});
    }
    const std::string sign = Chance(30) ? "-" : "";
    return sign + std::to_string(Number(0, 1) == 0 ? Number(0, 99) : Number(0, 2147483647));
  }
  std::string Decimal() {
    if (Chance(20)) {
      return Pick<std::string>({".5", "5.", "-0.00", "1e3", "1E-2", "NaN", "Infinity", " 3 ", "+1.5", "1.005",
                                "2.675", "-2.675", "99999999.995", "1,5", "", "00012.30"});
    }
    std::string text = (Chance(30) ? "-" : "") + Digits(Number(1, Chance(10) ? 25 : 9));
    if (Chance(70)) text += "." + Digits(Number(1, Chance(10) ? 15 : 4));
    return text;
  }
  std::string Float() {
    if (Chance(20)) {
      return Pick<std::string>({"NaN", "Infinity", "-Infinity", "inf", "1e400", "-1e-400", "4.9e-324", "0x1p3",
                                ".5", "-0", "1.7976931348623157e308", "3.4028235e38", "1e39", " 2", ""});
    }
    return FloatingPoint(false, Chance(50));
  }
  std::string Text(int longest) {
    const std::vector<std::string> pieces = {"a", "Z", "7", " ", "\\", "\\.", "\\N", "\\t", "\t", "\r", "\b",
                                             "\x01", "\x7f", "'", "\"", ",", "{", "}", "%", "_", "NULL",
                                             "\xc3\xa9", "\xe6\xbc\xa2", "\xf0\x9f\x98\x80"};
    std::string text;
    const int count = Number(0, longest + (Chance(10) ? 3 : 0));
    for (int i = 0; i < count; ++i) text += Pick(pieces);
    return text;
  }
  std::string Date() {
    if (Chance(20)) {
      return Pick<std::string>({"2001-2-3", "20010203", "2001-02-30", "0001-01-01", "9999-12-31", "1900-02-29",
                                "2000-02-29", " 2001-02-03", "2001-02-03 04:05", "2001/02/03", "infinity", "epoch",
                                "10000-01-01", "x", ""});
    }
    return Day(1, 9999);
  }

  struct Type {
    std::string sql;
    int kind;  // 0 integer, 1 decimal, 2 floating, 3 text, 4 date
    int longest = 0;
  };

  void Build() {
    std::vector<Type> types = {{"integer", 0},        {"bigint", 0},  {"smallint", 0},   {"numeric(12,2)", 1},
                               {"numeric(30,10)", 1}, {"double precision", 2}, {"varchar(20)", 3, 20},
                               {"char(5)", 3, 5},     {"varchar(3)", 3, 3},    {"date", 4}};
    if (kind_ != Kind::kMariaDb) types.push_back({"text", 3, 60});
    if (kind_ == Kind::kPostgres) types.push_back({"numeric", 1});
    const int count = Number(1, 5);
    std::vector<Type> columns;
    setup = {CreateDrawnTable<Type>(*this, types, count, columns)};
    // Rows already there: the even keys up to 20, plain values.
    for (int key = 2; key <= 20; key += 2) {
      if (!Chance(60)) continue;
      std::string insert = "INSERT INTO dst VALUES (" + std::to_string(key);
      for (const Type& type : columns) {
        insert += type.kind == 3 ? ", 'old'" : type.kind == 4 ? ", '2000-01-01'" : ", 1";
      }
      setup.push_back(insert + ")");
    }
    const int total = Number(1, 30);
    for (int r = 0; r < total; ++r) {
      // Keys 1 to 24 in runs or drawn, now and then one twice.
      const int key = Chance(70) ? r + 1 : Number(1, 24);
      std::string line = std::to_string(count + 1) + "~" + std::to_string(key) + "~0~";
      for (const Type& type : columns) {
        if (Chance(10)) {
          line += "~1~";
          continue;
        }
        const std::string value = type.kind == 0   ? IntegerText()
                                  : type.kind == 1 ? Decimal()
                                  : type.kind == 2 ? Float()
                                  : type.kind == 3 ? Text(type.longest)
                                                   : Date();
        line += value + "~0~";
      }
      records.push_back(line + "\n");
    }
    policy = Pick<std::string>({"InsertOnly", "InsertThenUpdate", "UpdateThenInsert", "InsertThenDeleteInsert"});
    interval = Pick<std::string>({"2", "3", "7", "1000"});
  }

  Kind kind_;
};

// The scenario's table made, and its work file: the header as an unload of
// the table writes it ('unloaded' the unload's file), then the records.
std::string RandomValuesWorkFile(const TestDatabase& db, const RandomValuesScenario& scenario,
                                 const std::string& unloaded, std::string& header) {
  header = UnloadedHeader(db, scenario.setup, unloaded);
  std::string workFile = header;
  for (const std::string& record : scenario.records) workFile += record;
  return workFile;
}

TEST_P(MoverCommitInterval, RandomValuesEndAsWithoutCommitInterval) {
  GroupedLoads loads(db());
  const std::string unloaded = dir_.File("header.dat");
  RunRandomScenarios([&](std::uint64_t seed) {
    const RandomValuesScenario scenario(seed, db().kind());
    std::string header;
    const std::string workFile = RandomValuesWorkFile(db(), scenario, unloaded, header);
    const Outcome plain = loads.LoadInto(scenario.setup, scenario.policy, workFile, "");
    const std::vector<std::string> paths = loads.BulkPaths();
    const std::string path = paths[seed % paths.size()];
    const Outcome grouped = loads.LoadInto(scenario.setup, scenario.policy, workFile, scenario.interval, "", path);
    GroupedLoads::ExpectSameEnd(plain, grouped, scenario.Describe(header) + "BulkPath=" + path);
  });
}

QEX_ON_EVERY_DATABASE(MoverCommitInterval);

// A group whose commit fails is rolled back and loaded again record by
// record, as for any other failure in it: here another connection holds
// the SQLite database's read lock all through the load, so that no change
// can be committed (the group's statements pass, its commit does not).
TEST(MoverCommitIntervalSqlite, AGroupWhoseCommitFailsIsRolledBackAndLoadedRecordByRecord) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  TempDir dir;
  const std::string work = dir.File("t.dat");
  WriteFile(work, kHeader + Records("", ""));
  const auto load = [&](const char* interval) {
    db.Execute({"DROP TABLE IF EXISTS dst",
                "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30) UNIQUE)",
                "INSERT INTO dst VALUES (1, 'old1', 'o1')"});
    qex::DBConnection reader;
    EXPECT_TRUE(reader.Connect(db.connectionString()));
    EXPECT_TRUE(reader.SetAutoCommit(false));
    qex::DBStatement read(reader);
    EXPECT_TRUE(read.OpenQuery("SELECT count(*) FROM dst"));
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + db.connectionString() + "Timeout=100;",
                                          "OutTableName=dst", "TargetDatabase=MSACCESS", "WorkFileName=" + work,
                                          "DataMovementOption=Load", "InsertUpdateOption=InsertThenUpdate"};
    if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
    const ProgramResult r = RunMover(arguments);
    read.Release();
    reader.Rollback();
    return Outcome{r.exitStatus, db.Query("SELECT * FROM dst ORDER BY 1"), {}, MessagesWithoutEcho(r.err)};
  };
  const Outcome plain = load("");
  EXPECT_EQ(plain.exitStatus, 1);
  EXPECT_NE(plain.messages.find("locked"), std::string::npos) << plain.messages;
  EXPECT_EQ(plain.table.size(), 1u);
  for (const char* interval : {"5", "1000"}) GroupedLoads::ExpectSameEnd(plain, load(interval), interval);
}

// Tables where multi-row statements or one transaction per group would not
// give the result of one statement per commit: each is loaded both ways
// under every policy, and the grouped load must end as the plain one.
struct Shape {
  const char* name;
  std::vector<std::string> sqlite;    // empty: the shape does not exist there
  std::vector<std::string> postgres;
  std::string workFile;
  std::string sqliteOptions = "";  // added to the SQLite connection string
  std::string postgresWorkFile = "";  // where it differs
  std::vector<std::string> mariadb = {};
  bool rejects = false;  // loaded with a reject file, so that the load goes past refused records
};

// A shape only MariaDB has.
Shape OnMariaDb(const char* name, std::vector<std::string> setup, std::string workFile, bool rejects = false) {
  Shape shape{name, {}, {}, std::move(workFile)};
  shape.mariadb = std::move(setup);
  shape.rejects = rejects;
  return shape;
}

const std::string kTwoColumns = "2~pk_id~1~4~10~0~0~name~0~12~30~0~1~\n";

std::string Line(std::initializer_list<const char*> values) {
  std::string line = std::to_string(values.size());
  for (const char* value : values) line += value == nullptr ? std::string("~~1") : std::string("~") + value + "~0";
  return line + "~\n";
}

// Existing keys 1 and 2, then a new key with an existing one, a key twice
// and a new key: groups of two meet all of them.
const std::string kClashes = kTwoColumns + Line({"1", "a"}) + Line({"2", "b"}) + Line({"3", "c"}) + Line({"1", "d"}) +
                             Line({"4", "e"}) + Line({"4", "f"}) + Line({"5", "g"});

// A parent named before its row, as the first record of a group.
const std::string kForwardReference = "3~pk_id~1~4~10~0~0~parent~0~4~10~0~1~name~0~12~30~0~1~\n" +
                                      Line({"2", "3", "a"}) + Line({"3", "1", "b"}) + Line({"1", nullptr, "c"}) +
                                      Line({"4", "2", "d"});

std::vector<std::string> WithTwoRows(const std::string& create) {
  return {create, "INSERT INTO dst VALUES (1, 'old1')", "INSERT INTO dst VALUES (2, 'old2')"};
}

// Keys longer than their column of three, whose excess is blanks: the
// insert stores them cut to the column's length, and clashes with the row
// of the cut key, while an update or a delete by key compares the whole
// value, which a NO PAD collation (and PostgreSQL's varchar) holds apart
// from the row's. The rows 'ab ' and 'cd'; records that clash after the cut
// or without it, keys that fit with their blanks, one too long by more
// than blanks, characters of two bytes.
const std::string kCutKeys = [] {
  return std::string("2~pk_code~1~12~3~0~0~name~0~12~30~0~1~\n") + Line({"ab    ", "a"}) + Line({"x", "b"}) +
         Line({"cd   ", "c"}) + Line({"x  ", "d"}) + Line({"ef     ", "e"}) + Line({"ef ", "f"}) +
         Line({"ef    ", "g"}) + Line({"abcd", "h"}) + Line({"\xc3\xa9\xc3\xa9    ", "i"}) +
         Line({"\xc3\xa9\xc3\xa9 ", "j"}) + Line({"cd", "k"}) + Line({"gh ", "l"}) + Line({"gh      ", "m"});
}();

std::vector<std::string> CutKeyRows(const std::string& keyType) {
  return {"CREATE TABLE dst (pk_code " + keyType + " NOT NULL PRIMARY KEY, name varchar(30))",
          "INSERT INTO dst VALUES ('ab ', 'old')", "INSERT INTO dst VALUES ('cd', 'old')"};
}

// The shape with a key of 'keyType' on MariaDB and, where 'postgresType'
// is given, on PostgreSQL and on SQLite (which keeps every value whole).
Shape CutKeys(const char* name, const std::string& keyType, const std::string& postgresType = "") {
  Shape shape = OnMariaDb(name, CutKeyRows(keyType), kCutKeys, true);
  if (!postgresType.empty()) shape.postgres = CutKeyRows(postgresType);
  if (!postgresType.empty()) shape.sqlite = CutKeyRows(postgresType);
  return shape;
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"KeyThatIgnoresClashes",
       WithTwoRows("CREATE TABLE dst (pk_id integer NOT NULL, name varchar(30), "
                   "PRIMARY KEY (pk_id) ON CONFLICT IGNORE)"),
       {}, kClashes},
      {"KeyThatReplacesOnClashes",
       WithTwoRows("CREATE TABLE dst (pk_id integer NOT NULL, name varchar(30), "
                   "PRIMARY KEY (pk_id) ON CONFLICT REPLACE)"),
       {}, kClashes},
      {"KeyThatRollsBackOnClashes",
       WithTwoRows("CREATE TABLE dst (pk_id integer NOT NULL, name varchar(30), "
                   "PRIMARY KEY (pk_id) ON CONFLICT ROLLBACK)"),
       {}, kClashes},
      {"KeyColumnThatReplaces",
       WithTwoRows("CREATE TABLE dst (pk_id integer PRIMARY KEY ON CONFLICT REPLACE, name varchar(30))"), {}, kClashes},
      {"UniqueColumnThatIgnores",
       WithTwoRows("CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30) UNIQUE ON CONFLICT IGNORE)"), {},
       kClashes + Line({"6", "old1"}) + Line({"7", "h"})},
      {"NotNullThatIgnores",
       WithTwoRows("CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30) NOT NULL ON CONFLICT IGNORE)"), {},
       kTwoColumns + Line({"1", "a"}) + Line({"2", nullptr}) + Line({"3", nullptr}) + Line({"4", "d"})},
      // The driver binds a character value for a binary column as bytes.
      {"BinaryColumn",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, data blob)", "INSERT INTO dst VALUES (1, x'01')",
        "INSERT INTO dst VALUES (2, NULL)"},
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, data bytea)", "INSERT INTO dst VALUES (1, '\\x01')",
        "INSERT INTO dst VALUES (2, NULL)"},
       "2~pk_id~1~4~10~0~0~data~0~-4~100~0~1~\n" + Line({"1", "abc"}) + Line({"2", "def"}) + Line({"3", "ghi"}) +
           Line({"4", "\\x0a0b"})},
      {"ForeignKeyToItself",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id), name varchar(30))",
        "INSERT INTO dst VALUES (1, NULL, 'root')"},
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id), name varchar(30))",
        "INSERT INTO dst VALUES (1, NULL, 'root')"},
       kForwardReference, "FKSupport=1;"},
      {"DeferredForeignKeyToItself",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id) "
        "DEFERRABLE INITIALLY DEFERRED, name varchar(30))",
        "INSERT INTO dst VALUES (1, NULL, 'root')"},
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id) "
        "DEFERRABLE INITIALLY DEFERRED, name varchar(30))",
        "INSERT INTO dst VALUES (1, NULL, 'root')"},
       kForwardReference, "FKSupport=1;"},
      {"DeferredKey", {},
       WithTwoRows("CREATE TABLE dst (pk_id integer PRIMARY KEY DEFERRABLE INITIALLY DEFERRED, name varchar(30))"),
       kClashes},
      // A record's key that equals a row's but fails the check: its insert
      // fails, while an update leaves the row's own key in place.
      {"CheckOverTheKey",
       {"CREATE TABLE dst (pk_code text COLLATE NOCASE PRIMARY KEY CHECK (pk_code GLOB '[A-Z]*'), name varchar(30))",
        "INSERT INTO dst VALUES ('AB', 'old')", "INSERT INTO dst VALUES ('CD', 'old')"},
       {"CREATE TABLE dst (pk_code numeric PRIMARY KEY CHECK (scale(pk_code) = 0), name varchar(30))",
        "INSERT INTO dst VALUES (1, 'old')", "INSERT INTO dst VALUES (2, 'old')"},
       "2~pk_code~1~12~5~0~0~name~0~12~30~0~1~\n" + Line({"CD", "a"}) + Line({"ab", "b"}) + Line({"EF", "c"}), "",
       "2~pk_code~1~2~10~0~0~name~0~12~30~0~1~\n" + Line({"2", "a"}) + Line({"1.0", "b"}) + Line({"3", "c"})},
      // The key's index tells keys apart that the column's comparison holds equal.
      {"KeyIndexCollation",
       {"CREATE TABLE dst (pk_code text COLLATE NOCASE, name varchar(30), PRIMARY KEY (pk_code COLLATE BINARY))",
        "INSERT INTO dst VALUES ('ab', 'old')", "INSERT INTO dst VALUES ('cd', 'old')"},
       {}, "2~pk_code~1~12~5~0~0~name~0~12~30~0~1~\n" + Line({"cd", "a"}) + Line({"AB", "b"}) + Line({"ef", "c"})},
      // Statements that the driver runs outside any transaction.
      {"ConnectionWithoutTransactions",
       {"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30) UNIQUE)",
        "INSERT INTO dst VALUES (1, 'old1', 'o1')", "INSERT INTO dst VALUES (50, 'old50', 'u50')"},
       {}, kHeader + Records("3~10~0~x~0~u50~0~\n", ""), "NoTXN=1;"},
      // Triggers that see the rows of the statement so far, or count statements.
      {"Triggers",
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), seen integer)",
        "INSERT INTO dst VALUES (1, 'old1', NULL)",
        "CREATE TRIGGER dst_seen AFTER INSERT ON dst BEGIN "
        "UPDATE dst SET seen = (SELECT count(*) FROM dst) WHERE pk_id = new.pk_id; END"},
       {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), seen integer)",
        "INSERT INTO dst VALUES (1, 'old1', NULL)",
        "CREATE OR REPLACE FUNCTION dst_seen() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "UPDATE dst SET seen = (SELECT count(*) FROM dst) WHERE pk_id = NEW.pk_id; RETURN NULL; END $$",
        "CREATE TRIGGER dst_seen AFTER INSERT ON dst FOR EACH ROW EXECUTE FUNCTION dst_seen()",
        "CREATE OR REPLACE FUNCTION dst_count() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "UPDATE dst SET seen = coalesce(seen, 0) + 100 WHERE pk_id = 1; RETURN NULL; END $$",
        "CREATE TRIGGER dst_count AFTER INSERT ON dst FOR EACH STATEMENT EXECUTE FUNCTION dst_count()"},
       kTwoColumns + Line({"2", "a"}) + Line({"3", "b"}) + Line({"1", "c"}) + Line({"4", "d"}) + Line({"5", "e"})},
      // MariaDB: an engine without transactions keeps the rows of a group
      // rolled back, and its multi-row insert adjusts a later row's bad value.
      OnMariaDb("TableWithoutTransactions",
                {"CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30), note varchar(30) UNIQUE) "
                 "ENGINE=MyISAM",
                 "INSERT INTO dst VALUES (1, 'old1', 'o1')", "INSERT INTO dst VALUES (50, 'old50', 'u50')"},
                kHeader + Records("3~10~0~x~0~u50~0~\n", "3~13~0~" + std::string(40, 'y') + "~0~z~0~\n")),
      OnMariaDb("Triggers",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), seen integer)",
                 "INSERT INTO dst VALUES (1, 'old1', NULL)",
                 "CREATE TRIGGER dst_seen BEFORE INSERT ON dst FOR EACH ROW SET NEW.seen = (SELECT count(*) FROM dst)"},
                kTwoColumns + Line({"2", "a"}) + Line({"3", "b"}) + Line({"1", "c"}) + Line({"4", "d"}) +
                    Line({"5", "e"})),
      OnMariaDb("ForeignKeyToItself",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, parent integer REFERENCES dst (pk_id), name varchar(30))",
                 "INSERT INTO dst VALUES (1, NULL, 'root')"},
                kForwardReference),
      // Keys the column's collation holds equal that the check tells apart.
      OnMariaDb("CheckOverTheKey",
                {"CREATE TABLE dst (pk_code varchar(5) PRIMARY KEY CHECK (pk_code = BINARY UPPER(pk_code)), "
                 "name varchar(30))",
                 "INSERT INTO dst VALUES ('AB', 'old')", "INSERT INTO dst VALUES ('CD', 'old')"},
                "2~pk_code~1~12~5~0~0~name~0~12~30~0~1~\n" + Line({"CD", "a"}) + Line({"ab", "b"}) + Line({"EF", "c"})),
      // Numbers a rollback does not give back.
      OnMariaDb("AutoIncrementColumn",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, seq integer AUTO_INCREMENT UNIQUE, name varchar(30))",
                 "INSERT INTO dst (pk_id, name) VALUES (1, 'old1')", "INSERT INTO dst (pk_id, name) VALUES (2, 'old2')"},
                kClashes),
      OnMariaDb("UniqueIndexOverAPrefix",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, name varchar(30), UNIQUE KEY u (name(2)))",
                 "INSERT INTO dst VALUES (1, 'old1')", "INSERT INTO dst VALUES (2, 'xy')"},
                kTwoColumns + Line({"3", "abc"}) + Line({"4", "abd"}) + Line({"1", "o"}) + Line({"2", "xyz"}) +
                    Line({"5", "e"})),
      // Keys that differ by case or trailing blanks, which the key's
      // collation holds equal (or, NO PAD, does not).
      OnMariaDb("KeysACollationHoldsEqual",
                {"CREATE TABLE dst (pk_code varchar(5) NOT NULL PRIMARY KEY, name varchar(30))",
                 "INSERT INTO dst VALUES ('ab', 'old')", "INSERT INTO dst VALUES ('CD', 'old')"},
                "2~pk_code~1~12~5~0~0~name~0~12~30~0~1~\n" + Line({"AB", "a"}) + Line({"x", "b"}) + Line({"cd ", "c"}) +
                    Line({"X", "d"}) + Line({"ef", "e"}) + Line({"ab", "f"}) + Line({"EF ", "g"})),
      OnMariaDb("CharKeysThatDoNotPad",
                {"CREATE TABLE dst (pk_code char(5) COLLATE utf8mb4_nopad_bin NOT NULL PRIMARY KEY, name varchar(30))",
                 "INSERT INTO dst VALUES ('ab', 'old')", "INSERT INTO dst VALUES ('cd', 'old')"},
                "2~pk_code~1~1~5~0~0~name~0~12~30~0~1~\n" + Line({"ab ", "a"}) + Line({"x", "b"}) + Line({"cd", "c"}) +
                    Line({"x ", "d"}) + Line({"ef", "e"})),
      // Values the server refuses in its strict mode, in the middle of groups:
      // too many bytes for a TINYTEXT, a number out of range, dates that do
      // not exist, a NULL for a NOT NULL column.
      OnMariaDb("ValuesTheServerRefuses",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, note tinytext, amount numeric(4,1), "
                 "day date NOT NULL DEFAULT '2000-01-01')",
                 "INSERT INTO dst VALUES (1, 'old', 1, '2001-01-01')"},
                [] {
                  std::string accents;
                  for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
                  return "4~pk_id~1~4~10~0~0~note~0~12~255~0~1~amount~0~2~4~1~1~day~0~91~10~0~1~\n" +
                         Line({"2", "a", "1.5", "2002-02-02"}) + Line({"3", accents.c_str(), "1", "2002-02-02"}) +
                         Line({"1", "b", "12345", "2002-02-02"}) + Line({"4", "c", "2", "2001-02-30"}) +
                         Line({"5", "d", "3", "0000-00-00"}) + Line({"6", "e", "4", nullptr}) +
                         Line({"1", "f", "5", "2003-03-03"}) + Line({"7", "g", "6.25", "2004-04-04"});
                }(),
                true),
      CutKeys("CutKeysThatDoNotPad", "varchar(3) COLLATE utf8mb4_general_nopad_ci", "varchar(3)"),
      CutKeys("CutBinaryKeysThatDoNotPad", "varchar(3) COLLATE utf8mb4_nopad_bin"),
      CutKeys("CutKeysThatPad", "varchar(3)"),
      CutKeys("CutCharKeys", "char(3)", "char(3)"),
      CutKeys("CutCharKeysThatDoNotPad", "char(3) COLLATE utf8mb4_nopad_bin"),
      OnMariaDb("BinaryColumn",
                {"CREATE TABLE dst (pk_id integer PRIMARY KEY, data varbinary(100))",
                 "INSERT INTO dst VALUES (1, x'01')", "INSERT INTO dst VALUES (2, NULL)"},
                "2~pk_id~1~4~10~0~0~data~0~-3~100~0~1~\n" + Line({"1", "ABCD"}) + Line({"3", "00FF"}) +
                    Line({"2", "0A0B"}) + Line({"4", "41"}) + Line({"3", ""})),
  };
  return shapes;
}

class MoverGroupedShapes : public ::testing::TestWithParam<std::tuple<TestDatabase::Kind, std::size_t>> {
 protected:
  void SetUp() override {
    QEX_REQUIRE_DATABASE(std::get<0>(GetParam()));
    db_ = std::make_unique<TestDatabase>(std::get<0>(GetParam()));
    db_->CreateLogTables();
  }
  std::unique_ptr<TestDatabase> db_;
};

TEST_P(MoverGroupedShapes, EndsAsWithoutCommitInterval) {
  const Shape& shape = Shapes()[std::get<1>(GetParam())];
  const bool lite = db_->kind() == TestDatabase::kSqlite;
  const std::vector<std::string>& setup = lite                                  ? shape.sqlite
                                          : db_->kind() == TestDatabase::kPostgres ? shape.postgres
                                                                                   : shape.mariadb;
  GroupedLoads loads(*db_);
  if (shape.rejects) loads.extra = {"RejectFileName=" + loads.rejectFile};
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    const std::string& file = lite || shape.postgresWorkFile.empty() ? shape.workFile : shape.postgresWorkFile;
    loads.ExpectGroupsEndAsWithout(setup, policy, shape.name, file, {"2", "1000"}, lite ? shape.sqliteOptions : "");
  }
}

// Each shape on the databases that have it.
std::vector<std::tuple<TestDatabase::Kind, std::size_t>> ShapesOnDatabases() {
  std::vector<std::tuple<TestDatabase::Kind, std::size_t>> cases;
  for (std::size_t i = 0; i < Shapes().size(); ++i) {
    if (!Shapes()[i].sqlite.empty()) cases.emplace_back(TestDatabase::kSqlite, i);
    if (!Shapes()[i].postgres.empty()) cases.emplace_back(TestDatabase::kPostgres, i);
    if (!Shapes()[i].mariadb.empty()) cases.emplace_back(TestDatabase::kMariaDb, i);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tables, MoverGroupedShapes, ::testing::ValuesIn(ShapesOnDatabases()),
                         [](const auto& param) {
                           return std::string(Shapes()[std::get<1>(param.param)].name) + "_" +
                                  KindName(std::get<0>(param.param));
                         });

// MariaDB: the grouped loads really go as multi-row statements (the
// server's statistics of the loader's account count its data-changing
// statements and commits), and a table of an engine without transactions
// keeps one statement per commit; both end as the plain load does.
TEST(MoverCommitIntervalMariaDb, GroupsGoAsMultiRowStatementsWhereTheTableAllows) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  const std::string user = "qex_stat_" + std::to_string(::getpid());
  const std::string admin = std::getenv("QEX_TEST_MARIADB_CONN");
  Execute(admin, {"SET GLOBAL userstat = 1", "DROP USER IF EXISTS " + user,
                  "CREATE USER " + user + " IDENTIFIED BY 'stat1'", "GRANT ALL ON " + db.catalog() + ".* TO " + user});
  std::string login = db.connectionString();
  login = login.substr(0, login.find("UID=")) + "UID=" + user + ";PWD=stat1;";
  // Forty new records (InsertOnly); for the others old and new keys
  // alternating, and a key twice.
  std::string fresh = kTwoColumns;
  for (int i = 1; i <= 40; ++i) fresh += Line({std::to_string(i).c_str(), ("n" + std::to_string(i)).c_str()});
  const std::string mixed = fresh + Line({"7", "again"});
  TempDir dir;
  const std::string work = dir.File("t.dat");
  struct Load {
    Outcome outcome;
    long long commands;  // data-changing statements
  };
  const auto load = [&](const std::string& engine, const char* policy, const char* interval) {
    const bool insertOnly = std::string(policy) == "InsertOnly";
    WriteFile(work, insertOnly ? fresh : mixed);
    db.Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table",
                "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30)) ENGINE=" + engine});
    if (!insertOnly) db.Execute({"INSERT INTO dst VALUES (2, 'old'), (4, 'old'), (6, 'old'), (8, 'old')"});
    Execute(admin, {"FLUSH USER_STATISTICS"});
    std::vector<std::string> arguments = Join(TableArguments(db, "Out", "dst"),
                                              {"WorkFileName=" + work, "DataMovementOption=Load", "Audit=Yes",
                                               std::string("InsertUpdateOption=") + policy});
    arguments[0] = "DBConnectionOutParameter=" + login;
    if (*interval != '\0') arguments.push_back(std::string("CommitInterval=") + interval);
    const ProgramResult r = RunMover(arguments);
    const Rows stats =
        Query(admin, "SELECT UPDATE_COMMANDS FROM information_schema.USER_STATISTICS WHERE USER = '" + user + "'");
    EXPECT_EQ(stats.size(), 1u);
    Load result{{r.exitStatus, db.Query("SELECT * FROM dst ORDER BY 1"),
                 db.Query("SELECT field_name, total_rows FROM dw_audit_table ORDER BY field_name"),
                 MessagesWithoutEcho(r.err)},
                stats.empty() ? -1 : std::stoll(stats[0][0].value_or("-1"))};
    return result;
  };
  for (const char* policy : {"InsertOnly", "InsertThenUpdate", "InsertThenDeleteInsert", "UpdateThenInsert"}) {
    const Load plain = load("InnoDB", policy, "");
    const Load grouped = load("InnoDB", policy, "1000");
    GroupedLoads::ExpectSameEnd(plain.outcome, grouped.outcome, policy);
    EXPECT_EQ(plain.outcome.exitStatus, 0) << policy << plain.outcome.messages;
    EXPECT_GE(plain.commands, 40) << policy;
    // The audit rows aside, a few statements (InsertThenDeleteInsert: the
    // records' own in the group's transaction, as its clashes need them).
    if (std::string(policy) != "InsertThenDeleteInsert") {
      EXPECT_LT(grouped.commands, 10) << policy;
    }
    const Load myisam = load("MyISAM", policy, "1000");
    GroupedLoads::ExpectSameEnd(plain.outcome, myisam.outcome, std::string(policy) + " MyISAM");
    EXPECT_GE(myisam.commands, 40) << policy;
  }
  Execute(admin, {"DROP USER " + user});
}

// MariaDB, as an operator met it: a varchar key in a NO PAD collation, a
// record whose key is longer than the column by blanks. Its insert stores
// the key cut and clashes with the row; its update by the whole key finds
// none, so the load stops at the record: under InsertThenUpdate at the
// update that changed no row, under UpdateThenInsert at the insert's clash
// after it. The grouped load must not update the row.
TEST(MoverCommitIntervalMariaDb, AKeyTheColumnWouldCutStopsTheGroupedLoadAsItsOwnStatements) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  GroupedLoads loads(db);
  const std::string workFile = std::string("2~pk_code~1~12~3~0~0~name~0~12~30~0~1~\n") + Line({"zz", "new"}) +
                               Line({"ab    ", "changed"}) + Line({"yy", "new"});
  for (const char* collation : {"utf8mb4_general_nopad_ci", "utf8mb4_nopad_bin"}) {
    const std::vector<std::string> setup = {"CREATE TABLE dst (pk_code varchar(3) COLLATE " + std::string(collation) +
                                                " NOT NULL PRIMARY KEY, name varchar(30))",
                                            "INSERT INTO dst VALUES ('ab ', 'old')"};
    const struct {
      const char* policy;
      const char* stop;
    } policies[] = {{"InsertThenUpdate", "Number=QEXS0022;"}, {"UpdateThenInsert", "SQLNativeError=1062;"}};
    for (const auto& [policy, stop] : policies) {
      const std::string where = std::string(collation) + ", " + policy;
      const Outcome plain = loads.LoadInto(setup, policy, workFile, "");
      EXPECT_EQ(plain.exitStatus, 1) << where;
      EXPECT_NE(plain.messages.find(stop), std::string::npos) << where << plain.messages;
      EXPECT_EQ(plain.table, (Rows{{"ab ", "old"}, {"zz", "new"}})) << where;
      GroupedLoads::ExpectSameEnd(plain, loads.LoadInto(setup, policy, workFile, "2"), where);
    }
  }
}


// MariaDB: InsertOnly groups go as LOAD DATA LOCAL INFILE, which turns every
// refusal into a warning and goes on: each group must end as the records
// one by one do, whatever its values, its refusals and its clashes, with a
// reject file and without, and its rows must be those of the ODBC path.
TEST(MoverCommitIntervalMariaDb, LoadDataGroupsEndAsOneStatementPerCommit) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  const std::vector<std::string> table = {
      "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(8), code char(4), body text, "
      "amount decimal(12,2), ratio double, day date, stamp datetime, big bigint, small smallint NOT NULL DEFAULT 7, "
      "fill varchar(5) DEFAULT 'dflt')",
      "INSERT INTO dst (pk_id, small) VALUES (1, 1)"};
  const std::string header =
      "11~pk_id~1~4~10~0~0~name~0~12~8~0~1~code~0~1~4~0~1~body~0~-1~65535~0~1~amount~0~3~12~2~1~"
      "ratio~0~8~15~0~1~day~0~91~10~0~1~stamp~0~93~19~0~1~big~0~-5~19~0~1~small~0~5~5~0~0~fill~0~12~5~0~1~\n";
  // The work file without its last two columns: they are NULL on the ODBC path.
  const std::string shortHeader =
      "9~pk_id~1~4~10~0~0~name~0~12~8~0~1~code~0~1~4~0~1~body~0~-1~65535~0~1~amount~0~3~12~2~1~"
      "ratio~0~8~15~0~1~day~0~91~10~0~1~stamp~0~93~19~0~1~big~0~-5~19~0~1~\n";
  const auto line = [](int key, std::vector<const char*> values) {
    std::string text = std::to_string(values.size() + 1) + "~" + std::to_string(key) + "~0~";
    for (const char* value : values) text += value == nullptr ? std::string("~1~") : std::string(value) + "~0~";
    return text + "\n";
  };
  const auto full = [&](int key, const char* name, const char* body, const char* amount, const char* day,
                        const char* small = "2") {
    return line(key, {name, "c", body, amount, "1.5", day, "2001-02-03 04:05:06", "9", small, "f"});
  };
  // LOAD DATA's escapes, NULL beside the empty text and the words that
  // mean NULL elsewhere, characters of several bytes.
  std::string texts;
  const char* bodies[] = {"a\tb", "c\\d", "\\N", "NULL", "", "e\\tf", "\\", "g\rh", "\xc3\xa9\xe6\xbc\xa2", "'\"`"};
  for (int i = 0; i < 10; ++i) texts += full(10 + i, bodies[(i + 3) % 10], bodies[i], "1.25", "2002-03-04");
  texts += line(30, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "3", nullptr});
  texts += line(31, {"", "", "", "0", "0", "2000-01-01", "2000-01-01", "0", "0", ""});
  std::string missing;
  for (int i = 40; i < 46; ++i) missing += line(i, {"m", "c", "b", "1", "2", "2003-01-01", nullptr, "4"});
  // Date-times and doubles in the forms a work file may bring them.
  const char* stamps[] = {"2001-02-03 04:05:06.7", "2001-2-3 4:5:6", "20010203040506", "2001-02-03T04:05:06",
                          "2001-02-03", "0000-00-00 00:00:00", " 2001-02-03 04:05:06", "2001-02-03 24:00:00",
                          "9999-12-31 23:59:59.999999"};
  const char* ratios[] = {"1e308", "1e309", "-0", "0x10", " 1.5", "1.5 ", "nan", "4.9e-324", "-1.7976931348623157e308"};
  std::string forms;
  for (int i = 0; i < 9; ++i) {
    forms += line(80 + i, {"f", "c", "b", "1", ratios[i], "2001-01-01", stamps[(i + 4) % 9], "-9223372036854775808",
                           "1", "f"});
  }
  // Without the nullable column that has a default: NULL, as the ODBC path binds it.
  const std::string withoutFill = "10" + header.substr(2, header.find("~fill~") - 2) + "~\n";
  const std::string defaults = line(70, {"m", "c", "b", "1", "2", nullptr, nullptr, "4", "5"});
  const struct {
    const char* what;
    std::string file;
  } files[] = {
      {"texts of every kind", header + texts},
      {"columns the work file lacks", shortHeader + missing},
      {"a column with a default the work file lacks", withoutFill + defaults},
      {"date-times and doubles in other forms", header + forms},
      {"each of them alone", header + forms.substr(0, forms.find('\n') + 1) + texts},
      {"a text cut", header + texts + full(50, "123456789", "b", "1", "2001-01-01") + texts},
      {"a number cut", header + full(51, "n", "b", "1.005", "2001-01-01") + texts},
      {"a number out of range", header + texts + full(52, "n", "b", "99999999999", "2001-01-01")},
      {"no number", header + texts + full(53, "n", "b", "12abc", "2001-01-01")},
      {"an impossible date", header + full(54, "n", "b", "1", "2001-02-30") + texts},
      {"an empty date", header + full(55, "n", "b", "1", "") + texts},
      {"NULL into NOT NULL", header + texts + full(56, "n", "b", "1", "2001-01-01", nullptr) + texts},
      {"a small integer out of range", header + full(57, "n", "b", "1", "2001-01-01", "40000") + texts},
      {"a key the table holds", header + texts + full(1, "n", "b", "1", "2001-01-01")},
      {"a key twice in a group", header + full(60, "n", "b", "1", "2001-01-01") + full(60, "m", "b", "1", "2001-01-01") + texts},
      {"a text that is no UTF-8", header + full(61, "caf\xe9", "b", "1", "2001-01-01") + texts},
  };
  GroupedLoads loads(db);
  for (const auto& file : files) {
    for (const bool rejects : {false, true}) {
      loads.extra.clear();
      if (rejects) loads.extra.push_back("RejectFileName=" + loads.rejectFile);
      loads.ExpectGroupsEndAsWithout(table, "InsertOnly", std::string(file.what) + (rejects ? ", rejects" : ""),
                                     file.file, {"3", "1000"});
    }
  }
  // The baseline: the groups really went as LOAD DATA, the values as given.
  loads.extra.clear();
  const Outcome loaded = loads.LoadInto(table, "InsertOnly", header + texts, "1000");
  EXPECT_EQ(loaded.path, "LOAD DATA");
  EXPECT_EQ(loaded.exitStatus, 0) << loaded.messages;
  ASSERT_EQ(loaded.table.size(), 13u);
  EXPECT_EQ(loaded.table[1][3], "a\tb");
  EXPECT_EQ(loaded.table[3][3], "\\N");  // a text, not a NULL
  EXPECT_EQ(loaded.table[4][3], "NULL");
  EXPECT_EQ(loaded.table[5][3], "");
  EXPECT_EQ(loaded.table[11][3], std::nullopt);
  const Outcome lacking = loads.LoadInto(table, "InsertOnly", shortHeader + missing, "1000");
  EXPECT_EQ(lacking.path, "LOAD DATA");
  EXPECT_EQ(lacking.exitStatus, 1);  // small is NULL, which its column refuses, as on the ODBC path
  EXPECT_EQ(lacking.table.size(), 1u);
  const Outcome defaulted = loads.LoadInto(table, "InsertOnly", withoutFill + defaults, "9");
  EXPECT_EQ(defaulted.path, "LOAD DATA");
  EXPECT_EQ(defaulted.exitStatus, 0) << defaulted.messages;
  ASSERT_EQ(defaulted.table.size(), 2u);
  EXPECT_EQ(defaulted.table[1][10], std::nullopt);
  EXPECT_EQ(defaulted.table[1][9], "5");
  const Outcome clash = loads.LoadInto(table, "InsertOnly", header + texts + full(1, "n", "b", "1", "2001-01-01"), "3");
  EXPECT_EQ(clash.exitStatus, 1);
  EXPECT_NE(clash.messages.find("Number=QEXS0020;"), std::string::npos) << clash.messages;
  EXPECT_EQ(clash.table.size(), 13u);
}

// Where the server refuses local files (its local_infile off), or the
// policy updates, or BulkPath=ODBC says so, the groups keep the ODBC path,
// and the trace says why; the rows are the same.
TEST(MoverCommitIntervalMariaDb, LoadDataIsLeftWhereItCannotRunOrIsNotWanted) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  PrivateServer server(Kind::kMariaDb);
  ASSERT_TRUE(server.started()) << server.failure();
  CreateLogTables(server.connectionString());
  TempDir dir;
  const std::string work = dir.File("t.dat");
  std::string file = kTwoColumns;
  for (int i = 1; i <= 20; ++i) file += Line({std::to_string(i).c_str(), ("n" + std::to_string(i)).c_str()});
  WriteFile(work, file);
  const auto load = [&](const char* policy, const char* bulkPath) {
    Execute(server.connectionString(),
            {"DROP TABLE IF EXISTS dst", "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, name varchar(30))"});
    std::vector<std::string> arguments = {"DBConnectionOutParameter=" + server.connectionString(), "OutTableName=dst",
                                          "WorkFileName=" + work, "DataMovementOption=Load", "CommitInterval=7",
                                          std::string("InsertUpdateOption=") + policy, "DebugLevel=1"};
    for (const std::string& naming : server.NamingArguments("Out")) arguments.push_back(naming);
    if (*bulkPath != '\0') arguments.push_back(std::string("BulkPath=") + bulkPath);
    const ProgramResult r = RunMover(arguments);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Query(server.connectionString(), "SELECT count(*) FROM dst"), (Rows{{"20"}})) << policy;
    return LoadPath(r);
  };
  EXPECT_EQ(load("InsertOnly", ""), "LOAD DATA");
  EXPECT_EQ(load("InsertOnly", "ODBC"), "ODBC (BulkPath=ODBC)");
  EXPECT_EQ(load("InsertThenUpdate", ""), "ODBC (LOAD DATA inserts only)");
  Execute(server.connectionString(), {"SET GLOBAL local_infile = 0"});
  const std::string refused = load("InsertOnly", "");
  EXPECT_EQ(refused.rfind("ODBC (LOAD DATA LOCAL is refused: ", 0), 0u) << refused;
}

// Random values of the types LOAD DATA takes, in every form a work file may
// bring, in random groups of an InsertOnly load, with a reject file or
// without: the table (each value's text, byte for byte), the rejects, the
// counts and the messages must be those of the records one by one. Runs for
// a few seconds (QEX_RANDOM_SECONDS to run longer); a failure names the
// seed of its scenario, which QEX_RANDOM_SEED replays.
TEST(MoverCommitIntervalMariaDb, LoadDataOfRandomValuesEndsAsWithoutCommitInterval) {
  QEX_REQUIRE_DATABASE(Kind::kMariaDb);
  TestDatabase db(Kind::kMariaDb);
  db.CreateLogTables();
  GroupedLoads loads(db);
  TempDir dir;
  const std::string unloaded = dir.File("header.dat");
  RunRandomScenarios([&](std::uint64_t seed) {
    RandomValuesScenario scenario(seed, Kind::kMariaDb);
    scenario.policy = "InsertOnly";
    loads.extra.clear();
    if (seed % 2 == 0) loads.extra.push_back("RejectFileName=" + loads.rejectFile);
    std::string header;
    const std::string workFile = RandomValuesWorkFile(db, scenario, unloaded, header);
    const Outcome plain = loads.LoadInto(scenario.setup, scenario.policy, workFile, "");
    const Outcome grouped = loads.LoadInto(scenario.setup, scenario.policy, workFile, scenario.interval);
    const std::string what = scenario.Describe(header) + (seed % 2 == 0 ? "with a reject file" : "");
    EXPECT_EQ(grouped.path, "LOAD DATA") << what;
    GroupedLoads::ExpectSameEnd(plain, grouped, what);
  });
}
}  // namespace
}  // namespace qex::test
