// SQLite's multi-row updates: the records in a temporary table
// (sqlite_stage.h), and one
//   "UPDATE t AS q SET X = s.c1 FROM temp.stage AS s WHERE q.PK_A = s.c0"
// which changes each row it finds once, however many records find it.
// Counted and allowed as the multi-row values are (bulk_update.h).
#pragma once

#include <cstddef>
#include <memory>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/sqlite/sqlite_stage.h"

namespace qex {

class SqliteStagedUpdate : public GroupedWriter {
 public:
  // Null when the stage or the statement cannot be had. 'update' is the
  // load's prepared update, its table named.
  static std::unique_ptr<SqliteStagedUpdate> Create(DBConnection& connection, const DBStatement& update);
  SqliteStagedUpdate(std::unique_ptr<SqliteStage> stage, DBConnection& connection, const DBStatement& update);

  bool Carries(const ColumnSet&) const override { return true; }
  // False when the stage's insert it completed failed.
  bool Add(const ColumnSet& values) override;
  bool Full() const override;
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;

 private:
  std::unique_ptr<SqliteStage> stage_;
  DBStatement update_;
  std::size_t pendingRows_ = 0;
};

}  // namespace qex
