// --help and --version of every program, and the check that each help text
// names exactly the parameters that program's code reads.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "framework/run/parameter_table.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

const char* const kPrograms[] = {"QEXU001", "QEXU002", "QEXU003", "QEXU004", "QEXBM01", "QEXBM02"};

std::set<std::string> HelpParameters(const std::string& help) {
  std::set<std::string> names;
  const std::regex entry("^  ([A-Za-z0-9]+)=");
  for (const std::string& line : SplitLines(help)) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) names.insert(match[1]);
  }
  return names;
}

std::string WithoutLineComments(const std::string& source) {
  std::string out;
  for (const std::string& line : SplitLines(source)) out += line.substr(0, line.find("//")) + "\n";
  return out;
}

// The parameters each program's code reads: a field of RunParameters, or
// its derived code, named after "." or "->" and not assigned. The parser
// itself (run_parameters.cpp) reads them all and is left out.
class ParameterReads {
 public:
  ParameterReads() {
    std::ifstream list(QEX_PROGRAM_SOURCES);
    std::string program, file;
    while (list >> program >> file) sources_[program].push_back(file);
    std::size_t count = 0;
    defs_ = ParameterTable(count);
    count_ = count;
  }

  std::set<std::string> ReadBy(const std::string& program) const {
    std::set<std::string> read;
    for (const std::string& file : sources_.at(program)) {
      if (file.find("/framework/run/run_parameters.cpp") != std::string::npos) continue;
      for (const std::string& name : Mentioned(file, false)) read.insert(name);
    }
    // QEXU004 replaces the connection, catalog and schema by its connection
    // profile's, and the trace and message settings by its own: whatever
    // its override assigns is not read from the command line.
    if (program == "QEXU004") {
      for (const std::string& name : Mentioned(std::string(QEX_SOURCE_DIR) + "/ddlgen/connection_profile.cpp", true))
        read.erase(name);
    }
    // The message file is only written where ErrorMessageOutput sends messages there.
    if (read.count("ErrorMessageOutput") == 0) read.erase("ErrorMessageFileName");
    // A parameter read takes its default from another, which is read too.
    for (std::size_t i = 0; i < count_; ++i) {
      if (defs_[i].defaultFrom != nullptr && read.count(defs_[i].name) != 0) read.insert(defs_[i].defaultFrom);
    }
    return read;
  }

  std::size_t programs() const { return sources_.size(); }

 private:
  // The parameters a file reads (or, with 'assigned', assigns).
  std::set<std::string> Mentioned(const std::string& file, bool assigned) const {
    const std::set<std::string> members = MemberNames(WithoutLineComments(ReadFile(file)), assigned);
    std::set<std::string> names;
    for (std::size_t i = 0; i < count_; ++i) {
      for (const char* field : {defs_[i].name, defs_[i].codeName}) {
        if (field != nullptr && members.count(field) != 0) names.insert(defs_[i].name);
      }
    }
    return names;
  }

  // Every name after "." or "->" that is read (or, with 'assigned', assigned).
  static std::set<std::string> MemberNames(const std::string& source, bool assigned) {
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::set<std::string> names;
    for (std::size_t at = 0; at < source.size(); ++at) {
      std::size_t start = 0;
      if (source[at] == '.') {
        start = at + 1;
      } else if (source.compare(at, 2, "->") == 0) {
        start = at + 2;
      } else {
        continue;
      }
      std::size_t end = start;
      while (end < source.size() && isName(source[end])) ++end;
      if (end == start) continue;
      std::size_t next = end;
      while (next < source.size() && (source[next] == ' ' || source[next] == '\n')) ++next;
      const bool isAssigned = next + 1 < source.size() && source[next] == '=' && source[next + 1] != '=';
      if (isAssigned == assigned) names.insert(source.substr(start, end - start));
      at = end - 1;
    }
    return names;
  }

  std::map<std::string, std::vector<std::string>> sources_;
  const ParameterDef* defs_ = nullptr;
  std::size_t count_ = 0;
};

TEST(Help, AnswersEverySpellingWithoutTouchingAnything) {
  const TempDir profileDir;
  // QEXU004 reads its connection profile first thing in a run: not for its help.
  const std::string profile = "QEXU004_PROFILE=" + profileDir.File("absent.profile");
  for (const char* program : kPrograms) {
    std::string first;
    for (const char* spelling : {"--help", "-h", "-?"}) {
      TempDir dir;
      const ProgramResult result = RunProgram(program, {spelling}, dir.path(), {profile});
      EXPECT_EQ(result.exitStatus, 0) << program << " " << spelling;
      EXPECT_EQ(result.err, "") << program << " " << spelling;
      EXPECT_EQ(result.out.rfind(std::string("Usage: ") + program + " Name=value", 0), 0u) << result.out;
      EXPECT_TRUE(DirectoryEntries(dir.path()).empty()) << program << " " << spelling;
      if (first.empty()) first = result.out;
      EXPECT_EQ(result.out, first) << program << " " << spelling;
    }
  }
}

TEST(Help, NamesExactlyTheParametersTheProgramReads) {
  const ParameterReads reads;
  ASSERT_EQ(reads.programs(), std::size(kPrograms));
  for (const char* program : kPrograms) {
    const ProgramResult result = RunProgram(program, {"--help"});
    const std::set<std::string> read = reads.ReadBy(program);
    EXPECT_FALSE(read.empty()) << program;
    EXPECT_EQ(HelpParameters(result.out), read) << program;
  }
}

TEST(Help, NamesASectionOfTheReadme) {
  const std::string readme = ReadFile(QEX_README);
  const std::regex section("section \"([^\"]+)\"");
  for (const char* program : kPrograms) {
    std::string help = RunProgram(program, {"--help"}).out;
    for (char& c : help) c = c == '\n' ? ' ' : c;  // a wrapped line
    std::smatch match;
    ASSERT_TRUE(std::regex_search(help, match, section)) << program;
    EXPECT_NE(readme.find("\n## " + match[1].str() + "\n"), std::string::npos) << match[1];
  }
}

TEST(Version, NamesTheProgramAndTheProjectVersion) {
  for (const char* program : kPrograms) {
    TempDir dir;
    const ProgramResult result = RunProgram(program, {"--version"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, std::string(program) + " (Warehouse batch toolkit) " + QEX_PROJECT_VERSION + "\n");
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty()) << program;
  }
}

// Only the one argument asks: anywhere else, or in another spelling, it is
// a name without "=" that no parameter has, and the run is refused.
TEST(Help, AmongOtherArgumentsIsARefusedName) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help", "Audit=No"}, {"Audit=No", "--version"}, {"--HELP"}, {"-help"}, {"--help", "--version"}};
  for (const std::vector<std::string>& arguments : commandLines) {
    TempDir dir;
    const ProgramResult result = RunProgram("QEXU001", arguments, dir.path());
    EXPECT_EQ(result.exitStatus, 1) << arguments.front();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(MessageNumbers(result.err), (std::vector<std::string>{"QEXS0300", "QEXS0001"})) << result.err;
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
  }
}

}  // namespace
}  // namespace qex::test
