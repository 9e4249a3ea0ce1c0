// The toolkit installed as an operator installs it: cmake --install into a
// temporary DESTDIR, and the Debian package that cpack builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/toolkit/installed_files.h"

namespace qex::test {
namespace {

// The pages under docs/, which the README links to.
std::vector<std::string> DocPages() {
  std::vector<std::string> pages;
  // Only the top level of docs/ is read, and the pages come in no fixed order, so callers may use
  // them one by one but not rely on their sequence.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QEX_SOURCE_DIR) + "/docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path().filename().string());
  }
  return pages;
}

TEST(Install, EveryFileLandsUnderThePrefixAndTheProgramsAnswerFromThere) {
  TempDir destination;
  // CMake puts DESTDIR in front of the absolute install paths, so the files land inside the
  // temporary directory and the machine's real prefix is left alone.
  const ProgramResult install =
      RunProgram(QEX_CMAKE, {"--install", QEX_BUILD_DIR}, "", {"DESTDIR=" + destination.path()});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;

  const std::string prefix = QEX_INSTALL_PREFIX;
  // Comparing whole sets fails on an extra file as well as on a missing one. Both sides hold paths
  // without the DESTDIR part.
  EXPECT_EQ(FilesUnder(destination.path()), ExpectedFiles(prefix, QEX_QEXU004_PROFILE));
  EXPECT_EQ(ReadFile(destination.path() + prefix + "/" + kDocDirectory + "/README.md"), ReadFile(QEX_README));
  for (const std::string& page : DocPages()) {
    EXPECT_EQ(ReadFile(destination.path() + prefix + "/" + kDocDirectory + "/docs/" + page),
              ReadFile(std::string(QEX_SOURCE_DIR) + "/docs/" + page))
        << page;
  }
  // One script from each database's folder is compared by content; that the others are present
  // follows from the set comparison above.
  for (const char* script : {"sqlite/log_tables.sql", "postgresql/batch_tables.sql", "mariadb/ddlgen_tables.sql"}) {
    EXPECT_EQ(ReadFile(destination.path() + prefix + "/share/qex-warehouse-toolkit/sql/" + script),
              ReadFile(std::string(QEX_SOURCE_DIR) + "/share/sql/" + script));
  }

  for (const char* program : kPrograms) {
    const std::string installed = destination.path() + prefix + "/bin/" + program;
    const ProgramResult version = RunProgram(installed, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, std::string(program) + " (Warehouse batch toolkit) " + QEX_PROJECT_VERSION + "\n");
    const ProgramResult help = RunProgram(installed, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    // The installed copy, run by its full path, must print the same help as the program run by its
    // bare name.
    EXPECT_EQ(help.out, RunProgram(program, {"--help"}).out) << program;
  }
}

// The profile an installation has filled in is its own: installing again
// leaves it as it is.
TEST(Install, AgainKeepsTheConnectionProfileAsTheInstallationLeftIt) {
  TempDir destination;
  const std::vector<std::string> environment = {"DESTDIR=" + destination.path()};
  ASSERT_EQ(RunProgram(QEX_CMAKE, {"--install", QEX_BUILD_DIR}, "", environment).exitStatus, 0);
  const std::string profile = destination.path() + QEX_QEXU004_PROFILE;
  // The leading newline in the search makes the setting start a line of its own, so the same text
  // behind a comment sign would not count.
  EXPECT_NE(ReadFile(profile).find("\nConnectionString=DSN=warehouse;\n"), std::string::npos);
  const std::string own = "ConnectionString=DSN=dw;UID=ddlgen;PWD=secret;\nCatalogName=dw\nSchemaName=etl\n";
  WriteFile(profile, own);

  // The same DESTDIR is used again, so this install meets the edited profile and not an empty
  // directory.
  const ProgramResult again = RunProgram(QEX_CMAKE, {"--install", QEX_BUILD_DIR}, "", environment);
  ASSERT_EQ(again.exitStatus, 0) << again.out << again.err;
  EXPECT_EQ(ReadFile(profile), own);
}

TEST(Package, HoldsEveryInstalledFileAndNamesTheDriverManagerAndDrivers) {
  TempDir out;
  const ProgramResult pack = RunProgram(QEX_CPACK, {"-G", "DEB", "--config", std::string(QEX_BUILD_DIR) + "/CPackConfig.cmake",
                                                    "-B", out.path()});
  ASSERT_EQ(pack.exitStatus, 0) << pack.out << pack.err;
  // The file name ends in the architecture of the machine that runs the test, such as amd64, so
  // dpkg is asked for it.
  const std::string package =
      out.File(std::string("qex-warehouse-toolkit_") + QEX_PROJECT_VERSION + "_" +
               RunProgram("/usr/bin/dpkg", {"--print-architecture"}).OutLines().at(0) + ".deb");

  const ProgramResult contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", package});
  ASSERT_EQ(contents.exitStatus, 0) << contents.err;
  std::set<std::string> files;
  for (const std::string& line : contents.OutLines()) {
    if (line.empty() || line[0] == 'd') continue;  // directories
    // The listing gives paths as "./usr/bin/QEXU001"; starting one past the dot leaves
    // "/usr/bin/QEXU001", the form ExpectedFiles uses. A line without "./" would be kept whole,
    // since npos + 1 is 0, and fail the comparison.
    files.insert(line.substr(line.find("./") + 1));
  }
  EXPECT_EQ(files, ExpectedFiles(QEX_INSTALL_PREFIX, QEX_QEXU004_PROFILE));

  // EXPECT is used because an ASSERT cannot stand in a lambda that returns a value. The result
  // keeps its closing newline, which the expected values include.
  const auto field = [&](const std::string& name) {
    const ProgramResult result = RunProgram("/usr/bin/dpkg-deb", {"--field", package, name});
    EXPECT_EQ(result.exitStatus, 0) << name;
    return result.out;
  };
  EXPECT_EQ(field("Package"), "qex-warehouse-toolkit\n");
  EXPECT_EQ(field("Version"), std::string(QEX_PROJECT_VERSION) + "\n");
  const std::string depends = field("Depends");
  for (const char* dependency : {"unixodbc", "libodbc2", "libodbcinst2", "libc6", "libstdc++6"}) {
    // The separator put before both strings lets the first entry match like the later ones and
    // ties the match to the start of a package name. The end stays open, so a version condition
    // may follow.
    EXPECT_NE((", " + depends).find(", " + std::string(dependency)), std::string::npos) << depends;
  }
  EXPECT_EQ(field("Recommends"), "libsqliteodbc, odbc-postgresql, odbc-mariadb\n");
}

}  // namespace
}  // namespace qex::test
