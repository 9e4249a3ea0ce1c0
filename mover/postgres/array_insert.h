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
#include "mover/table/dialect.h"

namespace qex {

// Appends one element to an array literal being written: NULL, or the text
// in double quotes with backslashes and quotes escaped.
void AppendArrayElement(std::string& array, const std::string& value, bool isNull);

std::string ArrayInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                            const std::vector<std::string>& typeNames);

class ArrayInsert {
 public:
  // Null unless 'types' (PostgreSQL's, of every column; empty elsewhere)
  // are given and the statement can be prepared.
  static std::unique_ptr<ArrayInsert> Create(DBConnection& connection, const DBStatement& insert,
                                             const std::vector<PostgresColumnType>& types);
  ArrayInsert(DBConnection& connection, const DBStatement& insert, const std::vector<PostgresColumnType>& types);

  // Records, and bytes of values, per execution at most.
  static constexpr std::size_t kRowsPerStatement = kRowsPerExecution;
  static constexpr std::size_t kBytesPerStatement = kBytesPerExecution;
  // Whether the values of a set shaped like the insert's columns can go.
  bool Carries(const ColumnSet& values) const;
  // Adds such values.
  void Add(const ColumnSet& values);
  std::size_t pendingRows() const { return pendingRows_; }
  // Whether the records added fill an execution.
  bool Full() const { return pendingRows_ >= kRowsPerStatement || pendingBytes_ >= kBytesPerStatement; }
  // Sends the rows added since the last execution; false on failure, with
  // the statement's diagnostics in statement().
  bool Execute();
  void Discard();
  DBStatement& statement() { return statement_; }

 private:
  DBStatement statement_;
  std::vector<PostgresColumnType> types_;
  std::vector<std::string> arrays_;  // one literal per column, without the closing brace
  std::size_t pendingRows_ = 0;
  std::size_t pendingBytes_ = 0;
};

}  // namespace qex
