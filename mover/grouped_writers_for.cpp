#include "mover/grouped_writers_for.h"

#include "mover/mariadb/mariadb_grouped_writers.h"
#include "mover/postgres/postgres_grouped_writers.h"
#include "mover/sqlite/sqlite_grouped_writers.h"

namespace qex {

GroupedWriters GroupedWritersFor(Dialect dialect, const WriterRequest& request) {
  switch (dialect) {
    case Dialect::kSqlite:
      return SqliteGroupedWriters(request);
    case Dialect::kPostgres:
      return PostgresGroupedWriters(request);
    case Dialect::kMariaDb:
      return MariaDbGroupedWriters(request);
    default:
      return GroupedWriters();  // no table of such a source is proven for groups
  }
}

}  // namespace qex
