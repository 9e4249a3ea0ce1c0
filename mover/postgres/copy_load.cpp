/*
 * Loads groups of records through COPY on a libpq session, either straight into the table or
 * through a staging table that is then merged into it. Create settles the SQL texts once, and
 * which of them are empty decides the path a group takes. Begin opens the transaction and the
 * COPY, Add fills a buffer that Send passes on, and Execute ends the COPY, checks the counts and
 * commits. The flags copying_ and inTransaction_ record how far a group got, so that Discard
 * undoes just that much.
 */
#include "mover/postgres/copy_load.h"

#include <utility>

#include "framework/odbc/catalog_query.h"
#include "framework/text/whole_number.h"
#include "mover/grouped/escaped_values.h"
#include "mover/postgres/postgres_upsert.h"
#include "mover/table/load_statements.h"

namespace qex {
namespace {

// Records are sent in pieces of about this size: small enough that the
// server loads while the next ones are read, large enough to be few.
constexpr std::size_t kSendBytes = 64 * 1024;

// The characters COPY's text format escapes, and their escapes' letters.
const ValueEscapes kCopyEscapes({{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}});

std::string ColumnList(const ColumnSet& columns) {
  std::string list;
  for (const ColumnDescriptor& column : columns) list += (list.empty() ? "" : " , ") + StatementName(column);
  return list;
}

}  // namespace

void AppendCopyValue(std::string& line, const std::string& value, bool isNull) {
  AppendEscapedValue(line, value, isNull, kCopyEscapes);
}

// to_regclass gives NULL for an unknown name, so no row comes back. Persistence "t" marks a
// temporary table, which another session cannot use by name.
std::string ResolvedTableName(DBConnection& odbc, const std::string& qualifiedName) {
  std::vector<TextRow> rows;
  if (!QueryTexts(odbc,
                  "SELECT pg_catalog.format('%I.%I', n.nspname, c.relname), c.relpersistence::text "
                  "FROM pg_catalog.pg_class AS c JOIN pg_catalog.pg_namespace AS n ON n.oid = c.relnamespace "
                  "WHERE c.oid = pg_catalog.to_regclass(?)",
                  {qualifiedName}, rows) ||
      rows.size() != 1 || rows[0][1] == "t") {
    return std::string();
  }
  return rows[0][0];
}

// The process id is asked for through ODBC and its state through libpq. A session within a
// transaction reports "idle in transaction", which differs from "idle" and gives false, as does a
// failure of either query.
bool OdbcSessionIdle(DBConnection& odbc, LibpqSession& session) {
  std::vector<TextRow> pid;
  std::vector<std::vector<std::string>> state;
  return QueryTexts(odbc, "SELECT pg_catalog.pg_backend_pid()::text", {}, pid) && pid.size() == 1 &&
         session.Run("SELECT state FROM pg_catalog.pg_stat_activity WHERE pid = CAST($1 AS integer)", {pid[0][0]},
                     &state) &&
         state == std::vector<std::vector<std::string>>{{"idle"}};
}

std::unique_ptr<CopyLoad> CopyLoad::Create(std::unique_ptr<LibpqSession> owned, DBConnection& odbc,
                                           const DBStatement& insert, const std::vector<PostgresColumnType>& types,
                                           bool upsert, std::string& why) {
  const ColumnSet& columns = insert.columns;
  if (types.size() != columns.size()) {
    why = "a column of a type COPY is not proven to read alike";
    return nullptr;
  }
  const std::string table = ResolvedTableName(odbc, insert.qualifiedName);
  if (table.empty()) {
    why = "the output table is not one the libpq session sees";
    return nullptr;
  }
  // The load owns the session from here on, so a later return of null destroys the session along
  // with it.
  auto load = std::make_unique<CopyLoad>(std::move(owned), types);
  LibpqSession& session = *load->session_;
  load->directText_ = "COPY " + table + " (" + ColumnList(columns) + ") FROM STDIN";
  if (!upsert) {
    load->copyText_ = load->directText_;
    return load;
  }
  // The staging table: the columns' bare types, as the arrays carry them.
  std::string staged, selected, keys, assignments;
  // For a key A of int4 and a column B of varchar this builds the staged list "c1 int4 , c2
  // varchar", the selected list "c1 , c2", the keys "A" and the assignment "B = EXCLUDED.B".
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = "c" + std::to_string(i + 1);
    const std::string& column = StatementName(columns[i]);
    staged += (i > 0 ? " , " : "") + name + " " + types[i].castName;
    selected += (i > 0 ? " , " : "") + name;
    if (columns[i].keyFlag == 1) {
      keys += (keys.empty() ? "" : " , ") + column;
    } else {
      assignments += (assignments.empty() ? "" : " , ") + column + " = EXCLUDED." + column;
    }
  }
  // Created outside a group's transaction, the table outlives each rollback, and every commit
  // empties it for the next group.
  if (!session.Run("CREATE TEMPORARY TABLE qex_staging (" + staged + ") ON COMMIT DELETE ROWS")) {
    why = "no staging table: " + session.failure();
    return nullptr;
  }
  load->copyText_ = "COPY pg_temp.qex_staging FROM STDIN";
  std::vector<std::vector<std::string>> facts;
  if (!session.Run(PostgresMergeCountedText("$1"), {table}, &facts) || facts.size() != 1 || facts[0].size() != 2 ||
      facts[0][1].empty()) {
    why = "the output table's identity: " + session.failure();
    return nullptr;
  }
  // Without "1" in the first field mergeText_ stays empty and Execute falls back on upsertText_,
  // which is set in both cases because upserts() reads it.
  if (facts[0][0] == "1") {
    load->mergeText_ = PostgresMergeText(table, columns, "pg_temp.qex_staging AS s");
    load->countsText_ = PostgresRowCountsText(facts[0][1]);
  }
  // A row just inserted has xmax 0, while one updated through the conflict clause does not; that
  // tells the two apart in the counts.
  load->upsertText_ = "WITH u AS (INSERT INTO " + table + " (" + ColumnList(columns) + ") SELECT " + selected +
                      " FROM pg_temp.qex_staging ON CONFLICT (" + keys + ") DO UPDATE SET " + assignments +
                      " RETURNING (xmax = 0) AS fresh) SELECT count(*) FILTER (WHERE fresh) , count(*) FROM u";
  return load;
}

bool CopyLoad::Begin(bool direct) {
  buffer_.clear();
  records_ = 0;
  commitFailed_ = false;
  direct_ = direct;
  inTransaction_ = session_->Run("BEGIN");
  if (!inTransaction_) return false;
  // The starting counts must be read inside the transaction but before the COPY starts, since the
  // session runs no other query during a COPY. On failure inTransaction_ stays true, so Discard
  // still rolls back.
  if (!direct_ && !mergeText_.empty() && !Counts(insertedBefore_, updatedBefore_)) return false;
  copying_ = session_->StartCopyIn(direct_ ? directText_ : copyText_);
  return copying_;
}

bool CopyLoad::Counts(long long& inserted, long long& updated) {
  std::vector<std::vector<std::string>> rows;
  if (!session_->Run(countsText_, {}, &rows) || rows.size() != 1 || rows[0].size() != 4) return false;
  inserted = LeadingNumber(rows[0][2]);
  updated = LeadingNumber(rows[0][3]);
  return true;
}

bool CopyLoad::Add(const ColumnSet& values) {
  ++records_;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c > 0) buffer_ += '\t';
    // A NULL gets no hex prefix. The prefix is written with two backslashes because COPY's own
    // unescaping takes one away.
    const bool isNull = values[c].nullFlag == 1;
    // The work file's hex of a bytea's bytes, which bytea's input reads after "\x".
    if (!isNull && c < types_.size() && types_[c].kind == ValueKind::kBinary) buffer_ += "\\\\x";
    AppendCopyValue(buffer_, values[c].value, isNull);
  }
  buffer_ += '\n';
  return buffer_.size() < kSendBytes || Send();
}

bool CopyLoad::Send() {
  const bool sent = session_->PutCopyData(buffer_);
  buffer_.clear();
  return sent;
}

bool CopyLoad::Execute(std::size_t& inserted, std::size_t& updated) {
  const std::size_t records = records_;
  // Starts at -1, which no number of records equals.
  long long copied = -1;
  if (!buffer_.empty() && !Send()) return false;
  // The COPY ends here whether the server took its rows or refused one: a
  // second end would find none running and close the session, and the
  // next groups would go through ODBC.
  copying_ = false;
  if (!session_->EndCopyIn(copied) || copied != static_cast<long long>(records)) return false;
  std::size_t fresh = records;
  const long long all = static_cast<long long>(records);
  // The MERGE reports no split of its own here: the new rows follow from the counts taken in Begin
  // and those taken after it. A direct group skips both upsert forms, and all its records count as
  // inserted.
  if (!mergeText_.empty() && !direct_) {
    long long insertedAfter = 0;
    long long updatedAfter = 0;
    long long newRows = 0;
    if (!session_->Run(mergeText_) || !Counts(insertedAfter, updatedAfter) ||
        !MergeInserts(insertedBefore_, updatedBefore_, insertedAfter, updatedAfter, all, newRows)) {
      return false;
    }
    fresh = static_cast<std::size_t>(newRows);
  } else if (!upsertText_.empty() && !direct_) {
    std::vector<std::vector<std::string>> rows;
    if (!session_->Run(upsertText_, {}, &rows) || rows.size() != 1 || rows[0].size() != 2) return false;
    // With 10 records and the answer 7 and 10, inserted grows by 7 and updated by 3; an answer of
    // 7 and 9 fails the group.
    const long long newRows = LeadingNumber(rows[0][0]);
    const long long allRows = LeadingNumber(rows[0][1]);
    // Every record inserted its row or updated one.
    if (allRows != static_cast<long long>(records) || newRows < 0 || newRows > allRows) return false;
    fresh = static_cast<std::size_t>(newRows);
  }
  // The caller's totals change only after the commit succeeded. When it fails, inTransaction_
  // stays true for Discard, and commitFailed_ marks the commit as the step that failed.
  commitFailed_ = !session_->Commit();
  if (commitFailed_) return false;
  inTransaction_ = false;
  inserted += fresh;
  updated += records - fresh;
  return true;
}

void CopyLoad::Discard() {
  buffer_.clear();
  // The COPY has to end first, as the session takes no ROLLBACK while one is running. If the
  // rollback then fails, the session is closed and usable() turns false.
  if (copying_) session_->AbandonCopyIn();
  copying_ = false;
  if (inTransaction_ && session_->open() && !session_->Run("ROLLBACK")) session_->Close();
  inTransaction_ = false;
}

}  // namespace qex
