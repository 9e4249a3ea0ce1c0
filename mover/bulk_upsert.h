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
//  - SQLite, the records as one JSON text (json_update.h):
//      "INSERT INTO t (PK_A , X ) SELECT json_extract(v.value, '$[0]') , ...
//       FROM json_each(?) AS v WHERE true ON CONFLICT (PK_A) DO UPDATE SET X = excluded.X"
//    after which the distinct rows that the records find must be as many as
//    the records: else two records share a key and the statement fails.
//    Before it, in the same transaction, the records that find a row by
//    their keys are counted: those it updates; it inserts the others.
// Only for a table whose primary key is exactly its PK_ columns and whose
// every unique index lies within them (KeysIdentifyRows): then a record's
// insert clashes exactly where its update by keys finds a row, and the
// conflict target is that key, so any other clash fails the statement.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "column_set.h"
#include "db_connection.h"
#include "db_statement.h"
#include "execution_limits.h"
#include "dialect.h"
#include "table_keys.h"

namespace qex {

// Whether the table's primary key is exactly the key columns (as a set).
bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns);

// The statement texts, for the insert's columns.
std::string PostgresUpsertText(const std::string& qualifiedName, const ColumnSet& columns,
                               const std::vector<std::string>& typeNames);
// PostgreSQL 15 and later:
//   "MERGE INTO t AS q USING (SELECT * FROM unnest(...)) AS s (c1 , c2 )
//    ON q.PK_A = s.c1 WHEN MATCHED THEN UPDATE SET X = s.c2
//    WHEN NOT MATCHED THEN INSERT (PK_A , X ) VALUES (s.c1 , s.c2)",
// which fails where a key comes twice; and the query of the rows the
// session's transaction has inserted into the table of that oid and updated
// in it so far (pg_stat_get_xact_tuples_*), whose change across the MERGE
// tells its inserts and updates.
std::string PostgresMergeText(const std::string& qualifiedName, const ColumnSet& columns,
                              const std::vector<std::string>& typeNames);
std::string PostgresRowCountsText(const std::string& tableOid);
std::string SqliteUpsertText(const std::string& qualifiedName, const ColumnSet& columns);
// SQLite: the records of the JSON text that find a row by their keys; with
// 'distinct', the distinct rows they find.
std::string SqliteRowsFoundText(const std::string& qualifiedName, const ColumnSet& columns, bool distinct);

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
  // PostgreSQL numbers and dates in their plain form, SQLite valid UTF-8.
  bool Carries(const ColumnSet& values) const;
  void Add(const ColumnSet& values);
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
  // The count that 'statement' answers for the texts, -1 on failure.
  static long long Count(DBStatement& statement, const std::vector<std::string>& texts);

  Dialect dialect_;
  std::vector<PostgresColumnType> types_;
  DBStatement upsert_;
  bool merge_ = false;         // PostgreSQL: the MERGE form
  DBStatement found_;          // SQLite: records whose row is there; PostgreSQL's MERGE: the row counts
  DBStatement distinctRows_;   // SQLite: distinct rows the records find
  std::vector<std::string> arrays_;  // PostgreSQL: one literal per column, without the closing brace
  std::string json_;                 // SQLite: the records, without the closing bracket
  std::size_t pendingRows_ = 0;
  std::size_t pendingBytes_ = 0;
};

}  // namespace qex
