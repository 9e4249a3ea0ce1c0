/*
 * Writes a group of records to a PostgreSQL table in one statement, each column's values sent as
 * one array literal. Create settles the form once: a MERGE where its rows can be counted, else
 * INSERT with ON CONFLICT, whose returned flags tell inserts from updates. Add lengthens the open
 * literals; Execute closes them, runs the chosen form and empties them through Discard, whether it
 * succeeded or not. Arrays, casts and source columns are paired by position alone, so all of them
 * keep the insert's column order.
 */
#include "mover/postgres/postgres_upsert.h"

#include "framework/odbc/catalog_query.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/whole_number.h"
#include "mover/grouped/upsert_parts.h"
#include "mover/postgres/array_insert.h"
#include "mover/table/key_rules.h"

namespace qex {

std::string PostgresUpsertText(const std::string& qualifiedName, const ColumnSet& columns,
                               const std::vector<std::string>& typeNames) {
  return ArrayInsertText(qualifiedName, columns, typeNames) + " ON CONFLICT (" + KeyList(columns) +
         ") DO UPDATE SET " + Assignments(columns, "EXCLUDED.") + " RETURNING CAST(xmax = 0 AS integer)";
}

// Key columns go into the ON condition, the others into the SET list, and both into the inserted
// row. At least one of each is needed, or ON or SET would stand empty.
std::string PostgresMergeText(const std::string& qualifiedName, const ColumnSet& columns, const std::string& source) {
  std::string sourced, matches, assignments;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = "s.c" + std::to_string(i + 1);
    const std::string& column = StatementName(columns[i]);
    sourced += (i > 0 ? " , " : "") + name;
    if (columns[i].keyFlag == 1) {
      matches += (matches.empty() ? "q." : " AND q.") + column + " = " + name;
    } else {
      assignments += (assignments.empty() ? "" : " , ") + column + " = " + name;
    }
  }
  std::string columnList = InsertHead(qualifiedName, columns);
  // Drops everything before the first " (", as the INSERT of a MERGE takes a column list but no
  // table name.
  columnList.erase(0, columnList.find(" ("));
  return "MERGE INTO " + qualifiedName + " AS q USING " + source + " ON " + matches + " WHEN MATCHED THEN UPDATE SET " +
         assignments + " WHEN NOT MATCHED THEN INSERT" + columnList + " VALUES (" + sourced + ")";
}

std::string PostgresArraySource(const std::vector<std::string>& typeNames) {
  std::string arrays, names;
  for (std::size_t i = 0; i < typeNames.size(); ++i) {
    const char* comma = i > 0 ? " , " : "";
    // The std::string is needed: two character pointers cannot be added. Types integer and text
    // give "CAST(? AS integer[]) , CAST(? AS text[])".
    arrays += comma + std::string("CAST(? AS ") + typeNames[i] + "[])";
    names += comma + std::string("c") + std::to_string(i + 1);
  }
  return "(SELECT * FROM unnest(" + arrays + ")) AS s (" + names + ")";
}

std::string PostgresMergeCountedText(const std::string& tableMarker) {
  // With track_counts off the row counts would stand still and MergeInserts would refuse each
  // group.
  return "SELECT CAST(CAST(pg_catalog.current_setting('server_version_num') AS integer) >= 150000 AND "
         "pg_catalog.current_setting('track_counts') = 'on' AS integer) , "
         "CAST(CAST(pg_catalog.to_regclass(" + tableMarker + ") AS oid) AS text)";
}

std::string PostgresRowCountsText(const std::string& tableOid) {
  const std::string oid = "CAST(" + tableOid + " AS oid)";
  // The index lookups of the records' keys, not a scan of the whole table
  // for each statement: for the group's transaction only.
  return "SELECT pg_catalog.set_config('enable_hashjoin', 'off', true) , "
         "pg_catalog.set_config('enable_mergejoin', 'off', true) , "
         "CAST(pg_catalog.pg_stat_get_xact_tuples_inserted(" + oid + ") AS text) , "
         "CAST(pg_catalog.pg_stat_get_xact_tuples_updated(" + oid + ") AS text)";
}

bool MergeInserts(long long insertedBefore, long long updatedBefore, long long insertedAfter, long long updatedAfter,
                  long long records, long long& inserts) {
  // Counts of 10 inserted and 4 updated before, 13 and 6 after, give 3 + 2 = 5: right for 5
  // records, refused for 4 or 6.
  const long long fresh = insertedAfter - insertedBefore;
  const long long changed = updatedAfter - updatedBefore;
  // A key twice fails the MERGE; else every record inserted its row or
  // updated one, and nothing else changed the table meanwhile.
  if (fresh < 0 || changed < 0 || fresh + changed != records) return false;
  inserts = fresh;
  return true;
}

std::unique_ptr<PostgresUpsert> PostgresUpsert::Create(DBConnection& connection, const DBStatement& insert,
                                                       const std::vector<PostgresColumnType>& types) {
  if (!ArraysCarry(types) || types.size() != insert.columns.size() || !KeysAllowUpsert(connection, insert)) {
    return nullptr;
  }
  auto upsert = std::make_unique<PostgresUpsert>(connection, insert, types);
  // The constructor sets up ON CONFLICT and UseMergeWhereCounted overwrites its text, so going
  // back takes a new object. Both MERGE statements are prepared here, which is why the next check
  // passes them by.
  if (upsert->UseMergeWhereCounted(connection, insert) && (!upsert->upsert_.Prepare() || !upsert->found_.Prepare())) {
    // A driver that refuses the MERGE keeps ON CONFLICT.
    upsert = std::make_unique<PostgresUpsert>(connection, insert, types);
  }
  if (!upsert->merge_ && !upsert->upsert_.Prepare()) return nullptr;
  return upsert;
}

PostgresUpsert::PostgresUpsert(DBConnection& connection, const DBStatement& insert,
                               const std::vector<PostgresColumnType>& types)
    : types_(types), upsert_(connection), found_(connection), arrays_(insert.columns.size(), "{") {
  const std::string& name = insert.qualifiedName;
  for (DBStatement* statement : {&upsert_, &found_}) statement->qualifiedName = name;
  upsert_.statementText = PostgresUpsertText(name, insert.columns, CastNames(types_));
}

bool PostgresUpsert::UseMergeWhereCounted(DBConnection& connection, const DBStatement& insert) {
  std::vector<TextRow> rows;
  if (!QueryTexts(connection, PostgresMergeCountedText("?"), {insert.qualifiedName}, rows) ||
      rows.size() != 1 || rows[0].size() != 2 || rows[0][0] != "1" || rows[0][1].empty()) {
    // A failed probe only means ON CONFLICT is used, so its diagnostics must not stay on the
    // connection.
    ClearDiagnostics(connection.diagnostics);
    return false;
  }
  upsert_.statementText =
      PostgresMergeText(insert.qualifiedName, insert.columns, PostgresArraySource(CastNames(types_)));
  found_.statementText = PostgresRowCountsText(rows[0][1]);
  merge_ = true;
  return true;
}

bool PostgresUpsert::Add(const ColumnSet& values) {
  fill_.Count(values);
  // The values must come in the insert's column order, one for each array.
  for (std::size_t c = 0; c < arrays_.size(); ++c) {
    AppendArrayElement(arrays_[c], values[c].value, values[c].nullFlag == 1);
  }
  return true;
}

void PostgresUpsert::Discard() {
  for (std::string& array : arrays_) array.assign(1, '{');
  fill_.Clear();
}

bool PostgresUpsert::Execute(std::size_t& inserted, std::size_t& updated) {
  if (fill_.rows == 0) return true;
  for (std::string& array : arrays_) array += '}';
  // A false may follow a statement that did change the table, when only the counts disagree;
  // nothing is rolled back here, and the caller's totals stay as they were.
  const bool done = merge_ ? ExecuteMerge(inserted, updated) : ExecuteOnConflict(inserted, updated);
  for (DBStatement* statement : {&upsert_, &found_}) statement->ClearDiagnostics();
  // Comes last because both forms compare their counts with fill_.rows, which this clears.
  Discard();
  return done;
}

bool PostgresUpsert::RowCounts(long long& inserted, long long& updated) {
  std::vector<std::string> row;
  if (!found_.ExecuteWithTextsForRow({}, row) || row.size() != 4 || row[2].empty() || row[3].empty()) return false;
  inserted = LeadingNumber(row[2]);
  updated = LeadingNumber(row[3]);
  return true;
}

bool PostgresUpsert::ExecuteMerge(std::size_t& inserted, std::size_t& updated) {
  long long insertedBefore = 0, updatedBefore = 0, insertedAfter = 0, updatedAfter = 0;
  // All three must run in one transaction, in this order: the counts are those of the current
  // transaction, and the first query also switches off the hash and merge joins before the MERGE
  // runs.
  if (!RowCounts(insertedBefore, updatedBefore) || !upsert_.ExecuteWithTexts(arrays_) ||
      !RowCounts(insertedAfter, updatedAfter)) {
    return false;
  }
  const long long records = static_cast<long long>(fill_.rows);
  long long fresh = 0;
  if (!MergeInserts(insertedBefore, updatedBefore, insertedAfter, updatedAfter, records, fresh)) return false;
  inserted += static_cast<std::size_t>(fresh);
  updated += static_cast<std::size_t>(records - fresh);
  return true;
}

bool PostgresUpsert::ExecuteOnConflict(std::size_t& inserted, std::size_t& updated) {
  // One flag comes back per record: 1, 0, 1, 1, 0 make rows 5 and fresh 3, so 3 inserts and 2
  // updates.
  long long rows = 0;
  long long fresh = 0;
  // A key twice in the statement fails it; else every record inserted its
  // row (1) or updated one (0).
  if (!upsert_.ExecuteWithTextsSumming(arrays_, rows, fresh) || rows != static_cast<long long>(fill_.rows) ||
      fresh < 0 || fresh > rows) {
    return false;
  }
  inserted += static_cast<std::size_t>(fresh);
  updated += static_cast<std::size_t>(rows - fresh);
  return true;
}

}  // namespace qex
