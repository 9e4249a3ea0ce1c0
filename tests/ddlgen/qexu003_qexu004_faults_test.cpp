// The DDL generators under the file faults a nightly run meets: a full disk,
// a directory where a file belongs, files the run's user may not use, and a
// message file that cannot take the lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ddlgen/ddl_warehouse.h"

namespace qex::test {
namespace {

using Numbers = std::vector<std::string>;

const std::vector<ColumnRow> kColumns = {{"c", "c", "int", 1, "N"}};

// Runs a program as the user nobody when the tests run as root, since root
// writes and reads whatever the permissions say. Empty when not possible.
std::optional<std::vector<std::string>> AsNonRootUser(const std::string& program, std::vector<std::string> arguments,
                                                      std::string& command) {
  if (geteuid() != 0) {
    command = program;
    return arguments;
  }
  if (access("/usr/sbin/runuser", X_OK) != 0) return std::nullopt;
  if (RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/bin/true"}).exitStatus != 0) return std::nullopt;
  arguments.insert(arguments.begin(), {"-u", "nobody", "--", ProgramPath(program)});
  command = "/usr/sbin/runuser";
  return arguments;
}

TEST(GeneratorFileFaults, ScriptPathsThatCannotTakeTheScriptFailOnlyTheirTable) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  const std::string dir = warehouse.db.dir().path();
  // A directory as the table script; a directory and a full disk as the view script.
  warehouse.AddTable("y", "dir_table", "v_dir_table", "", dir);
  warehouse.AddColumns("dir_table", kColumns);
  warehouse.AddTable("y", "dir_view", "v_dir_view", "", "", dir);
  warehouse.AddColumns("dir_view", kColumns);
  warehouse.AddTable("y", "full_view", "v_full_view", "", "", "/dev/full");
  warehouse.AddColumns("full_view", kColumns);
  warehouse.AddCustomer();

  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments());

  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0140", "QEXS0001", "QEXS0141",
                                                 "QEXS0001", "QEXS0245", "QEXS0001", "QEXI0003"}))
      << result.err;
  EXPECT_NE(result.err.find("Value of Output File for Table DDL is as follows:" + dir + " (Is a directory)***"), std::string::npos);
  EXPECT_NE(result.err.find("Value of Output File for View DDL is as follows:" + dir + " (Is a directory)***"), std::string::npos);
  EXPECT_NE(result.err.find("File: /dev/full: No space left on device***"), std::string::npos) << result.err;
  // The table script of the table whose view failed is written whole.
  EXPECT_EQ(ReadFile(warehouse.TableFile("full_view")).substr(0, 26), "drop table dw.full_view ; ");
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")).substr(0, 25), "drop table dw.customer ; ");
}

// A table whose table script and view script name one file, however the
// two paths spell it, is refused before either file is touched; the other
// tables' scripts are written.
TEST(GeneratorFileFaults, ATableWhoseTwoScriptsNameOneFileIsRefused) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  const std::string dir = warehouse.db.dir().path();
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  WriteFile(dir + "/old.sql", "old script");
  ASSERT_EQ(symlink("old.sql", (dir + "/link.sql").c_str()), 0);
  ASSERT_EQ(link((dir + "/old.sql").c_str(), (dir + "/hard.sql").c_str()), 0);
  ASSERT_EQ(symlink("new.sql", (dir + "/dangling.sql").c_str()), 0);
  struct Case {
    std::string table, tableFile, viewFile;
  };
  const Case cases[] = {
      {"same_text", "one.sql", "one.sql"},
      {"dot_slash", "./two.sql", "two.sql"},
      {"through_parent", "sub/../three.sql", dir + "/three.sql"},
      {"symbolic_link", "old.sql", "link.sql"},
      {"hard_link", "hard.sql", "old.sql"},
      {"link_to_a_new_file", "new.sql", "dangling.sql"},
  };
  for (const Case& c : cases) {
    warehouse.AddTable("y", c.table, "v_" + c.table, "", c.tableFile, c.viewFile);
    warehouse.AddColumns(c.table, kColumns);
  }
  warehouse.AddCustomer();

  const ProgramResult result = RunProgram("QEXU003", warehouse.Arguments(), dir);

  EXPECT_EQ(result.exitStatus, 1);
  Numbers expected = {"QEXI0001", "QEXI0002"};
  for (std::size_t i = 0; i < std::size(cases); ++i) expected.insert(expected.end(), {"QEXS0250", "QEXS0001"});
  expected.push_back("QEXI0003");
  EXPECT_EQ(MessageNumbers(result.err), expected) << result.err;
  for (const Case& c : cases) {
    EXPECT_NE(result.err.find("Table: " + c.table + ", table script: " + c.tableFile + ", view script: " +
                              c.viewFile + "***"),
              std::string::npos)
        << c.table << "\n"
        << result.err;
  }
  EXPECT_EQ(ReadFile(dir + "/old.sql"), "old script");
  for (const char* untouched : {"one.sql", "two.sql", "three.sql", "new.sql"}) {
    EXPECT_FALSE(FileExists(dir + "/" + untouched)) << untouched;
  }
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")).substr(0, 25), "drop table dw.customer ; ");
  EXPECT_TRUE(FileExists(warehouse.ViewFile("v_customer")));
}

// A message file that cannot take the lines: they reach the console.
TEST(GeneratorFileFaults, MessagesThatCannotReachTheMessageFileReachTheConsole) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  warehouse.AddTable("y", "no_columns", "v_no_columns");
  std::vector<std::string> arguments = warehouse.Arguments();
  arguments.push_back("ErrorMessageOutput=ErrorFile");
  // A message file that works takes every line and leaves the console quiet.
  const std::string good = warehouse.db.dir().File("messages.log");
  std::vector<std::string> control = arguments;
  control.push_back("ErrorMessageFileName=" + good);
  const ProgramResult quiet = RunProgram("QEXU003", control);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(MessageNumbers(ReadFile(good)), (Numbers{"QEXI0001", "QEXI0002", "QEXS0139", "QEXS0001", "QEXI0003"}));
  for (const std::string& messageFile : {std::string("/dev/full"), warehouse.db.dir().path()}) {
    std::vector<std::string> run = arguments;
    run.push_back("ErrorMessageFileName=" + messageFile);
    const ProgramResult result = RunProgram("QEXU003", run);
    EXPECT_EQ(result.exitStatus, 1) << messageFile;
    EXPECT_EQ(MessageNumbers(result.err),
              (Numbers{"QEXI0001", "QEXI0002", "QEXS0139", "QEXS0001", "QEXI0003"}))
        << messageFile << "\n"
        << result.err;
  }
}

// A script directory the run's user may not write into, and a QEXU004
// profile it may not read: both refused with the system's reason.
TEST(GeneratorFileFaults, FilesTheUserMayNotUseAreRefused) {
  DdlWarehouse warehouse(TestDatabase::kSqlite);
  const std::string locked = warehouse.db.dir().File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  warehouse.AddTable("y", "locked_out", "v_locked_out", "", locked + "/t.sql");
  warehouse.AddColumns("locked_out", kColumns);
  warehouse.AddCustomer();
  // The other user must be able to use the warehouse and write the customer scripts.
  ASSERT_EQ(chmod(warehouse.db.dir().path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(warehouse.db.dir().File("warehouse.db").c_str(), 0666), 0);

  std::string command;
  const auto generator = AsNonRootUser("QEXU003", warehouse.Arguments(), command);
  if (!generator) GTEST_SKIP() << "runs as root and cannot run a program as the user nobody (runuser)";
  const ProgramResult result = RunProgram(command, *generator);
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(MessageNumbers(result.err), (Numbers{"QEXI0001", "QEXI0002", "QEXS0140", "QEXS0001", "QEXI0003"}))
      << result.err;
  EXPECT_NE(result.err.find("Value of Output File for Table DDL is as follows:" + locked + "/t.sql (Permission denied)***"),
            std::string::npos);
  EXPECT_FALSE(FileExists(locked + "/t.sql"));
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")).substr(0, 25), "drop table dw.customer ; ");

  const std::string profileEntry = warehouse.WriteProfile();
  const std::string profile = profileEntry.substr(profileEntry.find('=') + 1);
  ASSERT_EQ(chmod(profile.c_str(), 0200), 0);
  const auto profiled = AsNonRootUser("QEXU004", {}, command);
  ASSERT_TRUE(profiled);
  const ProgramResult refused = RunProgram(command, *profiled, "", {profileEntry});
  EXPECT_EQ(refused.exitStatus, 1) << refused.err;
  EXPECT_EQ(MessageNumbers(refused.err), (Numbers{"QEXS0246", "QEXS0001"})) << refused.err;
  EXPECT_NE(refused.err.find("Profile file: " + profile + ": Permission denied***"), std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace qex::test
