#include "mover/mariadb/mariadb_grouped_writers.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "mover/grouped/bulk_insert.h"
#include "mover/mariadb/duplicate_key_upsert.h"
#include "mover/mariadb/libmariadb_session.h"
#include "mover/mariadb/load_data_load.h"
#include "mover/mariadb/mariadb_catalog.h"

namespace qex {
namespace {

// A libmariadb session for the groups of an InsertOnly load, where LOAD
// DATA is proven to give the rows of the ODBC path (load_data_load.h); the
// writers' path says which is taken.
void AddLoadData(const WriterRequest& request, GroupedWriters& writers) {
  DBConnection& target = request.connection;
  std::string why;
  if (request.odbcOnly) {
    why = "BulkPath=ODBC";
  } else if (request.policy != kInsertOnly) {
    why = "LOAD DATA inserts only";
  } else {
    auto session = std::make_unique<LibmariadbSession>();
    if (session->Open(target.completedConnectionString(), target, request.queryTimeout, why)) {
      writers.copy = LoadDataLoad::Create(std::move(session), target, request.insert, why);
    }
  }
  writers.path = writers.copy ? "LOAD DATA" : "ODBC (" + why + ")";
}

}  // namespace

// Multi-row inserts and upserts, within the server's packet limit; the
// updates go record by record. InsertOnly groups go first as LOAD DATA.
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
  AddLoadData(request, writers);
  return writers;
}

}  // namespace qex
