// The three prepared statements of a load, built from the output table's own
// column description: keys are the columns named "PK_..." (any letter case),
// or those KeyColumns chose (key_columns.h).
// Each is prepared and bound once; loading a row only fills the bound
// buffers and executes.
#pragma once

#include <functional>
#include <string>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_statement.h"
#include "mover/table/key_columns.h"

namespace qex {

// "INSERT INTO t (A , B ) VALUES ( ? , ? ) "
std::string InsertText(const std::string& qualifiedName, const ColumnSet& columns);
// "UPDATE t SET X = ?  , Y = ?  WHERE PK_A = ?  AND PK_B = ? "
std::string UpdateText(const std::string& qualifiedName, const ColumnSet& columns);
// "DELETE FROM t WHERE PK_A = ?  AND PK_B = ? "
std::string DeleteText(const std::string& qualifiedName, const ColumnSet& columns);
// "SELECT 1 FROM t WHERE PK_A = ?  AND PK_B = ? ": whether the row is there.
std::string KeyLookupText(const std::string& qualifiedName, const ColumnSet& columns);

// The update of many records at once, the table named q:
// "UPDATE t AS q SET X = <X> , Y = <Y> <from> WHERE q.PK_A = <PK_A> AND ...",
// each <column> the expression 'valueOf' gives for its index.
std::string JoinedUpdateText(const std::string& qualifiedName, const ColumnSet& columns, const std::string& from,
                             const std::function<std::string(std::size_t)>& valueOf);

// Each requires the statement's names and database kind to be set and its
// connection to be up; on failure the statement's diagnostics say why.
// For a table of keys only, PrepareUpdate prepares the key lookup instead,
// as a row query (DBStatement::rowQuery): it succeeds where an update
// would have found its row and answers no data where it would have found
// none, and it changes nothing, as an update of no column would.
bool PrepareInsert(DBStatement& statement, const KeyColumnChoice& keyColumns = {});
bool PrepareUpdate(DBStatement& statement, const KeyColumnChoice& keyColumns = {});
bool PrepareDelete(DBStatement& statement, const KeyColumnChoice& keyColumns = {});

}  // namespace qex
