// The writers of one grouped load, as each data source builds them for the
// output table and the policy (sqlite/, postgres/ and mariadb/ each have
// their own <db>_grouped_writers.h); a writer the table or the connection
// does not allow is absent, and its groups go the other ways.
#pragma once

#include <memory>
#include <string>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/table/insert_update_policy.h"

namespace qex {

// What the writers are built for.
struct WriterRequest {
  DBConnection& connection;
  const DBStatement& insert;  // the load's prepared statements, their table named
  const DBStatement& update;
  InsertUpdatePolicy policy;
  bool odbcOnly;     // BulkPath=ODBC: nothing on a session beside the connection
  int queryTimeout;  // seconds, for such a session
};

struct GroupedWriters {
  // The groups on a session of their own, streamed as the file is read.
  std::unique_ptr<StreamingWriter> copy;
  // Inserts of new keys and updates of existing ones in one statement.
  std::unique_ptr<GroupedWriter> upsert;
  // Multi-row inserts; they tell a clash of keys (GroupedWriter::clashed).
  std::unique_ptr<GroupedWriter> insert;
  // Multi-row updates by key, where the table's keys allow them.
  std::unique_ptr<GroupedWriter> update;
  // The path the load takes, for the trace: "COPY", "LOAD DATA", or "ODBC" and why.
  std::string path = "ODBC";
};

}  // namespace qex
