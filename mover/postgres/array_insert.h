// PostgreSQL's fast path for the multi-row inserts: one execution of
//   "INSERT INTO t (A , B ) SELECT * FROM unnest(CAST(? AS int4[]) , CAST(? AS varchar[]))"
// carries many records, each marker bound to one column's values written as
// an array literal. Each element reaches the input function of its bare
// type as a marker's text would, and the values are assigned to the
// columns as an insert assigns them. Numbers and dates go this way only in
// their plain form, so that no reading of the driver's could differ.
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

// Appends one element to an array literal being written: NULL, or the text
// in double quotes with backslashes and quotes escaped.
void AppendArrayElement(std::string& array, const std::string& value, bool isNull);

std::string ArrayInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                            const std::vector<std::string>& typeNames);

// The multi-row insert's faster form (bulk_insert.h): it tells a clash of keys.
class ArrayInsert : public GroupedWriter {
 public:
  // Null unless 'types' (of every column) are given and the statement can
  // be prepared.
  static std::unique_ptr<ArrayInsert> Create(DBConnection& connection, const DBStatement& insert,
                                             const std::vector<PostgresColumnType>& types);
  ArrayInsert(DBConnection& connection, const DBStatement& insert, const std::vector<PostgresColumnType>& types);

  bool Carries(const ColumnSet& values) const override { return AllInPlainForm(values, types_); }
  bool Add(const ColumnSet& values) override;
  bool Full() const override { return fill_.Full(); }
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;
  bool clashed() const override { return clashed_; }

 private:
  DBStatement statement_;
  std::vector<PostgresColumnType> types_;
  std::vector<std::string> arrays_;  // one literal per column, without the closing brace
  ExecutionFill fill_;
  bool clashed_ = false;
};

}  // namespace qex
