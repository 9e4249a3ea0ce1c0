#include "mover/postgres/postgres_grouped_writers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mover/grouped/bulk_insert.h"
#include "mover/grouped/bulk_update.h"
#include "mover/postgres/array_insert.h"
#include "mover/postgres/copy_load.h"
#include "mover/postgres/libpq_session.h"
#include "mover/postgres/postgres_column_types.h"
#include "mover/postgres/postgres_upsert.h"
#include "mover/table/key_rules.h"

namespace qex {
namespace {

// A libpq session for the groups, where COPY is proven to give the rows of
// the ODBC path (copy_load.h); the writers' path says which is taken.
void AddCopy(const WriterRequest& request, const std::vector<PostgresColumnType>& types, GroupedWriters& writers) {
  DBConnection& target = request.connection;
  const InsertUpdatePolicy policy = request.policy;
  std::string why;
  if (request.odbcOnly) {
    why = "BulkPath=ODBC";
  } else if (policy == kInsertThenDeleteInsert) {
    why = "InsertThenDeleteInsert";
  } else if (policy != kInsertOnly && !writers.upsert) {
    why = types.size() == request.insert.columns.size() && !ArraysCarry(types) && KeysAllowUpsert(target, request.insert)
              ? "a column of a type the upsert's arrays do not carry"
              : "the table's keys allow no upsert statement";
  } else if (types.size() != request.insert.columns.size()) {
    why = "a column of a type COPY is not proven to read alike";
  } else {
    auto session = std::make_unique<LibpqSession>();
    if (session->Open(target.completedConnectionString(), target, request.queryTimeout, why)) {
      if (!OdbcSessionIdle(target, *session)) {
        why = "the ODBC session holds a transaction";
      } else {
        writers.copy = CopyLoad::Create(std::move(session), target, request.insert, types, policy != kInsertOnly, why);
      }
    }
  }
  writers.path = writers.copy ? "COPY" : "ODBC (" + why + ")";
}

}  // namespace

// The records as arrays where the types allow, else as multi-row values.
std::unique_ptr<GroupedWriter> PostgresMultiRowInserts(DBConnection& connection, const DBStatement& insert,
                                                       const std::vector<PostgresColumnType>& types) {
  return std::make_unique<BulkInsert>(connection, insert, MultiRowInsertText, 0,
                                      ArrayInsert::Create(connection, insert, types));
}

// PostgreSQL would make the values of a VALUES list text, so each is cast
// to its column's type (the type alone: lengths and precisions apply on
// assignment, as for a marker).
std::unique_ptr<GroupedWriter> PostgresMultiRowUpdates(DBConnection& connection, const DBStatement& update,
                                                       const std::vector<PostgresColumnType>& types) {
  if (!MultiRowUpdatesAllowed(connection, update) || !ArraysCarry(types) || types.size() != update.columns.size()) {
    return nullptr;
  }
  return BulkUpdate::Create(connection, update, CastNames(types));
}

// The multi-row statements, from one look at the output table's types.
GroupedWriters PostgresGroupedWriters(const WriterRequest& request) {
  DBConnection& connection = request.connection;
  const std::vector<PostgresColumnType> types = PostgresColumnTypes(connection, request.insert);
  GroupedWriters writers;
  if (InsertsAndUpdates(request.policy)) {
    writers.upsert = PostgresUpsert::Create(connection, request.insert, types);
    writers.update = PostgresMultiRowUpdates(connection, request.update, types);
  }
  if (request.policy != kUpdateThenInsert || writers.update) {
    writers.insert = PostgresMultiRowInserts(connection, request.insert, types);
  }
  AddCopy(request, types, writers);
  return writers;
}

}  // namespace qex
