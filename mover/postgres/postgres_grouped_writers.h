// The grouped load's writers on PostgreSQL (grouped_writers.h).
#pragma once

#include <memory>
#include <vector>

#include "mover/grouped/grouped_writers.h"
#include "mover/postgres/postgres_column_types.h"

namespace qex {

// The writers the output table and the policy allow, where the table is
// proven to take multi-row statements as it takes the records one by one.
GroupedWriters PostgresGroupedWriters(const WriterRequest& request);

// Its multi-row inserts and updates ('insert' and 'update' the load's
// prepared statements, 'types' the table's PostgresColumnTypes); the
// updates null where the table's keys or types do not allow them or the
// statement cannot be had.
std::unique_ptr<GroupedWriter> PostgresMultiRowInserts(DBConnection& connection, const DBStatement& insert,
                                                       const std::vector<PostgresColumnType>& types);
std::unique_ptr<GroupedWriter> PostgresMultiRowUpdates(DBConnection& connection, const DBStatement& update,
                                                       const std::vector<PostgresColumnType>& types);

}  // namespace qex
