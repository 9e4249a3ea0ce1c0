// The layout the code keeps (docs/architecture.md): includes name their
// folder from the root, a folder includes only its own headers and those of
// the folders below it or of lower layers, and the products' names stand only
// in the files that answer for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qex::test {
namespace {

namespace fs = std::filesystem;

// Each source folder and the folders its files may include (besides its own
// and those below it).
const std::map<std::string, std::set<std::string>>& MayInclude() {
  static const std::set<std::string> framework = {"framework/text", "framework/odbc", "framework/dbms",
                                                  "framework/run"};
  static const std::map<std::string, std::set<std::string>> rules = {
      {"framework/text", {}},
      {"framework/odbc", {"framework/text", "framework/dbms"}},
      {"framework/dbms", {"framework/text", "framework/odbc"}},
      {"framework/run", {"framework/text", "framework/odbc", "framework/dbms"}},
      {"mover/work_file", framework},
      {"mover/table", framework},
      {"mover/grouped", framework},
      {"mover/target", framework},
      {"mover/sqlite", framework},
      {"mover/postgres", framework},
      {"mover/mariadb", framework},
      {"mover", framework},
      {"sqlrun", framework},
      {"ddlgen", framework},
      {"batch", framework},
      // The manual pages' generator reads what each program says of itself.
      {"docgen", {"framework", "mover", "sqlrun", "ddlgen", "batch"}},
  };
  return rules;
}

// The mover's shared folders, lowest first: each may include those before it.
const std::vector<std::string> kMoverLayers = {"mover/work_file", "mover/table", "mover/grouped", "mover/target"};
const std::set<std::string> kMoverDatabases = {"mover/sqlite", "mover/postgres", "mover/mariadb"};

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

bool Within(const std::string& folder, const std::string& root) {
  return folder == root || folder.rfind(root + "/", 0) == 0;
}

// Whether a file of 'folder' may include a header of 'target'.
bool Allowed(const std::string& folder, const std::string& target) {
  // A product's folder is reached only through the interfaces it answers:
  // no other folder includes it, the mover's root included.
  if (kMoverDatabases.count(target) != 0 && folder != target) return false;
  if (Within(target, folder)) return true;  // its own, or below it
  for (const std::string& allowed : MayInclude().at(folder)) {
    if (Within(target, allowed)) return true;
  }
  const auto layer = [](const std::string& f) {
    for (std::size_t i = 0; i < kMoverLayers.size(); ++i) {
      if (f == kMoverLayers[i]) return static_cast<int>(i);
    }
    return kMoverDatabases.count(f) != 0 ? static_cast<int>(kMoverLayers.size()) : -1;
  };
  const int from = layer(folder);
  const int to = layer(target);
  return from >= 0 && to >= 0 && to < from;
}

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  const fs::path root(QEX_SOURCE_DIR);
  for (const char* top : {"framework", "mover", "sqlrun", "ddlgen", "batch", "docgen"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
        files.push_back(fs::relative(entry.path(), root).generic_string());
      }
    }
  }
  return files;
}

std::string OneAPerLine(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(Layout, EveryIncludeNamesItsFolderAndGoesNoHigherThanItsOwn) {
  const std::regex include("^\\s*#\\s*include\\s+\"([^\"]+)\"");
  std::vector<std::string> faults;
  for (const std::string& file : SourceFiles()) {
    const std::string folder = FolderOf(file);
    ASSERT_TRUE(MayInclude().count(folder)) << file << ": a folder the layout does not know";
    for (const std::string& line : SplitLines(ReadFile(std::string(QEX_SOURCE_DIR) + "/" + file))) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string target = match[1];
      if (target == "qex_version.h") continue;  // generated at build time
      if (!fs::exists(fs::path(QEX_SOURCE_DIR) / target)) {
        faults.push_back(file + ": \"" + target + "\" is not named from the root");
      } else if (!Allowed(folder, FolderOf(target))) {
        faults.push_back(file + ": includes \"" + target + "\" from a folder above its own");
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << OneAPerLine(faults);
}

// The code without its comments, strings kept.
std::string WithoutComments(const std::string& source) {
  std::string out;
  for (const std::string& line : SplitLines(source)) {
    const std::size_t comment = line.find("//");
    out += line.substr(0, comment) + "\n";
  }
  return out;
}

// Outside the files that answer for a product (its own folders and the one
// picker of each interface), no code names a product or asks which one a
// connection reached.
TEST(Layout, ProductsAreNamedOnlyWhereTheyAreAnsweredFor) {
  const std::regex named("\"(SQLite|PostgreSQL|MariaDB|MySQL)\"|DbmsName\\(\\)|dbms(\\(\\))?\\.name\\(\\)");
  const std::set<std::string> pickers = {"framework/dbms", "mover/sqlite", "mover/postgres", "mover/mariadb"};
  const std::set<std::string> pickerFiles = {"mover/target/target_database_of.cpp", "batch/next_day.cpp",
                                              "framework/odbc/db_connection.h", "framework/odbc/db_connection.cpp",
                                              "ddlgen/ddl_dialect_of.cpp"};
  std::vector<std::string> faults;
  for (const std::string& file : SourceFiles()) {
    if (pickers.count(FolderOf(file)) != 0 || pickerFiles.count(file) != 0) continue;
    const std::string code = WithoutComments(ReadFile(std::string(QEX_SOURCE_DIR) + "/" + file));
    std::smatch match;
    if (std::regex_search(code, match, named)) faults.push_back(file + ": " + match.str());
  }
  EXPECT_TRUE(faults.empty()) << OneAPerLine(faults);
}

}  // namespace
}  // namespace qex::test
