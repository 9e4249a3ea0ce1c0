// QEXU004's connection profile: the override of the command line, and the
// profile faults that end the run before any connection.
#include <gtest/gtest.h>

#include "tests/ddlgen/ddl_warehouse.h"
#include "framework/run/mask_connection_string.h"

namespace qex::test {
namespace {

// Holds no state: the parameter is the kind of database, and the test builds its own warehouse
// from it.
class ProfileOverride : public ::testing::TestWithParam<TestDatabase::Kind> {};

// The profile wins over what was typed; traces and the console are forced;
// the start message still reports the arguments as typed.
TEST_P(ProfileOverride, ProfileReplacesConnectionAndNamesAndForcesTracesAndConsole) {
  QEX_REQUIRE_DATABASE(GetParam());
  DdlWarehouse warehouse(GetParam());
  // The log tables must exist so that dw_message_table can be counted after the run; only
  // PostgreSQL puts them in a schema here.
  warehouse.db.CreateLogTables(GetParam() == TestDatabase::kPostgres ? "dw" : "");
  warehouse.AddCustomer();
  // Each typed value contradicts what the run must do: another connection, schema s instead of dw,
  // no traces, and messages to the database instead of the console. If one of them won, a check
  // below would fail.
  std::vector<std::string> arguments = {"DBConnectionOutParameter=DSN=typed_only", "OutSchemaName=s",
                                        "DebugLevel=0", "ErrorMessageOutput=TargetDatabase"};
  if (GetParam() != TestDatabase::kPostgres) arguments.push_back("TargetDatabase=MSACCESS");

  // The PostgreSQL test cluster's string holds a password of its own.
  const bool sqlite = GetParam() == TestDatabase::kSqlite;
  // The SQLite string has no password, so one is added here and, identically, to the profile;
  // otherwise there would be nothing to mask.
  const std::string connection = warehouse.db.connectionString() + (sqlite ? "PWD=hunter2;" : "");
  // Cuts out the text between "PWD=" (4 characters) and the next semicolon, which gives hunter2 on
  // SQLite.
  const std::size_t password = connection.find("PWD=") + 4;
  const std::string secret = connection.substr(password, connection.find(';', password) - password);
  // An empty or very short secret could turn up in the output by chance, and the searches for it
  // at the end would then mean nothing.
  ASSERT_GE(secret.size(), 4u);

  const ProgramResult result =
      RunProgram("QEXU004", arguments, "", {warehouse.WriteProfile(sqlite ? "PWD=hunter2;" : "")});

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  EXPECT_NE(result.err.find("::DBConnectionOutParameter=DSN=typed_only::OutSchemaName=s::DebugLevel=0::"),
            std::string::npos);
  // No row here shows that the messages went to the console although TargetDatabase was typed.
  EXPECT_EQ(warehouse.db.Scalar("SELECT count(*) FROM " + warehouse.Prefix() + "dw_message_table"), "0");
  const std::vector<std::string> out = result.OutLines();
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], "DBConnectionOutParameter=" + MaskConnectionString(connection));
  // The line above builds its expectation with MaskConnectionString, so a fault in that function
  // could pass there; this check names the mask itself.
  EXPECT_NE(out[0].find("PWD=***;"), std::string::npos);
  EXPECT_EQ(out[1], "OutCatalogName=" + warehouse.db.catalog());
  EXPECT_EQ(out[2], "OutSchemaName=dw");
  EXPECT_EQ(out[3], "Begin QEXU004");
  EXPECT_EQ(out.back(), "End QEXU004");
  EXPECT_EQ(result.out.find(secret), std::string::npos);
  EXPECT_EQ(result.err.find(secret), std::string::npos);
  // The first 25 characters of the script hold the qualified table name, which shows that the
  // profile's schema dw, not the typed s, reached the generated file.
  EXPECT_EQ(ReadFile(warehouse.TableFile("customer")).substr(0, 25), "drop table dw.customer ; ");
}

QEX_ON_EVERY_DATABASE(ProfileOverride);

TEST(ProfileFaults, EndTheRunBeforeAnyConnectionNamingFileAndSetting) {
  TempDir dir;
  const std::string path = dir.File("qexu004.profile");
  const std::string good = "ConnectionString=Driver=No Such Driver;PWD=hunter2;\nCatalogName=c\n";
  struct Case {
    const char* name;
    std::string content;  // no file at all when null-like "-"
    std::string profilePath;
    const char* number;
    std::string detail;
  };
  // Setting names are matched whatever their case: catalogname=d repeats CatalogName and is
  // reported under that spelling. A value of two blanks counts as missing, just like an absent
  // line. The long SchemaName has 256 characters, one over the limit.
  const Case cases[] = {
      {"missing file", "-", dir.File("absent.profile"), "QEXS0246",
       "Profile file: " + dir.File("absent.profile") + ": No such file or directory***"},
      {"unreadable file", "-", dir.path(), "QEXS0246", "Profile file: " + dir.path() + ": Is a directory***"},
      {"missing setting", good, path, "QEXS0247", "Profile file: " + path + ", setting: SchemaName***"},
      {"empty setting", good + "SchemaName=  \n", path, "QEXS0247", "Profile file: " + path + ", setting: SchemaName***"},
      {"unknown setting", good + "Schema=dw\n", path, "QEXS0249", "Profile file: " + path + ", line 3: unknown setting Schema***"},
      {"not name=value", good + "SchemaName dw\n", path, "QEXS0249", "Profile file: " + path + ", line 3: not a name=value line***"},
      {"given twice", good + "SchemaName=dw\ncatalogname=d\n", path, "QEXS0249",
       "Profile file: " + path + ", line 4: setting CatalogName given a second time***"},
      {"too long", good + "SchemaName=" + std::string(256, 's') + "\n", path, "QEXS0248",
       "Profile file: " + path + ", setting: SchemaName, 256 characters, at most 255***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two cases marked "-" point at an absent file and at the directory itself, so nothing is
    // written for them; the others put their content at the same path in turn.
    if (c.content != "-") WriteFile(path, c.content);
    const ProgramResult result =
        RunProgram("QEXU004", {"DBConnectionOutParameter=DSN=typed", "DebugLevel=1"}, "", {"QEXU004_PROFILE=" + c.profilePath});
    EXPECT_EQ(result.exitStatus, 1);
    // The profile's fault is the first message, ahead of even QEXI0001, so the exact list also
    // shows that no connection was tried.
    EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{c.number, "QEXS0001"})) << result.err;
    EXPECT_NE(result.err.find(c.detail), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("hunter2"), std::string::npos);
    EXPECT_EQ(result.out, "");  // no echo, no trace: nothing started
  }
}

// Without QEXU004_PROFILE the program looks in the installation's settings
// directory, fixed when it was built.
TEST(ProfileFaults, DefaultPathIsTheInstallationsProfile) {
  // An empty value counts as no path given, so the program turns to its default.
  const ProgramResult result = RunProgram("QEXU004", {}, "", {"QEXU004_PROFILE="});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXS0246", "QEXS0001"}));
  // Only the end of the path is compared, because the directory depends on the build. The test
  // expects no profile to be readable there.
  EXPECT_NE(result.err.find("/qexu004.profile: "), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qex::test
