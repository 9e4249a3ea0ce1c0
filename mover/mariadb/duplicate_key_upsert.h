// MariaDB (and MySQL): the records of a group under InsertThenUpdate and
// UpdateThenInsert as multi-row upserts,
//   "INSERT INTO t (PK_A , X ) VALUES ( ? , ? ) , ( ? , ? )
//    ON DUPLICATE KEY UPDATE PK_A = IF((@qex_updates := @qex_updates + 1) > 0, PK_A, PK_A) ,
//    X = VALUES(X)"
// The server takes the rows one after the other, each inserted or, where
// its key is there (also from an earlier row of the statement), its row
// updated: what the records' own statements do one by one, a key twice
// included. It evaluates the assignments once per row it updates, so the
// counter (which leaves the key as it is) counts the updates; the others
// are the inserts. The affected-row count (with found rows: 1 per insert,
// 2 per update that changes the row, 1 per one that does not) must agree.
// Only where the primary key is exactly the PK_ columns and no other unique
// index exists (any unique index turns a clash into an update), and where
// the keys are integers or character columns, whose values a comparison
// with the text of a marker (the records' updates by key) holds equal
// exactly where the index does: an integer key in its plain form of up to
// 15 digits (a comparison may read it as a double), a CHAR key in a
// collation that pads (a NO PAD one tells apart what the column stores alike),
// a character key whose value the column stores whole. The server cuts the
// blanks past a column's length (with a note, also in strict mode) before
// the insert meets the index, while the record's own update compares the
// whole value, which a NO PAD collation holds apart from the row's: a record
// whose key may be cut so goes by its own statements.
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

namespace qex {

std::string DuplicateKeyUpsertText(const std::string& qualifiedName, const ColumnSet& columns, std::size_t rows);

class DuplicateKeyUpsert : public GroupedWriter {
 public:
  // Null unless the table allows it and the statements can be prepared.
  // 'insert' is the load's prepared insert, its table named; 'valueBytes'
  // bounds the values of one statement (MariaDbStatementValueBytes).
  static std::unique_ptr<DuplicateKeyUpsert> Create(DBConnection& connection, const DBStatement& insert,
                                                    std::size_t valueBytes);
  // By column: whether it is an integer key, and a character key's length.
  struct KeyForm {
    bool integer = false;
    long long textLength = -1;  // -1: no character key
  };
  DuplicateKeyUpsert(DBConnection& connection, const DBStatement& insert, std::vector<KeyForm> keyForms,
                     std::size_t valueBytes);

  bool Carries(const ColumnSet& values) const override;
  // False when its statement could not be prepared or bound.
  bool Add(const ColumnSet& values) override;
  bool Full() const override {
    return pendingRows_ >= statements_.rowsPerStatement() || pendingBytes_ >= valueBytes_ / 2;
  }
  // False also where the counts disagree.
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;

 private:
  bool Count(long long& updates);

  DBConnection& connection_;
  MultiRowStatements statements_;
  DBStatement counter_;            // reads @qex_updates
  std::vector<KeyForm> keyForms_;
  std::size_t valueBytes_;
  std::size_t pendingRows_ = 0;
  std::size_t pendingBytes_ = 0;
  bool counterKnown_ = false;  // the value below is the session's
  long long counted_ = 0;
};

}  // namespace qex
