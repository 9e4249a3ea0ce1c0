// The one place of the mover that tells the products apart: by the name
// of the driver's Dbms, which already counts MySQL as MariaDB.
#include <cstring>

#include "framework/odbc/db_connection.h"
#include "mover/target/target_database.h"

namespace qex {

// The products the mover knows, each in its own folder (mover/<product>/<product>_target.cpp).
const TargetDatabase& SqliteTarget();
const TargetDatabase& PostgresTarget();
const TargetDatabase& MariaDbTarget();

const TargetDatabase& TargetDatabaseOf(const Dbms& dbms) {
  const struct {
    const char* name;
    const TargetDatabase& (*target)();
  } known[] = {{"SQLite", SqliteTarget}, {"PostgreSQL", PostgresTarget}, {"MariaDB", MariaDbTarget}};
  for (const auto& entry : known) {
    if (std::strcmp(dbms.name(), entry.name) == 0) return entry.target();
  }
  static const TargetDatabase plainOdbc;
  return plainOdbc;
}

const TargetDatabase& TargetDatabaseOf(const DBConnection& connection) { return TargetDatabaseOf(connection.dbms()); }

}  // namespace qex
