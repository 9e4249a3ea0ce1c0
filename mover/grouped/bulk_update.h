// Multi-row updates for the grouped load: the non-key columns of many
// records set by key in one statement,
//   "UPDATE t AS q SET X = v.column3 FROM (VALUES ( ? , ? , ? ) , ...) AS v
//    WHERE q.PK_A = v.column1 AND q.PK_B = v.column2".
// Only where the table's keys make this the same as one update per record:
// its primary key lies within the key columns (so a record finds at most one
// row) and so does every unique index (so no order of the rows can make one
// statement pass where the records one by one would clash).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/grouped/multi_row_statements.h"
#include "mover/table/key_rules.h"

namespace qex {

// The text for 'rows' records; 'castTypes' (one per column, or empty) casts
// each marker to its column's type, for data sources that type the values
// of a VALUES list on their own.
std::string MultiRowUpdateText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows,
                               const std::vector<std::string>& castTypes);

// The multi-row values; each execution's "inserted" count stays as it was,
// its "updated" count grows by the rows the statement changed, and it
// fails only where the statement failed. Each record finds at most one row.
class BulkUpdate : public GroupedWriter {
 public:
  // Null when the data source refuses the statement. 'update' is the load's
  // prepared update, its table named; 'castTypes' as for MultiRowUpdateText.
  static std::unique_ptr<BulkUpdate> Create(DBConnection& connection, const DBStatement& update,
                                            std::vector<std::string> castTypes);
  BulkUpdate(DBConnection& connection, const DBStatement& update, std::vector<std::string> castTypes);

  bool Carries(const ColumnSet&) const override { return true; }
  bool Add(const ColumnSet& values) override;
  bool Full() const override { return pendingRows_ >= statements_.rowsPerStatement(); }
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override { pendingRows_ = 0; }

 private:
  MultiRowStatements statements_;
  std::size_t pendingRows_ = 0;
};

}  // namespace qex
