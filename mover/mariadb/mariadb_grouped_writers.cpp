#include "mover/mariadb/mariadb_grouped_writers.h"

#include <cstddef>
#include <memory>

#include "mover/grouped/bulk_insert.h"
#include "mover/mariadb/duplicate_key_upsert.h"
#include "mover/mariadb/mariadb_catalog.h"

namespace qex {

// Multi-row inserts and upserts, within the server's packet limit; the
// updates go record by record.
GroupedWriters MariaDbGroupedWriters(const WriterRequest& request) {
  GroupedWriters writers;
  const std::size_t valueBytes = MariaDbStatementValueBytes(request.connection);
  if (valueBytes == 0) return writers;
  if (InsertsAndUpdates(request.policy)) {
    writers.upsert = DuplicateKeyUpsert::Create(request.connection, request.insert, valueBytes);
  }
  if (request.policy != kUpdateThenInsert) {
    writers.insert = std::make_unique<BulkInsert>(request.connection, request.insert, MultiRowInsertText, valueBytes);
  }
  return writers;
}

}  // namespace qex
