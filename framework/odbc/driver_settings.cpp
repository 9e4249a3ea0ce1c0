/*
 * Works out which ODBC driver a connection string reaches and appends settings suited to it. The
 * string is parsed into attributes, the attributes lead through odbc.ini and odbcinst.ini to a
 * library, and the library's file name decides the driver family. That family selects what may be
 * appended, and each setting is first looked up in the string and its data source so that a
 * configured value is left alone. An unrecognised driver gets its string back unchanged.
 */
#include "framework/odbc/driver_settings.h"

#include <odbcinst.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "framework/text/compare_no_case.h"
#include "framework/odbc/connection_attributes.h"

namespace qex {
namespace {

using Attribute = ConnectionAttribute;

const Attribute* Find(const std::vector<Attribute>& attributes, std::initializer_list<const char*> keys) {
  return FindAttribute(attributes, keys);
}

// A missing key and an empty one both come back as the empty string, so callers treat a blank
// entry as not set.
std::string Profile(const std::string& section, const char* key, const char* file) {
  std::array<char, 1024> value{};
  const int length = SQLGetPrivateProfileString(section.c_str(), key, "", value.data(),
                                                static_cast<int>(value.size()), file);
  return length > 0 ? std::string(value.data()) : std::string();
}

// What the driver manager would load: DRIVER or DSN, whichever comes first.
struct Target {
  std::string dataSource;  // empty for a DRIVER connection
  std::string driver;      // its section in odbcinst.ini
  std::string library;
};

// With neither DRIVER, DSN nor FILEDSN in the string, or with an empty DSN, the data source
// DEFAULT is used. Of "DSN=a;DRIVER=b" only the DSN counts, because it comes first.
Target TargetOf(const std::vector<Attribute>& attributes) {
  Target target;
  std::string& driver = target.driver;
  const auto first = std::find_if(attributes.begin(), attributes.end(), [](const Attribute& a) {
    return EqualsNoCase(a.key, "DRIVER") || EqualsNoCase(a.key, "DSN") || EqualsNoCase(a.key, "FILEDSN");
  });
  if (first == attributes.end()) {
    target.dataSource = "DEFAULT";
  } else if (EqualsNoCase(first->key, "DSN")) {
    target.dataSource = first->value.empty() ? "DEFAULT" : first->value;
  } else if (EqualsNoCase(first->key, "DRIVER")) {
    driver = first->value;
  } else {
    // The library stays empty, which makes the family kOther, so nothing is appended for such a
    // string.
    return target;  // a file data source: not looked into
  }
  // The data source's Driver entry may hold a section name of odbcinst.ini or a library path; the
  // lookups below try it as a section first.
  if (!target.dataSource.empty()) driver = Profile(target.dataSource, "Driver", "ODBC.INI");
  if (driver.empty()) return target;
  target.library = Profile(driver, "Driver64", "ODBCINST.INI");
  if (target.library.empty()) target.library = Profile(driver, "Driver", "ODBCINST.INI");
  if (target.library.empty()) target.library = driver;  // a library named directly
  return target;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Only the file name counts, by its beginning: "/usr/lib/psqlodbcw.so" is cut to "psqlodbcw.so"
// and gives kPostgres.
DriverFamily FamilyOfLibrary(const std::string& library) {
  const std::size_t slash = library.find_last_of('/');
  const std::string file = slash == std::string::npos ? library : library.substr(slash + 1);
  if (StartsWithNoCase(file, "psqlodbc")) return DriverFamily::kPostgres;
  if (StartsWithNoCase(file, "libsqlite3odbc") || StartsWithNoCase(file, "libsqliteodbc")) return DriverFamily::kSqlite;
  return DriverFamily::kOther;
}

// Whether the string or its data source sets one of the keys (the data
// source by the first key, its long name); for a setting the driver also
// reads from its own section of odbcinst.ini, whether that section does.
enum class Sections { kDataSource, kDataSourceAndDriver };
// The first key must be the long name, since the ini files are searched for that one alone; the
// string is searched for all of them.
bool IsSet(const std::vector<Attribute>& attributes, const Target& target, std::initializer_list<const char*> keys,
           Sections sections = Sections::kDataSource) {
  if (Find(attributes, keys) != nullptr) return true;
  if (!target.dataSource.empty() && !Profile(target.dataSource, *keys.begin(), "ODBC.INI").empty()) return true;
  return sections == Sections::kDataSourceAndDriver && !target.driver.empty() &&
         !Profile(target.driver, *keys.begin(), "ODBCINST.INI").empty();
}

bool MentionsNoCase(const std::string& text, const std::string& word) {
  // Adding to the left side keeps the unsigned sizes from wrapping when the word is longer than
  // the text.
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (EqualsNoCase(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

// Appending to "DSN=x" gives "DSN=x;Fetch=5000;". A separator already there, even with blanks
// after it, is not doubled, and an empty string gets none in front.
void Append(std::string& text, const std::string& attribute) {
  std::size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end > 0 && text[end - 1] != ';') text += ';';
  text += attribute + ';';
}

}  // namespace

DriverFamily DriverFamilyOf(const std::string& connectionString) {
  return FamilyOfLibrary(TargetOf(ParseConnectionAttributes(connectionString)).library);
}

std::string WithDriverSettings(const std::string& connectionString, int queryTimeoutSeconds, Streaming streaming) {
  const std::vector<Attribute> attributes = ParseConnectionAttributes(connectionString);
  const Target target = TargetOf(attributes);
  std::string completed = connectionString;
  switch (FamilyOfLibrary(target.library)) {
    case DriverFamily::kPostgres: {
      // CX, the abbreviated flags, sets UseDeclareFetch among them.
      if (streaming != Streaming::kAsConfigured && Find(attributes, {"CX"}) == nullptr &&
          !IsSet(attributes, target, {"UseDeclareFetch", "B6"}, Sections::kDataSourceAndDriver)) {
        Append(completed, "UseDeclareFetch=1");
        // Fetch is considered only once the cursor has been switched on here; a block size the
        // user set is kept.
        if (!IsSet(attributes, target, {"Fetch", "A7"}, Sections::kDataSourceAndDriver)) {
          Append(completed, "Fetch=" + std::to_string(kPsqlFetchRows));
        }
      }
      // libpq refuses a keepalive given both here and in pqopt.
      const Attribute* options = Find(attributes, {"pqopt"});
      std::string optionText = options != nullptr ? options->value : std::string();
      // A pqopt in the string, even an empty one, hides the data source's.
      if (options == nullptr && !target.dataSource.empty()) optionText = Profile(target.dataSource, "pqopt", "ODBC.INI");
      // Leaves the switch before the keepalives only; streaming settings appended above stay.
      if (MentionsNoCase(optionText, "keepalives")) break;
      if (!IsSet(attributes, target, {"KeepaliveTime", "D1"})) {
        Append(completed, "KeepaliveTime=" + std::to_string(kKeepaliveIdleSeconds));
      }
      if (!IsSet(attributes, target, {"KeepaliveInterval", "D2"})) {
        Append(completed, "KeepaliveInterval=" + std::to_string(kKeepaliveIntervalSeconds));
      }
      break;
    }
    case DriverFamily::kSqlite:
      if (streaming == Streaming::kAlways && !IsSet(attributes, target, {"StepAPI"})) Append(completed, "StepAPI=1");
      // The time-out is only ever shortened: 30 seconds gives 15,000 ms and is appended, while 200
      // seconds gives 100,000 ms, the default already, and is not.
      if (queryTimeoutSeconds > 0 && SqliteBusyMilliseconds(queryTimeoutSeconds) < kSqliteDefaultBusyMilliseconds &&
          !IsSet(attributes, target, {"Timeout"})) {
        Append(completed, "Timeout=" + std::to_string(SqliteBusyMilliseconds(queryTimeoutSeconds)));
      }
      break;
    case DriverFamily::kOther:
      break;
  }
  return completed;
}

}  // namespace qex
