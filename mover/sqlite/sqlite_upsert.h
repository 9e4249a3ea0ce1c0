// SQLite's upsert of a group's records (InsertThenUpdate, UpdateThenInsert):
// the records in a temporary table of untyped columns (sqlite_stage.h), then
//   "UPDATE t AS q SET X = s.c1 FROM temp.stage AS s WHERE q.PK_A = s.c0"
// whose changes are the rows found (those updated: each distinct row once,
// however many records find it), and, unless every record found one,
//   "INSERT INTO t (PK_A , X ) SELECT c0 , c1 FROM temp.stage WHERE true
//    ORDER BY rowid ON CONFLICT (PK_A) DO NOTHING",
// whose changes are the records inserted (a second record of a new key is
// not). The two must add up to the records: else two records share a key
// and the execution fails. The counts are the statements' own changes, and
// the update holds the database's write lock from its start to the commit,
// so no other writer's row can come between them. Only where the table's
// keys allow an upsert (upsert_parts.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/execution_limits.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/sqlite/sqlite_stage.h"

namespace qex {

// The update of the rows the staged records find, and the insert of the
// records whose keys no row holds, from the stage named 'stage'.
std::string SqliteStagedUpdateText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage);
std::string SqliteStagedInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage);

class SqliteUpsert : public GroupedWriter {
 public:
  // Null unless the table's keys allow it and the stage and the statements
  // can be had. 'insert' is the load's prepared insert, its table named.
  static std::unique_ptr<SqliteUpsert> Create(DBConnection& connection, const DBStatement& insert);
  SqliteUpsert(DBConnection& connection, const DBStatement& insert);

  // Each value is bound as the insert binds it: any.
  bool Carries(const ColumnSet&) const override { return true; }
  // False when the stage's insert it completed failed (which meets the
  // values as the insert's markers do).
  bool Add(const ColumnSet& values) override;
  bool Full() const override { return fill_.Full(); }
  // The statements' diagnostics are cleared either way.
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;

 private:
  bool Run(std::size_t& inserted, std::size_t& updated);

  DBStatement update_;
  DBStatement insert_;
  std::unique_ptr<SqliteStage> stage_;
  ExecutionFill fill_;
};

}  // namespace qex
