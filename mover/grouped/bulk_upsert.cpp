/*
 * Builds and runs upserts that send a group of records together and tell how many were inserted
 * and how many updated. Create checks the keys, picks the form and prepares it: a counted MERGE or
 * ON CONFLICT on PostgreSQL, a staged update and insert on SQLite. Add gathers the records in one
 * array literal per column, or in the stage. Execute sends them, checks that the counts add up to
 * the pending records, and empties the buffers whatever the result. Carries has to be asked before
 * Add, which does not check the values' form itself.
 */
#include "mover/grouped/bulk_upsert.h"

#include <algorithm>
#include <cstdlib>

#include "mover/postgres/array_insert.h"
#include "framework/odbc/catalog_query.h"
#include "framework/odbc/diagnostic_slots.h"
#include "mover/grouped/bulk_update.h"
#include "framework/text/compare_no_case.h"
#include "mover/grouped/multi_row_statements.h"
#include "mover/table/load_statements.h"

namespace qex {
namespace {

// "PK_A , PK_B", and "X = <X> , Y = <Y>" for the other columns.
std::string KeyList(const ColumnSet& columns) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag == 1) list += (list.empty() ? "" : " , ") + column.columnName;
  }
  return list;
}

std::string Assignments(const ColumnSet& columns, const std::string& from) {
  std::string list;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) list += (list.empty() ? "" : " , ") + column.columnName + " = " + from + column.columnName;
  }
  return list;
}

// The insert's column list without its values: "INSERT INTO t (A , B )".
std::string InsertHead(const std::string& qualifiedName, const ColumnSet& columns) {
  std::string text = InsertText(qualifiedName, columns);
  // Relies on InsertText writing " VALUES ( " exactly so: erase throws std::out_of_range when find
  // returns npos.
  return text.erase(text.find(" VALUES ( "));
}

}  // namespace

// Tests that each key column is in the primary key, then that both have the same size, which
// together make them the same set. With a primary key of PK_A and PK_B but only PK_A among the
// columns, the first test passes and the sizes, 2 and 1, differ: false. Unknown keys and a set
// without key columns also give false.
bool KeysAreThePrimaryKey(const TableKeys& keys, const ColumnSet& columns) {
  std::size_t keyColumns = 0;
  for (const ColumnDescriptor& column : columns) {
    if (column.keyFlag != 1) continue;
    ++keyColumns;
    const bool inKey = std::any_of(keys.primaryKey.begin(), keys.primaryKey.end(),
                                   [&column](const std::string& name) { return EqualsNoCase(name, column.columnName); });
    if (!inKey) return false;
  }
  return keys.known && keyColumns > 0 && keys.primaryKey.size() == keyColumns;
}

// Needs at least one non-key column, or the SET list would be empty. EXCLUDED is PostgreSQL's name
// for the row that was proposed for insertion.
std::string PostgresUpsertText(const std::string& qualifiedName, const ColumnSet& columns,
                               const std::vector<std::string>& typeNames) {
  return ArrayInsertText(qualifiedName, columns, typeNames) + " ON CONFLICT (" + KeyList(columns) +
         ") DO UPDATE SET " + Assignments(columns, "EXCLUDED.") + " RETURNING CAST(xmax = 0 AS integer)";
}

// One pass fills three lists: key columns go to the ON condition, the others to SET, and all of
// them to the inserted values. The source names follow a column's position, not its role, so keys
// may stand anywhere in the set.
std::string PostgresMergeText(const std::string& qualifiedName, const ColumnSet& columns, const std::string& source) {
  std::string sourced, matches, assignments;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = "s.c" + std::to_string(i + 1);
    const std::string& column = columns[i].columnName;
    sourced += (i > 0 ? " , " : "") + name;
    if (columns[i].keyFlag == 1) {
      matches += (matches.empty() ? "q." : " AND q.") + column + " = " + name;
    } else {
      assignments += (assignments.empty() ? "" : " , ") + column + " = " + name;
    }
  }
  std::string columnList = InsertHead(qualifiedName, columns);
  // The INSERT branch of a MERGE names no table, so "INSERT INTO t (A , B )" is cut down to " (A ,
  // B )".
  columnList.erase(0, columnList.find(" ("));
  return "MERGE INTO " + qualifiedName + " AS q USING " + source + " ON " + matches + " WHEN MATCHED THEN UPDATE SET " +
         assignments + " WHEN NOT MATCHED THEN INSERT" + columnList + " VALUES (" + sourced + ")";
}

// For the types integer and text this gives "(SELECT * FROM unnest(CAST(? AS integer[]) , CAST(?
// AS text[]))) AS s (c1 , c2)": one marker per column, however many records the arrays hold. The
// names must match the s.c1, s.c2 that PostgresMergeText writes.
std::string PostgresArraySource(const std::vector<std::string>& typeNames) {
  std::string arrays, names;
  for (std::size_t i = 0; i < typeNames.size(); ++i) {
    const char* comma = i > 0 ? " , " : "";
    arrays += comma + std::string("CAST(? AS ") + typeNames[i] + "[])";
    names += comma + std::string("c") + std::to_string(i + 1);
  }
  return "(SELECT * FROM unnest(" + arrays + ")) AS s (" + names + ")";
}

// to_regclass yields NULL for a name it cannot resolve instead of failing the query.
std::string PostgresMergeCountedText(const std::string& tableMarker) {
  return "SELECT CAST(CAST(pg_catalog.current_setting('server_version_num') AS integer) >= 150000 AND "
         "pg_catalog.current_setting('track_counts') = 'on' AS integer) , "
         "CAST(CAST(pg_catalog.to_regclass(" + tableMarker + ") AS oid) AS text)";
}

// The first two columns are there for their effect: the query runs before the MERGE too, so the
// planner settings are in place when the MERGE runs in the same transaction.
std::string PostgresRowCountsText(const std::string& tableOid) {
  const std::string oid = "CAST(" + tableOid + " AS oid)";
  // The index lookups of the records' keys, not a scan of the whole table
  // for each statement: for the group's transaction only.
  return "SELECT pg_catalog.set_config('enable_hashjoin', 'off', true) , "
         "pg_catalog.set_config('enable_mergejoin', 'off', true) , "
         "CAST(pg_catalog.pg_stat_get_xact_tuples_inserted(" + oid + ") AS text) , "
         "CAST(pg_catalog.pg_stat_get_xact_tuples_updated(" + oid + ") AS text)";
}

// Takes differences because the counters cover the whole transaction, earlier groups included.
// From 10 inserted and 4 updated to 13 and 6, a MERGE of 5 records made 3 inserts and 2 updates,
// and 3 + 2 = 5 holds. For 6 records the same counters give false and leave 'inserts' as it was.
bool MergeInserts(long long insertedBefore, long long updatedBefore, long long insertedAfter, long long updatedAfter,
                  long long records, long long& inserts) {
  const long long fresh = insertedAfter - insertedBefore;
  const long long changed = updatedAfter - updatedBefore;
  // A key twice fails the MERGE; else every record inserted its row or
  // updated one, and nothing else changed the table meanwhile.
  if (fresh < 0 || changed < 0 || fresh + changed != records) return false;
  inserts = fresh;
  return true;
}

std::string SqliteStagedUpdateText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage) {
  return JoinedUpdateText(qualifiedName, columns, "FROM " + stage + " AS s",
                          [](std::size_t i) { return "s." + SqliteStage::ColumnName(i); });
}

// Selects the whole stage, also the records whose rows the update has already changed. Their keys
// conflict and DO NOTHING passes over them, so they do not count as changes.
std::string SqliteStagedInsertText(const std::string& qualifiedName, const ColumnSet& columns,
                                   const std::string& stage) {
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) values += (i > 0 ? " , " : "") + SqliteStage::ColumnName(i);
  // "WHERE true" tells SQLite that ON starts the upsert, not a join's
  // condition; the stage's order is the records' own.
  return InsertHead(qualifiedName, columns) + " SELECT " + values + " FROM " + stage +
         " WHERE true ORDER BY rowid ON CONFLICT (" + KeyList(columns) + ") DO NOTHING";
}

std::unique_ptr<BulkUpsert> BulkUpsert::Create(DBConnection& connection, const DBStatement& insert, Dialect dialect,
                                               const std::vector<PostgresColumnType>& types) {
  const ColumnSet& columns = insert.columns;
  if (dialect == Dialect::kOther || KeysOnly(columns)) return nullptr;
  // types is indexed by column later on, in Carries and in the cast names, so the sizes must
  // agree.
  if (dialect == Dialect::kPostgres && types.size() != columns.size()) return nullptr;
  const TableKeys keys = KeysOf(connection, insert);
  if (!KeysAreThePrimaryKey(keys, columns) || !KeysIdentifyRows(keys, columns)) return nullptr;
  auto upsert = std::make_unique<BulkUpsert>(connection, insert, dialect, types);
  if (dialect == Dialect::kSqlite) {
    // The stage comes before any prepare, as both SQLite statements name it. This name must match
    // the "temp.qex_upsert_stage" in the constructor.
    upsert->stage_ = SqliteStage::Create(connection, columns, "qex_upsert_stage");
    if (!upsert->stage_ || !upsert->stagedInsert_.Prepare()) return nullptr;
  }
  if (dialect == Dialect::kPostgres && upsert->UseMergeWhereCounted(connection, insert) &&
      (!upsert->upsert_.Prepare() || !upsert->found_.Prepare())) {
    // A driver that refuses the MERGE keeps ON CONFLICT.
    upsert = std::make_unique<BulkUpsert>(connection, insert, dialect, types);
  }
  // In the MERGE form upsert_ has already been prepared above; this covers ON CONFLICT and
  // SQLite's staged update.
  if (!upsert->merge_ && !upsert->upsert_.Prepare()) return nullptr;
  return upsert;
}

// Only sets the statement texts and the empty buffers; preparing is left to Create, which may
// still change the PostgreSQL text to a MERGE.
BulkUpsert::BulkUpsert(DBConnection& connection, const DBStatement& insert, Dialect dialect,
                       const std::vector<PostgresColumnType>& types)
    : dialect_(dialect), types_(types), upsert_(connection), found_(connection), stagedInsert_(connection) {
  const std::string& name = insert.qualifiedName;
  for (DBStatement* statement : {&upsert_, &found_, &stagedInsert_}) statement->qualifiedName = name;
  if (dialect_ == Dialect::kPostgres) {
    std::vector<std::string> castNames;
    for (const PostgresColumnType& type : types_) castNames.push_back(type.castName);
    upsert_.statementText = PostgresUpsertText(name, insert.columns, castNames);
  } else {
    const std::string stage = "temp.qex_upsert_stage";
    upsert_.statementText = SqliteStagedUpdateText(name, insert.columns, stage);
    stagedInsert_.statementText = SqliteStagedInsertText(name, insert.columns, stage);
  }
  // Each literal stays open while records are added; ExecutePostgres closes it.
  arrays_.assign(insert.columns.size(), "{");
}

// PostgreSQL 15 and later with the session's row counts kept: the records
// as one MERGE, counted by the rows the transaction inserted into the table
// and updated in it before and after it. Else ON CONFLICT with RETURNING.
bool BulkUpsert::UseMergeWhereCounted(DBConnection& connection, const DBStatement& insert) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection, PostgresMergeCountedText("?"), {insert.qualifiedName}, rows) ||
      rows.size() != 1 || rows[0].size() != 2 || rows[0][0] != "1" || rows[0][1].empty()) {
    // A refused or unsuitable probe only means the ON CONFLICT form, so its diagnostics must not
    // linger on the connection.
    ClearDiagnostics(connection.diagnostics);
    return false;
  }
  std::vector<std::string> castNames;
  for (const PostgresColumnType& type : types_) castNames.push_back(type.castName);
  upsert_.statementText = PostgresMergeText(insert.qualifiedName, insert.columns, PostgresArraySource(castNames));
  // The oid becomes part of the text, so the count query runs without parameters.
  found_.statementText = PostgresRowCountsText(rows[0][1]);
  merge_ = true;
  return true;
}

bool BulkUpsert::Carries(const ColumnSet& values) const {
  if (dialect_ != Dialect::kPostgres) return true;
  for (std::size_t c = 0; c < values.size(); ++c) {
    // A NULL passes whatever its value text holds.
    if (values[c].nullFlag != 1 && !InPlainForm(values[c].value, types_[c].kind)) return false;
  }
  return true;
}

bool BulkUpsert::Add(const ColumnSet& values) {
  // Counted before the record is stored, so after a failed stage insert the totals still include
  // it until Discard or Execute resets them.
  for (const ColumnDescriptor& value : values) pendingBytes_ += value.value.size();
  ++pendingRows_;
  if (stage_) return stage_->Add(values);
  for (std::size_t c = 0; c < arrays_.size(); ++c) {
    AppendArrayElement(arrays_[c], values[c].value, values[c].nullFlag == 1);
  }
  return true;
}

void BulkUpsert::Discard() {
  // Back to the lone opening brace, which also drops a closing one added by ExecutePostgres.
  for (std::string& array : arrays_) array.assign(1, '{');
  if (stage_) stage_->Discard();
  pendingRows_ = 0;
  pendingBytes_ = 0;
}

bool BulkUpsert::Execute(std::size_t& inserted, std::size_t& updated) {
  // With nothing added, no statement runs and the counts stay as they are.
  if (pendingRows_ == 0) return true;
  const bool done = dialect_ == Dialect::kPostgres ? ExecutePostgres(inserted, updated) : ExecuteSqlite(inserted, updated);
  for (DBStatement* statement : {&upsert_, &found_, &stagedInsert_}) statement->ClearDiagnostics();
  // Runs after a failure too, so the records cannot be sent again from here.
  Discard();
  return done;
}

bool BulkUpsert::PostgresRowCounts(long long& inserted, long long& updated) {
  std::vector<std::string> row;
  // Columns 0 and 1 hold the results of the set_config calls; the counts follow them.
  if (!found_.ExecuteWithTextsForRow({}, row) || row.size() != 4 || row[2].empty() || row[3].empty()) return false;
  inserted = std::strtoll(row[2].c_str(), nullptr, 10);
  updated = std::strtoll(row[3].c_str(), nullptr, 10);
  return true;
}

bool BulkUpsert::ExecutePostgres(std::size_t& inserted, std::size_t& updated) {
  for (std::string& array : arrays_) array += '}';
  if (merge_) {
    long long insertedBefore = 0, updatedBefore = 0, insertedAfter = 0, updatedAfter = 0;
    // The order matters: count, MERGE, count again, all in one transaction, since the counters
    // belong to it.
    if (!PostgresRowCounts(insertedBefore, updatedBefore) || !upsert_.ExecuteWithTexts(arrays_) ||
        !PostgresRowCounts(insertedAfter, updatedAfter)) {
      return false;
    }
    const long long records = static_cast<long long>(pendingRows_);
    long long fresh = 0;
    if (!MergeInserts(insertedBefore, updatedBefore, insertedAfter, updatedAfter, records, fresh)) return false;
    inserted += static_cast<std::size_t>(fresh);
    updated += static_cast<std::size_t>(records - fresh);
    return true;
  }
  // RETURNING gives one row per record, 1 for an insert and 0 for an update, so the sum is the
  // number of inserts. Four records returning 1, 0, 1, 1 give rows = 4 and fresh = 3: three
  // inserted, one updated.
  long long rows = 0;
  long long fresh = 0;
  // A key twice in the statement fails it; else every record inserted its
  // row (1) or updated one (0).
  if (!upsert_.ExecuteWithTextsSumming(arrays_, rows, fresh) || rows != static_cast<long long>(pendingRows_) ||
      fresh < 0 || fresh > rows) {
    return false;
  }
  inserted += static_cast<std::size_t>(fresh);
  updated += static_cast<std::size_t>(rows - fresh);
  return true;
}

// The update must run before the insert: the other way round, it would also find the rows just
// inserted and count those records twice.
bool BulkUpsert::ExecuteSqlite(std::size_t& inserted, std::size_t& updated) {
  const long long n = static_cast<long long>(pendingRows_);
  // Flush first, so that the statements see every pending record; a stage holding any other number
  // of rows would spoil the sums below.
  if (!stage_->Flush() || stage_->rows() != pendingRows_) return false;
  const long long found = ChangedRows(upsert_, upsert_.ExecutePrepared());
  if (found < 0 || found > n) return false;
  // Every record found a row of its own: none is left to insert.
  const long long fresh = found == n ? 0 : ChangedRows(stagedInsert_, stagedInsert_.ExecutePrepared());
  // With two records of an existing key and one of a new key, n is 3, but the update changes 1 row
  // and the insert adds 1: 2 is not 3, so the execution fails.
  if (fresh < 0 || found + fresh != n) return false;  // two records share a key
  // Emptied before the counts are touched: if this fails, the caller's totals are unchanged.
  if (!stage_->Clear()) return false;
  inserted += static_cast<std::size_t>(fresh);
  updated += static_cast<std::size_t>(found);
  return true;
}

}  // namespace qex
