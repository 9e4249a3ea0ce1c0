// The statement forms of the data source a connection reaches.
#pragma once

#include "framework/odbc/db_connection.h"
#include "mover/target/target_database.h"

namespace qex {

// The statement forms of the connection's product (see TargetDatabase).
inline Dialect DialectOf(const DBConnection& connection) { return TargetDatabaseOf(connection).dialect(); }

}  // namespace qex
