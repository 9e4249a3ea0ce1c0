// The connection profile of QEXU004: a small text file of name=value lines
// with the settings ConnectionString, CatalogName and SchemaName, kept by
// the installation. It replaces the connection and naming parameters of the
// command line. Its connection string may hold a password, so no message
// ever quotes a value of the file.
#pragma once

#include <optional>
#include <string>

#include "framework/run/message_record.h"
#include "framework/run/run_parameters.h"

namespace qex {

struct ConnectionProfile {
  std::string connectionString;
  std::string catalogName;
  std::string schemaName;
};

// The environment variable that names the profile file.
inline constexpr const char* kProfilePathVariable = "QEXU004_PROFILE";

// The path in QEXU004_PROFILE when set and not empty, else defaultPath.
std::string ConnectionProfilePath(const std::string& defaultPath);

// What the help text and the manual page say of the profile at 'path'.
std::string ProfileNote(const std::string& path);

// Reads the three settings. Blank lines and lines starting with "#" are
// skipped; names ignore letter case; blanks around names and values go.
// Returns the refusal when the file cannot be read, a line cannot be used,
// or a setting is missing, empty or too long.
std::optional<MessageLine> ReadConnectionProfile(const std::string& path, ConnectionProfile& profile);

// The override: the profile's values on both the input and the output side,
// tracing forced on and messages forced to the console. The parameter texts
// and the submitted parameters keep what was typed.
void ApplyConnectionProfile(const ConnectionProfile& profile, RunParameters& parameters);

}  // namespace qex
