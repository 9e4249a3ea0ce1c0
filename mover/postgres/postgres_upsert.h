// PostgreSQL's upsert of a group's records (InsertThenUpdate,
// UpdateThenInsert), each column's values as one array (array_insert.h):
//   "INSERT INTO t (PK_A , X ) SELECT * FROM unnest(...)
//    ON CONFLICT (PK_A) DO UPDATE SET X = EXCLUDED.X RETURNING CAST(xmax = 0 AS integer)"
// a row the statement inserted has no xmax yet (1), one it updated is
// locked by it (0); a key twice in one statement fails it ("cannot affect
// row a second time"). (Not "WITH u AS (INSERT ...) SELECT count(*) ...",
// which psqlODBC refuses where it reads results through cursors,
// UseDeclareFetch.) From PostgreSQL 15, with the session's row counts kept,
// one MERGE instead, counted by those. Only where the table's keys allow an
// upsert (upsert_parts.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/execution_limits.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/postgres/postgres_column_types.h"

namespace qex {

// The statement texts, for the insert's columns.
std::string PostgresUpsertText(const std::string& qualifiedName, const ColumnSet& columns,
                               const std::vector<std::string>& typeNames);
// PostgreSQL 15 and later:
//   "MERGE INTO t AS q USING <source> ON q.PK_A = s.c1 WHEN MATCHED THEN UPDATE
//    SET X = s.c2 WHEN NOT MATCHED THEN INSERT (PK_A , X ) VALUES (s.c1 , s.c2)",
// the source naming its rows s and their columns c1, c2, ... in the insert's
// order; it fails where a key comes twice.
std::string PostgresMergeText(const std::string& qualifiedName, const ColumnSet& columns, const std::string& source);
// The source of the arrays: "(SELECT * FROM unnest(...)) AS s (c1 , c2 )".
std::string PostgresArraySource(const std::vector<std::string>& typeNames);
// Whether a MERGE can be counted so, as one row: 1 or 0, and the oid (as
// text) of the table 'tableMarker' names; PostgreSQL 15 and later, with the
// session's row counts kept (track_counts).
std::string PostgresMergeCountedText(const std::string& tableMarker);
// The query of the rows the session's transaction has inserted into the
// table of that oid and updated in it so far (pg_stat_get_xact_tuples_*,
// its third and fourth columns), whose change across the MERGE tells its
// inserts and updates.
std::string PostgresRowCountsText(const std::string& tableOid);
// The inserts of a MERGE of 'records' records from the row counts before
// and after it; false unless every record inserted its row or updated one
// and nothing else changed the table.
bool MergeInserts(long long insertedBefore, long long updatedBefore, long long insertedAfter, long long updatedAfter,
                  long long records, long long& inserts);

class PostgresUpsert : public GroupedWriter {
 public:
  // Null unless the table's keys and its columns' 'types' allow it and the
  // statement can be prepared. 'insert' is the load's prepared insert, its
  // table named.
  static std::unique_ptr<PostgresUpsert> Create(DBConnection& connection, const DBStatement& insert,
                                                const std::vector<PostgresColumnType>& types);
  PostgresUpsert(DBConnection& connection, const DBStatement& insert, const std::vector<PostgresColumnType>& types);

  // Numbers and dates in their plain form only.
  bool Carries(const ColumnSet& values) const override { return AllInPlainForm(values, types_); }
  bool Add(const ColumnSet& values) override;
  bool Full() const override { return fill_.Full(); }
  // The statements' diagnostics are cleared either way.
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;

 private:
  // PostgreSQL 15 and later with the session's row counts kept: the records
  // as one MERGE, counted by the rows the transaction inserted into the
  // table and updated in it before and after it. Else ON CONFLICT with RETURNING.
  bool UseMergeWhereCounted(DBConnection& connection, const DBStatement& insert);
  bool RowCounts(long long& inserted, long long& updated);
  bool ExecuteMerge(std::size_t& inserted, std::size_t& updated);
  bool ExecuteOnConflict(std::size_t& inserted, std::size_t& updated);

  std::vector<PostgresColumnType> types_;
  DBStatement upsert_;  // the upsert or the MERGE
  bool merge_ = false;  // the MERGE form
  DBStatement found_;   // the MERGE's row counts
  std::vector<std::string> arrays_;  // one literal per column, without the closing brace
  ExecutionFill fill_;
};

}  // namespace qex
