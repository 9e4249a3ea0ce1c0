// The statement forms of the data source a connection reaches.
#pragma once

#include "framework/odbc/db_connection.h"
#include "framework/dbms/dbms.h"

namespace qex {

// The statement forms of the connection's product (see Dbms).
inline Dialect DialectOf(const DBConnection& connection) { return connection.dbms().dialect(); }

}  // namespace qex
