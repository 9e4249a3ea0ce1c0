/*
 * Loads connection settings from a text file and lays them over the parsed run parameters.
 * ReadConnectionProfile checks each line against the kSettings table, which gives a setting's
 * name, its greatest width and the profile member it fills, and stops at the first refusal.
 * ApplyConnectionProfile then copies the profile into the parameters, so it should follow only a
 * read that returned no refusal.
 */
#include "ddlgen/connection_profile.h"

#include <cstdlib>
#include <cstring>

#include "framework/text/compare_no_case.h"
#include "framework/text/line_file.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

// Debug level that turns every trace on.
constexpr int kForcedDebugLevel = 9;

struct Setting {
  const char* name;
  std::size_t width;
  std::string ConnectionProfile::*member;
};

// A row added here is at once accepted, width-checked and required, as the loops below run over
// the whole table.
constexpr Setting kSettings[] = {
    {"ConnectionString", kConnectionStringWidth, &ConnectionProfile::connectionString},
    {"CatalogName", kNameWidth, &ConnectionProfile::catalogName},
    {"SchemaName", kNameWidth, &ConnectionProfile::schemaName},
};

// Strips '\r' too, so files with CRLF line ends read the same. For "  ab \r" first is 2 and the
// last kept position is 3, giving a length of 3 - 2 + 1 = 2.
std::string TrimBlanks(const std::string& text) {
  const char* const blanks = " \t\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string FileAndLine(const std::string& path, int lineNumber) {
  return "Profile file: " + path + ", line " + std::to_string(lineNumber);
}

}  // namespace

std::string ConnectionProfilePath(const std::string& defaultPath) {
  const char* fromEnvironment = std::getenv(kProfilePathVariable);
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return defaultPath;
}

std::string ProfileNote(const std::string& path) {
  return "The connection string, catalog and schema come from the connection profile " + path +
         " (the environment variable " + kProfilePathVariable +
         " names another file); traces are always on and messages always go to standard error.";
}

// Writes into 'profile' as it goes, so a refusal can leave it partly filled. It must come in
// empty: an older value would hide a missing setting from the last check.
std::optional<MessageLine> ReadConnectionProfile(const std::string& path, ConnectionProfile& profile) {
  LineFile file;
  file.mode = LineFile::kInput;
  file.fileName = path;
  if (!file.Open()) return Message(msg::QEXS0246, path + ": " + std::strerror(file.errorNumber()) + "***");

  bool seen[std::size(kSettings)] = {};
  int lineNumber = 0;
  while (!file.endOfFile) {
    file.ReadLine();
    if (file.readError) return Message(msg::QEXS0246, path + ": " + std::strerror(file.errorNumber()) + "***");
    ++lineNumber;
    if (file.lineCut) return Message(msg::QEXS0248, FileAndLine(path, lineNumber) + " is too long***");
    const std::string line = TrimBlanks(file.lineBuffer);
    if (line.empty() || line[0] == '#') continue;

    // Only the first '=' splits the line, as a connection string has its own:
    // "ConnectionString=DSN=dw;UID=etl" gives the value "DSN=dw;UID=etl".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      return Message(msg::QEXS0249, FileAndLine(path, lineNumber) + ": not a name=value line***");
    }
    const std::string name = TrimBlanks(line.substr(0, equals));
    const std::string value = TrimBlanks(line.substr(equals + 1));
    std::size_t index = 0;
    while (index < std::size(kSettings) && !EqualsNoCase(name, kSettings[index].name)) ++index;
    if (index == std::size(kSettings)) {
      return Message(msg::QEXS0249, FileAndLine(path, lineNumber) + ": unknown setting " + name + "***");
    }
    const Setting& setting = kSettings[index];
    if (seen[index]) {
      return Message(msg::QEXS0249,
                     FileAndLine(path, lineNumber) + ": setting " + setting.name + " given a second time***");
    }
    // Measures the trimmed value; one of exactly the width passes.
    if (value.size() > setting.width) {
      return Message(msg::QEXS0248, "Profile file: " + path + ", setting: " + setting.name + ", " +
                                        std::to_string(value.size()) + " characters, at most " +
                                        std::to_string(setting.width) + "***");
    }
    seen[index] = true;
    profile.*setting.member = value;
  }
  file.Close();

  // Catches a setting with nothing after its '=', which the loop above accepts, as well as one
  // never given.
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    if ((profile.*kSettings[i].member).empty()) {
      return Message(msg::QEXS0247, "Profile file: " + path + ", setting: " + kSettings[i].name + "***");
    }
  }
  return std::nullopt;
}

// Overwrites what the command line gave, so it has to run after the arguments are parsed.
void ApplyConnectionProfile(const ConnectionProfile& profile, RunParameters& parameters) {
  parameters.DBConnectionInParameter = profile.connectionString;
  parameters.DBConnectionOutParameter = profile.connectionString;
  parameters.InCatalogName = profile.catalogName;
  parameters.OutCatalogName = profile.catalogName;
  parameters.InSchemaName = profile.schemaName;
  parameters.OutSchemaName = profile.schemaName;
  parameters.ws_DebugLevel = kForcedDebugLevel;
  parameters.ws_ErrorMessageOutput = kConsoleOutput;
}

}  // namespace qex
