// One statement for the records of a group under the policies that insert a
// record whose key is new and update the row of one whose key exists
// (InsertThenUpdate, UpdateThenInsert), whatever their mix, with the counts
// of inserts and updates told exactly:
//  - PostgreSQL, each column's values as one array (array_insert.h):
//      "INSERT INTO t (PK_A , X ) SELECT * FROM unnest(...)
//       ON CONFLICT (PK_A) DO UPDATE SET X = EXCLUDED.X RETURNING CAST(xmax = 0 AS integer)"
//    a row the statement inserted has no xmax yet (1), one it updated is
//    locked by it (0); a key twice in one statement fails it ("cannot
//    affect row a second time"). (Not "WITH u AS (INSERT ...) SELECT
//    count(*) ...", which psqlODBC refuses where it reads results through
//    cursors, UseDeclareFetch.)
//  - SQLite, the records in a temporary table of untyped columns
//    (sqlite_stage.h), then
//      "UPDATE t AS q SET X = s.c1 FROM temp.stage AS s WHERE q.PK_A = s.c0"
//    whose changes are the rows found (those updated: each distinct row
//    once, however many records find it), and, unless every record found
//    one, "INSERT INTO t (PK_A , X ) SELECT c0 , c1 FROM temp.stage WHERE
//    true ORDER BY rowid ON CONFLICT (PK_A) DO NOTHING", whose changes are
//    the records inserted (a second record of a new key is not). The two
//    must add up to the records: else two records share a key and the
//    execution fails. The counts are the statements' own changes, and the
//    update holds the database's write lock from its start to the commit,
//    so no other writer's row can come between them.
// Only for a table whose primary key is exactly its PK_ columns and whose
// every unique index lies within them (KeysIdentifyRows): then a record's
// insert clashes exactly where its update by keys finds a row, and the
// conflict target is that key, so any other clash fails the statement.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/execution_limits.h"
#include "mover/table/dialect.h"
#include "mover/sqlite/sqlite_stage.h"
#include "mover/table/table_keys.h"

namespace qex {

// Whether the table's primary key is exactly the key columns (as a set).
bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns);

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
// SQLite: the update of the rows the staged records find, and the insert of
// the records whose keys no row holds, from the stage named 'stage'.
std::string SqliteStagedUpdateText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage);
std::string SqliteStagedInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage);

class BulkUpsert {
 public:
  // Null unless the dialect, the table's keys and columns (and on
  // PostgreSQL their 'types') allow it and the statements can be prepared.
  // 'insert' is the load's prepared insert, its table named.
  static std::unique_ptr<BulkUpsert> Create(DBConnection& connection, const DBStatement& insert, Dialect dialect,
                                            const std::vector<PostgresColumnType>& types);
  BulkUpsert(DBConnection& connection, const DBStatement& insert, Dialect dialect,
             const std::vector<PostgresColumnType>& types);

  static constexpr std::size_t kRowsPerStatement = kRowsPerExecution;
  static constexpr std::size_t kBytesPerStatement = kBytesPerExecution;

  // Whether the values of a set shaped like the insert's columns can go:
  // PostgreSQL numbers and dates in their plain form; SQLite binds each as
  // the insert does, so any.
  bool Carries(const ColumnSet& values) const;
  // Adds a record; false when the statement it completed failed (SQLite:
  // the stage's insert, which meets the values as the insert's markers do).
  bool Add(const ColumnSet& values);
  std::size_t pendingRows() const { return pendingRows_; }
  bool Full() const { return pendingRows_ >= kRowsPerStatement || pendingBytes_ >= kBytesPerStatement; }
  // Runs the records added since the last execution and adds what they did
  // to the counts; false when the statement failed or the counts cannot be
  // told exactly. The statements' diagnostics are cleared either way.
  bool Execute(std::size_t& inserted, std::size_t& updated);
  void Discard();

 private:
  bool UseMergeWhereCounted(DBConnection& connection, const DBStatement& insert);
  bool PostgresRowCounts(long long& inserted, long long& updated);
  bool ExecutePostgres(std::size_t& inserted, std::size_t& updated);
  bool ExecuteSqlite(std::size_t& inserted, std::size_t& updated);
  Dialect dialect_;
  std::vector<PostgresColumnType> types_;
  DBStatement upsert_;        // PostgreSQL: the upsert or the MERGE; SQLite: the staged update
  bool merge_ = false;        // PostgreSQL: the MERGE form
  DBStatement found_;         // PostgreSQL's MERGE: the row counts
  DBStatement stagedInsert_;  // SQLite
  std::unique_ptr<SqliteStage> stage_;  // SQLite
  std::vector<std::string> arrays_;  // PostgreSQL: one literal per column, without the closing brace
  std::size_t pendingRows_ = 0;
  std::size_t pendingBytes_ = 0;
};

}  // namespace qex
