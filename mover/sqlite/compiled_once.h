// How a multi-row insert reaches SQLite without being compiled again at
// every execution.
#pragma once

#include <string>

namespace qex {

// The SQLite driver compiles a statement that begins with WITH once, when it
// is prepared, and runs that for each execution, as it does a query; any
// other insert it compiles anew at every execution, which for a multi-row
// insert costs more than the insert itself. This gives an insert that
// begins so, by a common table nothing reads: the same statement. (The
// driver then tells no row count for it: its success is all it says.)
std::string CompiledOnceOnSqlite(const std::string& insertText);

}  // namespace qex
