// The build an installation makes and the Debian package made from it
// (scripts/build_package.sh, which scripts/run_tests.sh runs before the
// suite and names in QEX_TEST_PACKAGE_BUILD): a plain build that needs no
// GoogleTest, its cmake --install, and the package as dpkg and lintian see
// it, with its manual pages rendered by man.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "framework/run/parameter_table.h"
#include "framework/run/program_info.h"
#include "tests/support/test_support.h"
#include "tests/toolkit/installed_files.h"

namespace qex::test {
namespace {

const std::string kPrefix = "/usr";
const std::string kProfile = "/etc/qex/qexu004.profile";

// Without a package build, or a tool a case needs, the case skips, unless
// QEX_REQUIRE_PACKAGE is set (as scripts/run_tests.sh sets it): then it fails.
#define QEX_REQUIRE_FOR_PACKAGE(available, why)                   \
  do {                                                            \
    if (!(available)) {                                           \
      if (std::getenv("QEX_REQUIRE_PACKAGE") != nullptr) FAIL() << (why); \
      GTEST_SKIP() << (why);                                      \
    }                                                             \
  } while (0)

class PackageBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("QEX_TEST_PACKAGE_BUILD");
    QEX_REQUIRE_FOR_PACKAGE(dir != nullptr && *dir != '\0',
                            "no package build: QEX_TEST_PACKAGE_BUILD names none (scripts/run_tests.sh makes one "
                            "with scripts/build_package.sh)");
    build_ = dir;
  }

  std::string Package() const {
    return build_ + "/qex-warehouse-toolkit_" + QEX_PROJECT_VERSION + "_" +
           RunProgram("/usr/bin/dpkg", {"--print-architecture"}).OutLines().at(0) + ".deb";
  }

  std::string build_;
};

bool Installed(const std::string& tool) { return std::filesystem::exists(tool); }

TEST_F(PackageBuild, NeedsNoGoogleTestAndInstallsEveryFileIntoADestdir) {
  // Configured with GoogleTest unfindable, it built no test: a find of it
  // that the build required would have stopped the configuration.
  const std::string cache = ReadFile(build_ + "/CMakeCache.txt");
  EXPECT_TRUE(std::regex_search(cache, std::regex("\nCMAKE_DISABLE_FIND_PACKAGE_GTest:[A-Z]*=ON\n"))) << build_;
  EXPECT_TRUE(std::regex_search(cache, std::regex("\nQEX_BUILD_TESTS:BOOL=OFF\n")));
  EXPECT_FALSE(std::filesystem::exists(build_ + "/tests"));

  TempDir destination;
  const ProgramResult install = RunProgram(QEX_CMAKE, {"--install", build_}, "", {"DESTDIR=" + destination.path()});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  EXPECT_EQ(FilesUnder(destination.path()), ExpectedFiles(kPrefix, kProfile));
  // QEXU004 reads the profile the package ships.
  const ProgramResult help = RunProgram(destination.path() + kPrefix + "/bin/QEXU004", {"--help"});
  EXPECT_NE(help.out.find(kProfile + " (the environment variable QEXU004_PROFILE"), std::string::npos) << help.out;
}

TEST_F(PackageBuild, LintianFindsNoErrorInThePackage) {
  QEX_REQUIRE_FOR_PACKAGE(Installed("/usr/bin/lintian"), "lintian is not installed (scripts/setup.sh installs it)");
  const ProgramResult lintian = RunProgram("/usr/bin/lintian", {"--pedantic", Package()}, "", {}, 300);
  // Its findings, for whoever reads the test's output.
  std::cout << lintian.out;
  for (const std::string& line : lintian.OutLines()) EXPECT_NE(line.rfind("E:", 0), 0u) << line;
  EXPECT_NE(lintian.exitStatus, -1) << "lintian did not finish";
}

// The parameters a page lists ("Name=FORM"), each with the text of its
// entry, as man renders the page on lines wide enough never to break.
std::map<std::string, std::string> PageEntries(const std::string& page) {
  std::map<std::string, std::string> entries;
  const std::regex header("^ {7}([A-Za-z0-9]+=\\S+)$");
  std::string* entry = nullptr;
  for (const std::string& line : SplitLines(page)) {
    std::smatch match;
    if (std::regex_match(line, match, header)) {
      entry = &entries[match[1]];
    } else if (line.rfind("       ", 0) != 0) {
      entry = nullptr;  // a section heading
    } else if (entry != nullptr) {
      *entry += line.substr(line.find_first_not_of(' ')) + "\n";
    }
  }
  return entries;
}

TEST_F(PackageBuild, HoldsStrippedProgramsManualPagesAndTheProfileAsAConfigurationFile) {
  TempDir root;
  const ProgramResult unpack = RunProgram("/usr/bin/dpkg-deb", {"-x", Package(), root.path()});
  ASSERT_EQ(unpack.exitStatus, 0) << unpack.err;
  EXPECT_EQ(FilesUnder(root.path()), ExpectedFiles(kPrefix, kProfile));

  const ProgramResult conffiles = RunProgram("/usr/bin/dpkg-deb", {"--info", Package(), "conffiles"});
  EXPECT_EQ(conffiles.out, kProfile + "\n");
  const std::string doc = root.path() + kPrefix + "/" + kDocDirectory;
  EXPECT_EQ(ReadFile(doc + "/copyright").rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  const ProgramResult changelog = RunProgram("/bin/gzip", {"-dc", doc + "/changelog.gz"});
  EXPECT_EQ(changelog.OutLines().at(0).rfind(std::string("qex-warehouse-toolkit (") + QEX_PROJECT_VERSION + ") ", 0),
            0u)
      << changelog.out;

  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  const std::map<std::string, unsigned> bits = {{"QEXU001", kQexu001}, {"QEXU002", kQexu002}, {"QEXU003", kQexu003},
                                                {"QEXU004", kQexu004}, {"QEXBM01", kQexbm01}, {"QEXBM02", kQexbm02}};
  for (const char* program : kPrograms) {
    const std::string installed = root.path() + kPrefix + "/bin/" + program;
    if (Installed("/usr/bin/file")) {
      EXPECT_NE(RunProgram("/usr/bin/file", {installed}).out.find(", stripped"), std::string::npos) << program;
    }
    EXPECT_EQ(RunProgram(installed, {"--version"}).exitStatus, 0) << program;

    const ProgramResult page = RunProgram("/usr/bin/man", {"-M", root.path() + kPrefix + "/share/man", "-P", "cat",
                                                           program},
                                          "", {"MANWIDTH=1000", "LANG=C", "LC_ALL=C"});
    ASSERT_EQ(page.exitStatus, 0) << program << page.err;
    EXPECT_EQ(page.err, "") << program;
    EXPECT_NE(page.out.find("EXIT STATUS"), std::string::npos) << program;
    EXPECT_NE(page.out.find("docs/messages.md"), std::string::npos) << program;
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < count; ++i) {
      if ((defs[i].readers & bits.at(program)) == 0) continue;
      expected[std::string(defs[i].name) + "=" + ValueForm(defs[i])] =
          "Default: " + std::string(defs[i].defaultText) + ". At most " + std::to_string(defs[i].width) +
          " characters.\n";
    }
    const std::map<std::string, std::string> entries = PageEntries(page.out);
    EXPECT_EQ(entries.size(), expected.size()) << program << "\n" << page.out;
    for (const auto& [parameter, defaultLine] : expected) {
      const auto entry = entries.find(parameter);
      ASSERT_NE(entry, entries.end()) << program << " does not list " << parameter << "\n" << page.out;
      EXPECT_NE(entry->second.find(defaultLine), std::string::npos) << program << " " << parameter << "\n"
                                                                     << entry->second;
    }
  }

  // The sample profile is one QEXU004 reads: the run gets as far as the
  // connection, to a data source the installation has yet to name.
  const ProgramResult sample = RunProgram(root.path() + kPrefix + "/bin/QEXU004", {"TargetDatabase=MSACCESS"}, "",
                                          {"QEXU004_PROFILE=" + root.path() + kProfile});
  EXPECT_EQ(sample.exitStatus, 1);
  EXPECT_NE(sample.err.find("QEXS0010"), std::string::npos) << sample.err;
  // It holds no password: only its comments show where one goes.
  for (const std::string& line : SplitLines(ReadFile(root.path() + kProfile))) {
    if (line.rfind("#", 0) != 0) {
      EXPECT_EQ(line.find("PWD="), std::string::npos) << line;
    }
  }
}

// A real installation, where the machine is the test's own to change (CI's
// fresh machine: .ci/run sets QEX_TEST_REAL_INSTALL): dpkg installs the
// package, man finds every page by the program's name, and a purge takes
// everything away again, the configuration file too.
TEST_F(PackageBuild, InstalledByDpkgEveryPageOpensByTheProgramsName) {
  if (std::getenv("QEX_TEST_REAL_INSTALL") == nullptr || geteuid() != 0) {
    GTEST_SKIP() << "a real installation changes the machine: only as root with QEX_TEST_REAL_INSTALL set";
  }
  ASSERT_NE(RunProgram("/usr/bin/dpkg-query", {"-W", "qex-warehouse-toolkit"}).exitStatus, 0)
      << "the package is already installed here";
  const ProgramResult install = RunProgram("/usr/bin/dpkg", {"-i", Package()}, "", {}, 300);
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  for (const char* program : kPrograms) {
    const ProgramResult page = RunProgram("/usr/bin/man", {"-P", "cat", program}, "", {"MANWIDTH=1000", "LC_ALL=C"});
    EXPECT_EQ(page.exitStatus, 0) << program << page.err;
    EXPECT_NE(page.out.find(std::string(program) + " - "), std::string::npos) << program << page.out;
    EXPECT_EQ(RunProgram(kPrefix + "/bin/" + program, {"--version"}).exitStatus, 0) << program;
  }
  const ProgramResult conffiles =
      RunProgram("/usr/bin/dpkg-query", {"-W", "-f", "${Conffiles}", "qex-warehouse-toolkit"});
  EXPECT_NE(conffiles.out.find(kProfile + " "), std::string::npos) << conffiles.out;

  const ProgramResult purge = RunProgram("/usr/bin/dpkg", {"--purge", "qex-warehouse-toolkit"}, "", {}, 300);
  EXPECT_EQ(purge.exitStatus, 0) << purge.out << purge.err;
  EXPECT_FALSE(std::filesystem::exists(kProfile));
  EXPECT_FALSE(std::filesystem::exists(kPrefix + "/bin/QEXU001"));
}

}  // namespace
}  // namespace qex::test
