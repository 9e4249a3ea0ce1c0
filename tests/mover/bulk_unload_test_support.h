// The tests of a database's own bulk path for unloads: the same table
// unloaded through ODBC (BulkPath=ODBC) and the bulk path, their work files,
// messages and the trace lines of the path each took.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/mover/mover_test_support.h"
#include "tests/support/random_scenarios.h"

namespace qex::test {

// The first line where two work files differ, on either side, for a
// failure's message.
inline std::string FirstDifference(const std::string& odbc, const std::string& bulk) {
  std::size_t at = 0;
  while (at < odbc.size() && at < bulk.size() && odbc[at] == bulk[at]) ++at;
  const auto line = [at](const std::string& file) {
    const std::size_t start = at == 0 ? std::string::npos : file.rfind('\n', at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return file.substr(from, std::min<std::size_t>(file.find('\n', at) - from, 400));
  };
  return "ODBC: " + line(odbc) + "\nbulk: " + line(bulk);
}

// A random table "rnd" (the statements that make it) and the options the
// connection string is given for its unload.
struct UnloadScenario {
  std::vector<std::string> setup;
  std::string options;

  std::string Describe() const {
    std::string text = "options '" + options + "'\n";
    for (const std::string& statement : setup) text += statement + ";\n";
    return text;
  }
};

// The statements that make a random table "rnd": a key pk_id of 'keyType',
// one to eight columns of types drawn from 'types' (each with a 'name'),
// one to 25 rows of the values 'value' draws for a type, NULL one time in
// ten. 'tableOptions' follow the columns.
template <class Type, class DrawValue>
std::vector<std::string> RandomTable(RandomDraws& draws, const std::string& keyType, const std::vector<Type>& types,
                                     DrawValue value, const std::string& tableOptions = "") {
  std::vector<Type> columns;
  std::string create = "CREATE TABLE rnd (pk_id " + keyType;
  const int count = draws.Number(1, 8);
  for (int i = 0; i < count; ++i) {
    columns.push_back(draws.Pick(types));
    create += ", c" + std::to_string(i) + " " + columns.back().name;
  }
  std::vector<std::string> setup = {"DROP TABLE IF EXISTS rnd", create + ")" + tableOptions};
  const int rows = draws.Number(1, 25);
  std::string insert = "INSERT INTO rnd VALUES ";
  for (int r = 1; r <= rows; ++r) {
    insert += (r > 1 ? ", (" : "(") + std::to_string(r);
    for (const Type& type : columns) insert += ", " + (draws.Chance(10) ? std::string("NULL") : value(type));
    insert += ")";
  }
  setup.push_back(insert);
  return setup;
}

class BulkUnloadTest : public ::testing::Test {
 protected:
  explicit BulkUnloadTest(TestDatabase::Kind kind) : kind_(kind) {}

  void SetUp() override {
    QEX_REQUIRE_DATABASE(kind_);
    db_ = std::make_unique<TestDatabase>(kind_);
    db_->CreateLogTables();
  }

  struct Unload {
    ProgramResult result;
    std::string file;
    std::vector<std::string> paths;  // the trace lines of the path taken
  };
  // 'options' are added to the connection string; 'bulkPath', where given,
  // is the BulkPath argument; 'more' any other arguments.
  Unload Run(const std::string& table, const std::string& options, const std::string& bulkPath,
             const std::vector<std::string>& more = {}) const {
    std::vector<std::string> arguments =
        Join(TableArguments(*db_, "In", table), {"WorkFileName=" + work_, "DataMovementOption=Unload", "Audit=Yes",
                                                 "DebugLevel=1"});
    arguments[0] += options;
    if (!bulkPath.empty()) arguments.push_back("BulkPath=" + bulkPath);
    arguments.insert(arguments.end(), more.begin(), more.end());
    Unload unload{RunMover(arguments), "", {}};
    unload.file = ReadFile(work_);
    for (const std::string& line : unload.result.OutLines()) {
      if (line.rfind("Unload_Path=", 0) == 0) unload.paths.push_back(line);
    }
    return unload;
  }
  // The messages without the echo of the arguments, which differ.
  static std::vector<std::string> Numbers(const ProgramResult& r) { return MessageNumbers(r.err); }

  // The refusals of the work file's writer are the ODBC path's, row and
  // column named alike; an empty table is refused before the file is
  // touched. 'integer' and 'text' are the database's names of the types.
  void ExpectRefusalsOfTheOdbcPath(const std::string& integer, const std::string& text) {
    db_->Execute({"CREATE TABLE bad (pk_id " + integer + ", note " + text + ")", "INSERT INTO bad VALUES (1, 'fine')",
                  "INSERT INTO bad VALUES (2, 'a~b')", "CREATE TABLE none (pk_id " + integer + ")"});
    for (const char* table : {"bad", "none"}) {
      WriteFile(work_, "yesterday's file\n");
      const Unload odbc = Run(table, "", "ODBC");
      WriteFile(work_, "yesterday's file\n");
      const Unload bulk = Run(table, "", "");
      EXPECT_EQ(bulk.result.exitStatus, 1) << table;
      EXPECT_EQ(Numbers(bulk.result), Numbers(odbc.result)) << table;
      EXPECT_EQ(bulk.result.ErrLines().size(), odbc.result.ErrLines().size()) << table;
      EXPECT_EQ(bulk.file, "yesterday's file\n") << table;
    }
    const Unload refused = Run("bad", "", "");
    EXPECT_NE(refused.result.err.find("row 2 column note"), std::string::npos) << refused.result.err;
  }

  // Unloads the scenario's table both ways, yesterday's file in place
  // before each: the same exit status, file and messages. Gives the trace
  // lines of the bulk path's run.
  std::vector<std::string> ExpectBothWaysAlike(const UnloadScenario& scenario) {
    db_->Execute(scenario.setup);
    WriteFile(work_, "yesterday's file\n");
    const Unload odbc = Run("rnd", scenario.options, "ODBC");
    WriteFile(work_, "yesterday's file\n");
    const Unload bulk = Run("rnd", scenario.options, "");
    EXPECT_EQ(bulk.result.exitStatus, odbc.result.exitStatus) << scenario.Describe() << bulk.result.err;
    EXPECT_TRUE(bulk.file == odbc.file) << scenario.Describe() << FirstDifference(odbc.file, bulk.file);
    EXPECT_EQ(Numbers(bulk.result), Numbers(odbc.result)) << scenario.Describe() << bulk.result.err;
    return bulk.paths;
  }

  TestDatabase::Kind kind_;
  std::unique_ptr<TestDatabase> db_;
  TempDir dir_;
  std::string work_ = dir_.File("t.dat");
};

}  // namespace qex::test
