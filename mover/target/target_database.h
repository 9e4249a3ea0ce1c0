// What the mover does differently on one database, in the few places where
// it must know: picked once per connection from the product the driver
// reached (TargetDatabaseOf), one implementation per product in that
// product's folder (mover/<product>/<product>_target.cpp) and the plain
// ODBC default for any other. The mover's steps ask it; none of them tests
// a product name itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/grouped/grouped_writers.h"
#include "mover/table/table_keys.h"
#include "framework/odbc/driver_settings.h"
#include "mover/target/bulk_unload.h"

namespace qex {

class DBConnection;
class DBStatement;
class Dbms;
struct DiagnosticRecord;
struct TableDefinition;

class TargetDatabase {
 public:
  virtual ~TargetDatabase() = default;

  // Plans every execution of a prepared statement alike, so that its outcome
  // does not depend on how often it ran before (a server may plan the first
  // executions with their values, later ones without them). True where the
  // session's statements keep no such history.
  virtual bool PlanStatementsAlike(DBConnection& connection) const;

  // Makes the session refuse a value that does not fit its column, where the
  // server would otherwise store it cut or changed with a warning and the
  // driver answer success (a load must never lose characters without a
  // word). Nothing to do where the server always refuses such values.
  virtual void RefuseValuesThatDoNotFit(DBConnection& connection) const;

  // Whether the driver wraps every statement of a transaction in a savepoint
  // of its own (two more round trips each): then a record's statements cost
  // less one per commit than in a group's transaction.
  virtual bool savepointPerStatement() const;

  // Whether a load with CommitInterval may group its records into
  // transactions and multi-row statements, the mover's own proofs of
  // exactness applying; where not, it loads one statement per commit.
  virtual bool groupsLoads() const;

  // The output table's definition from the product's own catalog, for the
  // proofs of the grouped paths; 'named' is a statement of the load whose
  // table names and database kind are set and whose columns (with their key
  // flags) describe the table. The default: nothing known.
  virtual TableDefinition ReadDefinition(DBConnection& connection, const DBStatement& named) const;

  // The primary key and unique indexes that the catalog declares for the
  // table 'named' names (for KeyColumns=PrimaryKey). The default: the ODBC
  // catalog functions, called with the names as the statement qualifies it.
  virtual TableKeys DeclaredKeys(DBConnection& connection, const DBStatement& named) const;

  // The grouped load's writers that the product has for the output table and
  // the policy, where the table is proven to take multi-row statements as it
  // takes the records one by one. The default: none, so that every group
  // goes by the records' own statements.
  virtual GroupedWriters GroupedWritersFor(const WriterRequest& request) const;

  // The product's own bulk path for an unload's rows beside ODBC (unless
  // BulkPath=ODBC says otherwise); null where it has none, or where its
  // reading would hold off the writers that 'streaming' says write beside
  // the step (messages into the database read).
  virtual std::unique_ptr<BulkUnload> BulkUnloadPath(Streaming streaming) const;

  // For each column of the table that 'named' names, in the order of
  // named.columns, whether its described size is no limit the toolkit may
  // enforce (a driver's default for a type declared without a length, or a
  // limit the driver cannot state in characters): as a parameter the column
  // then takes a value of any length, which the data source judges. The
  // default: the long types, whose described size is the largest any value
  // may have, never a declared length.
  virtual std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) const;

  // 'names' (a work file's columns) as the product resolves a column name
  // written in a statement among the columns of 'table': each the name of
  // the column a statement naming it would reach (so that a work file meets
  // the table its names created), else the name as it is. The default:
  // each as it is, for a product that keeps a name whole or refuses it and
  // folds only ASCII letters, as the match does.
  virtual std::vector<std::string> ResolvedColumnNames(DBConnection& connection, const ColumnSet& names,
                                                       const ColumnSet& table) const;

  // Judging a failed statement by its first diagnostic record. Refused: the
  // data source refused the values it was given (a constraint, a value out
  // of range or not of its column's type), which another record may pass.
  // The default: SQLSTATE classes 21, 22, 23, 27 and 44.
  virtual bool RefusedValues(const DiagnosticRecord& first) const;
  // Lost: the connection went (or the call was ended) before the answer
  // came, so that the statement may have been committed unseen. The
  // default: SQLSTATE class 08 and the time-outs HYT00 and HYT01.
  virtual bool LostConnection(const DiagnosticRecord& first) const;
};

// The implementation for the product a connection's driver reached (its
// Dbms), and for the connection itself.
const TargetDatabase& TargetDatabaseOf(const Dbms& dbms);
const TargetDatabase& TargetDatabaseOf(const DBConnection& connection);

}  // namespace qex
