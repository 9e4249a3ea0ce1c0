// libsqlite3, the library the SQLite3 ODBC driver is built on, loaded when
// an unload first reads a table through it rather than linked into every
// program. Its soname is the one the driver links, so that in a process
// that has loaded the driver it is the very library the driver calls. The
// functions keep the types of sqlite3.h's declarations.
#pragma once

#include <sqlite3.h>

#include <string>

namespace qex {

// The libsqlite3 functions the toolkit calls.
#define QEX_SQLITE_FUNCTIONS(X)                                                                             \
  X(sqlite3_open_v2) X(sqlite3_close_v2) X(sqlite3_errmsg) X(sqlite3_sourceid) X(sqlite3_prepare_v2)        \
  X(sqlite3_step) X(sqlite3_finalize) X(sqlite3_column_count) X(sqlite3_column_name) X(sqlite3_column_type) \
  X(sqlite3_column_text) X(sqlite3_column_bytes) X(sqlite3_column_blob) X(sqlite3_column_int64)             \
  X(sqlite3_progress_handler) X(sqlite3_busy_handler)

struct SqliteFunctions {
#define QEX_SQLITE_POINTER(name) decltype(&::name) name = nullptr;
  QEX_SQLITE_FUNCTIONS(QEX_SQLITE_POINTER)
#undef QEX_SQLITE_POINTER
};

// Loads libsqlite3 once per process (the first caller loads it, any other
// waits): true when it and every function were found, else false with the
// reason, the same at every call.
bool LoadSqlite(std::string& why);
// libsqlite3's functions; only after LoadSqlite succeeded.
const SqliteFunctions& SqliteLibrary();

}  // namespace qex
