/*
 * Builds the list of files an installation should hold and the list a directory really holds, both
 * as sets of path strings, so that a test can compare them directly whatever order the file system
 * returns.
 */
#include "tests/toolkit/installed_files.h"

#include <filesystem>

namespace qex::test {

std::set<std::string> ExpectedFiles(const std::string& prefix, const std::string& profile) {
  // The profile is taken as a full path and is not joined to the prefix, so it may lie outside it.
  std::set<std::string> files = {profile};
  for (const char* program : kPrograms) {
    files.insert(prefix + "/bin/" + program);
    files.insert(prefix + "/share/man/man1/" + program + ".1.gz");
  }
  const std::string doc = prefix + "/" + kDocDirectory;
  for (const char* file : {"README.md", "copyright", "changelog.gz"}) files.insert(doc + "/" + file);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QEX_SOURCE_DIR) + "/docs")) {
    if (entry.is_regular_file() && entry.path().extension() == ".md")
      files.insert(doc + "/docs/" + entry.path().filename().string());
  }
  for (const char* database : {"sqlite", "postgresql", "mariadb"}) {
    for (const char* script : {"log_tables.sql", "batch_tables.sql", "ddlgen_tables.sql", "checkpoint_table.sql"})
      files.insert(prefix + "/share/qex-warehouse-toolkit/sql/" + database + "/" + script);
  }
  return files;
}

std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Cutting off the root's length leaves the slash after it, provided 'root' has no trailing
    // slash.
    if (!entry.is_directory()) files.insert(entry.path().string().substr(root.size()));
  }
  return files;
}

}  // namespace qex::test
