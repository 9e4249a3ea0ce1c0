// Typos on a command line, as a scheduler passes them: every program refuses
// a name no program knows (offering the nearest) and an option's value that
// is none of its words, before it connects or opens anything.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace qex::test {
namespace {

const char* const kPrograms[] = {"QEXU001", "QEXU002", "QEXU003", "QEXU004", "QEXBM01", "QEXBM02"};

TEST(Typos, AreRefusedByEveryProgramBeforeAnythingIsOpened) {
  struct Case {
    std::string argument;
    const char* number;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"OutputTableName=dim_store2", "QEXS0300", "OutputTableName (the nearest known name: OutTableName)"},
      {"InsertUpdateOptions=InsertThenUpdate", "QEXS0300",
       "InsertUpdateOptions (the nearest known name: InsertUpdateOption)"},
      {"Audit=Y", "QEXS0301", "Audit=Y (its words: Yes, No)"},
      {"TargetDatabase=POSTGRES", "QEXS0301", "TargetDatabase=POSTGRES (its words: SQLSERVER2000, MSACCESS, ORACLE8, ORACLE9)"},
  };
  for (const char* program : kPrograms) {
    for (const Case& c : cases) {
      TempDir dir;
      const std::string database = dir.File("dw.db");
      const ProgramResult r =
          RunProgram(program,
                     {"DBConnectionOutParameter=Driver=SQLite3;Database=" + database + ";",
                      "DBConnectionInParameter=Driver=SQLite3;Database=" + database + ";",
                      "ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + dir.File("messages.txt"),
                      "WorkFileName=" + dir.File("w.dat"), "SQLFileName=" + dir.File("s.sql"), c.argument},
                     dir.path());
      const std::string where = std::string(program) + " " + c.argument;
      EXPECT_EQ(r.exitStatus, 1) << where;
      EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{c.number, "QEXS0001"})) << where << r.err;
      EXPECT_NE(r.err.find(c.detail), std::string::npos) << where << r.err;
      // Nothing connected (SQLite would have made the file), nothing written.
      EXPECT_TRUE(DirectoryEntries(dir.path()).empty()) << where;
    }
  }
}

// The night's data the typos lost: the load that updated the input table
// (OutputTableName fell back to InTableName), the policy that ran as
// InsertOnly, the audit row that was never written.
TEST(Typos, NoLongerRunAsTheirDefaults) {
  TestDatabase db(TestDatabase::kSqlite);
  db.CreateLogTables();
  db.Execute({"CREATE TABLE store_src (pk_id integer PRIMARY KEY, name varchar(20))", "INSERT INTO store_src VALUES (1, 'a')",
              "CREATE TABLE dim_store2 (pk_id integer PRIMARY KEY, name varchar(20))"});
  TempDir dir;
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {"DBConnectionInParameter=" + db.connectionString(), "InTableName=store_src",
                                          "SourceDatabase=MSACCESS", "TargetDatabase=MSACCESS",
                                          "WorkFileName=" + dir.File("w.dat")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram("QEXU001", arguments, dir.path());
  };
  for (const std::vector<std::string>& typo :
       std::vector<std::vector<std::string>>{{"OutputTableName=dim_store2", "InsertUpdateOption=InsertThenUpdate"},
                                             {"OutTableName=dim_store2", "InsertUpdateOption=Upsert"},
                                             {"OutTableName=dim_store2", "Audit=Y"}}) {
    const ProgramResult r = run(typo);
    EXPECT_EQ(r.exitStatus, 1) << typo[0] << " " << typo[1] << r.err;
  }
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dim_store2"), Value("0"));
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM dw_audit_table"), Value("0"));
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{});
  // Written as meant, the same run transfers the row and audits it; a
  // parameter given twice keeps its last value.
  const ProgramResult r = run({"OutTableName=dim_store2", "InsertUpdateOption=Upsert", "InsertUpdateOption=InsertThenUpdate",
                               "Audit=Yes"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(db.Query("SELECT pk_id, name FROM dim_store2"), (Rows{{"1", "a"}}));
  EXPECT_NE(db.Scalar("SELECT count(*) FROM dw_audit_table"), Value("0"));
}

}  // namespace
}  // namespace qex::test
