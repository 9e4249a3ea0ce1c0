// The grouped load through PostgreSQL's COPY, on a libpq session beside the
// load's ODBC connection (libpq_session.h). Each group is one transaction of
// that session:
//  - InsertOnly: "COPY s.t (A , B ) FROM STDIN", the records in COPY's
//    text format (columns the work file lacks as \N, as they are NULL on
//    the ODBC path);
//  - InsertThenUpdate and UpdateThenInsert, where the one upsert statement
//    is allowed (postgres_upsert.h): COPY into a temporary staging table of the
//    columns' bare types, then
//      "WITH u AS (INSERT INTO s.t (A , B ) SELECT c1 , c2 FROM pg_temp.qex_staging
//       ON CONFLICT (A) DO UPDATE SET B = EXCLUDED.B RETURNING (xmax = 0) AS fresh)
//       SELECT count(*) FILTER (WHERE fresh) , count(*) FROM u";
//    or, where the mover asks for it (after all-new groups), a plain COPY
//    into the table, which succeeds only where every record is new.
// Each value meets the input function of its type as the text the driver
// makes of a marker's value does, and goes only in the forms the driver
// hands over as they are (CopyReadsAlike), bytes as COPY's hex, so that the
// rows are those of the ODBC path. The
// ODBC connection holds no transaction while a group runs here, and a group
// that fails is rolled back before anything runs through ODBC again: the
// two sessions never wait on each other.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/postgres/libpq_session.h"
#include "mover/postgres/postgres_column_types.h"

namespace qex {

// Appends a value in COPY's text format: \N for NULL, backslashes, tabs,
// line feeds and carriage returns escaped.
void AppendCopyValue(std::string& line, const std::string& value, bool isNull);

// The table's name as the ODBC session resolves it, schema-qualified and
// quoted for any session; empty for a temporary table (the session's own)
// or a name that resolves to nothing.
std::string ResolvedTableName(DBConnection& odbc, const std::string& qualifiedName);

// Whether the ODBC session holds no transaction (a driver's cursor, say)
// that a group on the libpq session could wait for: its state as the
// server reports it, through the libpq session.
bool OdbcSessionIdle(DBConnection& odbc, LibpqSession& session);

// A group: Begin, Add each record, then Execute, which commits and tells
// what the records did; after a failure of any, Discard rolls it back.
class CopyLoad : public StreamingWriter {
 public:
  // Null (with the reason in 'why') where the session cannot load the
  // table: 'insert' is the load's prepared insert, 'types' its columns'
  // PostgreSQL types, 'upsert' whether groups are upserts. The load keeps
  // the session.
  static std::unique_ptr<CopyLoad> Create(std::unique_ptr<LibpqSession> session, DBConnection& odbc,
                                          const DBStatement& insert, const std::vector<PostgresColumnType>& types,
                                          bool upsert, std::string& why);
  CopyLoad(std::unique_ptr<LibpqSession> session, std::vector<PostgresColumnType> types)
      : session_(std::move(session)), types_(std::move(types)) {}

  // Values in the forms COPY reads as the driver hands them over (CopyReadsAlike).
  bool Carries(const ColumnSet& values) const override { return AllCopyReadAlike(values, types_); }
  bool Begin(bool direct) override;
  bool Add(const ColumnSet& values) override;
  // Sent as they come: never full.
  bool Full() const override { return false; }
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;
  bool usable() const override { return session_->open(); }
  DiagnosticRecord lastFailure() const override {
    const DiagnosticSlots& failure = session_->diagnostics();
    return failure.records.empty() ? DiagnosticRecord{} : failure.records.front();
  }
  bool upserts() const override { return !upsertText_.empty(); }

 private:
  bool Send();
  // The session's own counts of the rows this transaction inserted into
  // the table and updated in it (MERGE form).
  bool Counts(long long& inserted, long long& updated);

  std::unique_ptr<LibpqSession> session_;
  std::vector<PostgresColumnType> types_;
  std::string directText_;  // COPY into the table
  std::string copyText_;    // COPY into the table, or for upserts into the staging table
  std::string upsertText_;  // empty for InsertOnly
  std::string mergeText_;   // PostgreSQL 15 and later: the upsert as MERGE, counted by countsText_
  std::string countsText_;
  long long insertedBefore_ = 0;
  long long updatedBefore_ = 0;
  bool direct_ = false;     // the group goes by directText_
  std::string buffer_;      // records not yet sent
  std::size_t records_ = 0;  // added since Begin
  bool copying_ = false;
  bool inTransaction_ = false;
};

}  // namespace qex
