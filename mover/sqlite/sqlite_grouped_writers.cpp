#include "mover/sqlite/sqlite_grouped_writers.h"

#include <memory>
#include <string>

#include "mover/grouped/bulk_insert.h"
#include "mover/grouped/bulk_update.h"
#include "mover/sqlite/compiled_once.h"
#include "mover/sqlite/sqlite_staged_update.h"
#include "mover/sqlite/sqlite_upsert.h"
#include "mover/table/key_rules.h"

namespace qex {
namespace {

std::string CompiledOnceInsertText(const std::string& name, const ColumnSet& columns, std::size_t rows) {
  return CompiledOnceOnSqlite(MultiRowInsertText(name, columns, rows));
}

}  // namespace

std::unique_ptr<GroupedWriter> SqliteMultiRowInserts(DBConnection& connection, const DBStatement& insert) {
  return std::make_unique<BulkInsert>(connection, insert, CompiledOnceInsertText);
}

// SQLite gives a VALUES list no types, so its values meet the columns as
// the markers of an update do. The records go through a stage where it can
// be had; else the multi-row values serve.
std::unique_ptr<GroupedWriter> SqliteMultiRowUpdates(DBConnection& connection, const DBStatement& update) {
  if (!MultiRowUpdatesAllowed(connection, update)) return nullptr;
  std::unique_ptr<GroupedWriter> values = BulkUpdate::Create(connection, update, {});
  if (!values) return nullptr;
  std::unique_ptr<GroupedWriter> staged = SqliteStagedUpdate::Create(connection, update);
  return staged ? std::move(staged) : std::move(values);
}

GroupedWriters SqliteGroupedWriters(const WriterRequest& request) {
  GroupedWriters writers;
  if (InsertsAndUpdates(request.policy)) {
    writers.upsert = SqliteUpsert::Create(request.connection, request.insert);
    writers.update = SqliteMultiRowUpdates(request.connection, request.update);
  }
  if (request.policy != kUpdateThenInsert || writers.update) {
    writers.insert = SqliteMultiRowInserts(request.connection, request.insert);
  }
  return writers;
}

}  // namespace qex
