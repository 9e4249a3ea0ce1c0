// Multi-row inserts for the grouped load: many records of the output table
// in one execution of "INSERT INTO t (A , B ) VALUES ( ? , ? ) , ( ? , ? ) ".
// Each row count in use is prepared and bound once; adding a record only
// fills bound buffers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/grouped/multi_row_statements.h"

namespace qex {

// The insert text with 'rows' rows of markers.
std::string MultiRowInsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows);

class BulkInsert : public GroupedWriter {
 public:
  // 'insert' is the load's prepared single-row insert: its name and column
  // description shape the multi-row statements, whose text 'textFor' gives
  // (MultiRowInsertText, or a data source's form of it). 'valueBytes'
  // bounds the bytes of values one execution carries (a server's packet
  // limit; 0: no bound): a record longer than that alone is not added (Add
  // fails). 'faster', where given, takes the records first (PostgreSQL's
  // arrays): from the first record it does not carry, or its first failure
  // other than a clash of keys, multi-row values serve to the end of the load.
  BulkInsert(DBConnection& connection, const DBStatement& insert, MultiRowStatements::TextFor textFor,
             std::size_t valueBytes = 0, std::unique_ptr<GroupedWriter> faster = nullptr);

  bool Carries(const ColumnSet&) const override { return true; }
  bool Add(const ColumnSet& values) override;
  bool Full() const override;
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;
  bool clashed() const override { return clashed_; }

 private:
  // Sends the rows added so far; false on failure.
  bool Send();

  MultiRowStatements statements_;
  std::size_t valueBytes_;
  std::unique_ptr<GroupedWriter> faster_;
  std::size_t pendingRows_ = 0;  // rows filled in the full-size statement
  std::size_t pendingBytes_ = 0;
  std::size_t sentRows_ = 0;     // rows sent since the last Execute
  bool clashed_ = false;
};

}  // namespace qex
