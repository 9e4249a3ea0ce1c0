// Loads of one work file into a table of a test database with and without
// CommitInterval (and on PostgreSQL through COPY and through ODBC), and how
// each ended: the table, the audit rows, the messages, the reject file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {

// The message lines without the echo of the arguments, which names
// CommitInterval when it is given.
inline std::string MessagesWithoutEcho(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    if (line.find("Number=QEXI0002;") == std::string::npos) kept += line + "\n";
    at = end + 1;
  }
  return kept;
}

struct Outcome {
  int exitStatus;
  Rows table;
  Rows audit;
  std::string messages;
  std::string rejects = "";  // the reject file, or "(none)"
  std::string path = "";  // the load's trace of the path it took
  Rows types = {};  // SQLite: the type each value of the table is stored as
};

// The value of the trace line "Load_Path=...".
inline std::string LoadPath(const ProgramResult& r) {
  for (const std::string& line : r.OutLines()) {
    if (line.rfind("Load_Path=", 0) == 0) return line.substr(10);
  }
  return "(no trace)";
}

// Loads work files into the table 'dst' of a test database, with and
// without CommitInterval, and compares how the loads end.
class GroupedLoads {
 public:
  explicit GroupedLoads(const TestDatabase& db) : db_(db) {}

  // Loads into the table 'dst' that 'setup' creates and fills; the outcome
  // shows the table's rows in the order of their first column. 'options'
  // are added to the load's connection string.
  Outcome LoadInto(const std::vector<std::string>& setup, const std::string& policy, const std::string& workFile,
                   const std::string& interval, const std::string& options = "",
                   const std::string& bulkPath = "") const {
    db_.Execute({"DROP TABLE IF EXISTS dst", "DELETE FROM dw_audit_table"});
    db_.Execute(setup);
    WriteFile(work_, workFile);
    std::vector<std::string> arguments = Join(TableArguments(db_, "Out", "dst"),
                                              {"WorkFileName=" + work_, "DataMovementOption=Load", "Audit=Yes",
                                               "InsertUpdateOption=" + policy});
    arguments[0] += options;
    if (!interval.empty()) arguments.push_back("CommitInterval=" + interval);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (!bulkPath.empty()) arguments.push_back("BulkPath=" + bulkPath);
    arguments.push_back("DebugLevel=1");
    ::unlink(rejectFile.c_str());
    const ProgramResult r = RunMover(arguments);
    const std::string types = StoredTypes();
    return {r.exitStatus, db_.Query("SELECT " + rows + " FROM dst ORDER BY " + orderBy),
            db_.Query("SELECT field_name, total_rows FROM dw_audit_table ORDER BY field_name"),
            MessagesWithoutEcho(r.err), ::access(rejectFile.c_str(), F_OK) == 0 ? ReadFile(rejectFile) : "(none)",
            LoadPath(r), types.empty() ? Rows() : db_.Query("SELECT " + types + " FROM dst ORDER BY " + orderBy)};
  }

  // Loads the file without CommitInterval and with each interval: every
  // grouped load must end as the plain one did, on PostgreSQL through COPY
  // and through ODBC alike.
  void ExpectGroupsEndAsWithout(const std::vector<std::string>& setup, const std::string& policy,
                                const std::string& what, const std::string& workFile,
                                std::initializer_list<const char*> intervals,
                                const std::string& options = "") const {
    const Outcome plain = LoadInto(setup, policy, workFile, "", options);
    for (const char* interval : intervals) {
      for (const std::string& path : BulkPaths()) {
        const Outcome grouped = LoadInto(setup, policy, workFile, interval, options, path);
        ExpectSameEnd(plain, grouped, policy + ", " + what + ", CommitInterval=" + interval + " BulkPath=" + path);
      }
    }
  }

  // SQLite: the type each value of the table is stored as, which a
  // column's affinity decides from the value given ("typeof(A) , ...").
  std::string StoredTypes() const {
    std::string list;
    if (db_.kind() != TestDatabase::kSqlite) return list;
    for (const Row& column : db_.Query("SELECT name FROM pragma_table_info('dst') ORDER BY cid")) {
      list += (list.empty() ? "typeof(" : " , typeof(") + QuotedIdentifier(db_, column[0].value_or("")) + ")";
    }
    return list;
  }

  // The ways the grouped loads may go: the default, and on PostgreSQL and
  // MariaDB also ODBC forced, which the default leaves for COPY or LOAD DATA.
  std::vector<std::string> BulkPaths() const {
    if (db_.kind() != TestDatabase::kSqlite) return {"", "ODBC"};
    return {""};
  }

  // The order in which the table's rows are compared.
  std::string orderBy = "1";
  // What is compared of each row: its columns as the driver reads them,
  // or (on PostgreSQL, "CAST(dst AS text)") the row as the server writes it,
  // for values the driver would read otherwise (a date before Christ).
  std::string rows = "*";
  // More arguments of every load (RejectFileName=rejectFile, MaxErrors...).
  std::vector<std::string> extra;

  static void ExpectSameEnd(const Outcome& plain, const Outcome& grouped, const std::string& where) {
    EXPECT_EQ(grouped.exitStatus, plain.exitStatus) << where;
    EXPECT_EQ(grouped.table, plain.table) << where;
    EXPECT_EQ(grouped.types, plain.types) << where;
    EXPECT_EQ(grouped.audit, plain.audit) << where;
    EXPECT_EQ(grouped.messages, plain.messages) << where;
    EXPECT_EQ(grouped.rejects, plain.rejects) << where;
  }

 private:
  const TestDatabase& db_;
  TempDir dir_;
  std::string work_ = dir_.File("t.dat");

 public:
  const std::string rejectFile = dir_.File("t.rej");
};

// The work-file header of the table 'dst' that 'setup' makes, as an unload
// of it writes it (through the file 'path').
inline std::string UnloadedHeader(const TestDatabase& db, const std::vector<std::string>& setup,
                                  const std::string& path) {
  db.Execute({"DROP TABLE IF EXISTS dst"});
  db.Execute(setup);
  db.Execute({"INSERT INTO dst (pk_id) VALUES (0)"});
  const ProgramResult unload =
      RunMover(Join(TableArguments(db, "In", "dst"), {"WorkFileName=" + path, "DataMovementOption=Unload"}));
  EXPECT_EQ(unload.exitStatus, 0) << unload.err;
  const std::string file = ReadFile(path);
  return file.substr(0, file.find('\n') + 1);
}

// "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY, c0 ..., c1 ...)"
// of 'count' columns drawn from 'types' (each with its SQL in 'sql'),
// which 'columns' receives.
template <class Type>
std::string CreateDrawnTable(RandomDraws& draws, const std::vector<Type>& types, int count, std::vector<Type>& columns) {
  std::string create = "CREATE TABLE dst (pk_id integer NOT NULL PRIMARY KEY";
  for (int i = 0; i < count; ++i) {
    columns.push_back(draws.Pick(types));
    create += ", c" + std::to_string(i) + " " + columns.back().sql;
  }
  return create + ")";
}

// A random load's scenario, for the message of its failure: its settings
// ('first'), the statements that made the table, the work file.
inline std::string DescribeLoad(const std::string& first, const std::vector<std::string>& setup,
                                const std::string& header, const std::vector<std::string>& records) {
  std::string text = first + "\n";
  for (const std::string& statement : setup) text += statement + ";\n";
  text += "work file:\n" + header;
  for (const std::string& record : records) text += record;
  return text;
}

}  // namespace qex::test
