// MariaDB Connector/C (libmariadb), the client library the MariaDB ODBC
// driver is built on, loaded when the first libmariadb session connects
// rather than linked into every program: a run that never opens one does
// not map it and the TLS library it brings. The functions keep the types of
// mysql.h's declarations.
#pragma once

#include <mysql.h>

#include <string>

#include "framework/text/shared_library.h"

namespace qex {

// The libmariadb functions the toolkit calls.
#define QEX_LIBMARIADB_FUNCTIONS(X)                                                                              \
  X(mysql_init) X(mysql_options) X(mysql_real_connect) X(mysql_close) X(mysql_errno) X(mysql_error)             \
  X(mysql_sqlstate) X(mysql_set_character_set) X(mysql_real_escape_string) X(mysql_real_query)                 \
  X(mysql_store_result) X(mysql_use_result) X(mysql_free_result) X(mysql_field_count) X(mysql_num_fields)      \
  X(mysql_fetch_fields) X(mysql_fetch_row) X(mysql_fetch_lengths) X(mysql_affected_rows) X(mysql_warning_count) \
  X(mysql_info) X(mysql_more_results) X(mysql_next_result) X(mysql_set_local_infile_handler) X(mysql_get_socket)

struct LibmariadbFunctions {
#define QEX_LIBMARIADB_POINTER(name) decltype(&::name) name = nullptr;
  QEX_LIBMARIADB_FUNCTIONS(QEX_LIBMARIADB_POINTER)
#undef QEX_LIBMARIADB_POINTER
};

// Loads libmariadb once per process (the first caller loads it, any other
// waits): true when it and every function were found, else false with the
// reason, the same at every call.
bool LoadLibmariadb(std::string& why);
// libmariadb's functions; only after LoadLibmariadb succeeded.
const LibmariadbFunctions& Libmariadb();

}  // namespace qex
