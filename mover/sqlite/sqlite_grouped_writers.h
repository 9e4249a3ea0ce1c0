// The grouped load's writers on SQLite (grouped_writers.h).
#pragma once

#include <memory>

#include "mover/grouped/grouped_writers.h"

namespace qex {

// The writers the output table and the policy allow, where the table is
// proven to take multi-row statements as it takes the records one by one.
GroupedWriters SqliteGroupedWriters(const WriterRequest& request);

// Its multi-row inserts and updates ('insert' and 'update' the load's
// prepared statements); the updates null where the table's keys do not
// allow them or the statements cannot be had.
std::unique_ptr<GroupedWriter> SqliteMultiRowInserts(DBConnection& connection, const DBStatement& insert);
std::unique_ptr<GroupedWriter> SqliteMultiRowUpdates(DBConnection& connection, const DBStatement& update);

}  // namespace qex
