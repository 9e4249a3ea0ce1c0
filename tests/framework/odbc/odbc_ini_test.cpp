// The odbc.ini example of docs/getting-started.md, as written there, with the values of the
// test cluster put in: a program connects through the data source it
// defines, and the driver settings find their way through it to psqlODBC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/odbc/driver_settings.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

const std::string kBegin = "<!-- odbc.ini example:";
const std::string kEnd = "<!-- end of odbc.ini example -->";

// The lines of the ini block between the page's markers.
std::vector<std::string> GuideExample() {
  const std::string page = ReadFile(QEX_DOCS_DIR "/getting-started.md");
  const std::size_t begin = page.find(kBegin);
  const std::size_t end = page.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(page.substr(begin, end - begin))) {
    if (line.rfind("<!--", 0) != 0 && line.rfind("```", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// key=value parts of a connection string.
std::map<std::string, std::string> Attributes(const std::string& connectionString) {
  std::map<std::string, std::string> attributes;
  std::istringstream parts(connectionString);
  for (std::string part; std::getline(parts, part, ';');) {
    const std::size_t equals = part.find('=');
    if (equals != std::string::npos) attributes[part.substr(0, equals)] = part.substr(equals + 1);
  }
  return attributes;
}

// The example with each key's value replaced by 'values' (keys as the page writes them).
std::string Substituted(const std::vector<std::string>& example, const std::map<std::string, std::string>& values,
                        std::vector<std::string>& keysSeen) {
  std::string ini;
  for (const std::string& line : example) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ini += line + "\n";
      continue;
    }
    std::string key = line.substr(0, equals);
    key.erase(key.find_last_not_of(' ') + 1);
    keysSeen.push_back(key);
    const auto value = values.find(key);
    ini += value == values.end() ? line + "\n" : line.substr(0, equals + 1) + " " + value->second + "\n";
  }
  return ini;
}

TEST(OdbcIni, TheGuideExampleConnectsAProgramThroughItsDataSource) {
  QEX_REQUIRE_DATABASE(TestDatabase::kPostgres);
  TestDatabase db(TestDatabase::kPostgres);
  const std::vector<std::string> example = GuideExample();
  ASSERT_FALSE(example.empty()) << "no odbc.ini example between the markers of docs/getting-started.md";
  ASSERT_EQ(example.front(), "[warehouse]");
  std::map<std::string, std::string> cluster = Attributes(db.connectionString());
  std::vector<std::string> keys;
  const std::string ini = Substituted(example,
                                      {{"Servername", cluster["Server"]},
                                       {"Port", cluster["Port"]},
                                       {"Database", db.catalog()},
                                       {"Username", cluster["UID"]},
                                       {"Password", cluster["PWD"]}},
                                      keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"Driver", "Servername", "Port", "Database", "Username", "Password"}));
  const std::string iniPath = db.dir().File("odbc.ini");
  WriteFile(iniPath, ini);
  const std::string script = db.dir().File("check.sql");
  WriteFile(script, "SELECT current_database();\n");

  const ProgramResult result = RunProgram("QEXU002", {"SQLFileName=" + script, "DBConnectionOutParameter=DSN=warehouse"},
                                          "", {"ODBCINI=" + iniPath}, 60);
  EXPECT_EQ(result.exitStatus, 0) << ini << result.err;
  EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0004", "QEXI0005",
                                                                  "QEXI0003"}))
      << result.err;

  // Through the data source the settings reach the driver it names, and
  // what the data source sets is not overridden.
  setenv("ODBCINI", iniPath.c_str(), 1);
  EXPECT_EQ(DriverFamilyOf("DSN=warehouse"), DriverFamily::kPostgres);
  EXPECT_EQ(WithDriverSettings("DSN=warehouse", 0),
            "DSN=warehouse;KeepaliveTime=" + std::to_string(kKeepaliveIdleSeconds) +
                ";KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds) + ";");
  // Another data source: the driver manager keeps what it has read for a while.
  WriteFile(iniPath, ini + "[kept]\nDriver = PostgreSQL ANSI\nKeepaliveTime = 300\n");
  EXPECT_EQ(WithDriverSettings("DSN=kept", 0),
            "DSN=kept;KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds) + ";");
  unsetenv("ODBCINI");
}

}  // namespace
}  // namespace qex::test
