// What an installation of the toolkit holds, for the tests of cmake
// --install and of the Debian package.
#pragma once

#include <set>
#include <string>

namespace qex::test {

inline const char* const kPrograms[] = {"QEXU001", "QEXU002", "QEXU003", "QEXU004", "QEXBM01", "QEXBM02"};
inline const std::string kDocDirectory = "share/doc/qex-warehouse-toolkit";

// The files an installation puts under its prefix, and the sample
// connection profile at 'profile': the programs, their manual pages, the
// guide (README.md and every docs/*.md of the source), the copyright and
// changelog, the SQL scripts of each database.
std::set<std::string> ExpectedFiles(const std::string& prefix, const std::string& profile);
// The files (not the directories) under 'root', as paths from it ("/usr/bin/QEXU001").
std::set<std::string> FilesUnder(const std::string& root);

}  // namespace qex::test
